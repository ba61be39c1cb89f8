if(TARGET orvane_studio_adapter AND TARGET orvane_studio_audio_fake)
  orvane_add_bench(bench_studio_open studio_open_bench.cpp)
  target_link_libraries(bench_studio_open PRIVATE orvane_studio_adapter orvane_studio_audio_fake)
endif()
