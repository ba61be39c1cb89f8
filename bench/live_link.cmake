if(TARGET orvane_plugin_core AND NOT WIN32)
  orvane_add_bench(bench_live_link live_link_bench.cpp)
  target_link_libraries(bench_live_link PRIVATE orvane_plugin_core)
endif()
