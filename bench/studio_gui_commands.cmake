if(TARGET orvane_studio_main AND TARGET orvane_studio_audio_fake)
  orvane_add_bench(bench_studio_gui_commands studio_gui_commands_bench.cpp)
  target_link_libraries(bench_studio_gui_commands PRIVATE orvane_studio_main orvane_studio_audio_fake)
  target_compile_definitions(bench_studio_gui_commands PRIVATE
    ORVANE_TEMPLATES_DIR="${PROJECT_SOURCE_DIR}/studio/resources")
endif()
