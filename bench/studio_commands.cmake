if(TARGET orvane_studio_adapter AND TARGET orvane_studio_audio_fake)
  orvane_add_bench(bench_studio_commands studio_commands_bench.cpp)
  target_link_libraries(bench_studio_commands PRIVATE orvane_studio_adapter orvane_studio_audio_fake)
  target_compile_definitions(bench_studio_commands PRIVATE
    ORVANE_STUDIO_IPC="$<TARGET_FILE:orvane-studio-ipc>")
  add_dependencies(bench_studio_commands orvane-studio-ipc)
endif()
