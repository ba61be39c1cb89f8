if(TARGET orvane_studio_remote)
  orvane_add_bench(bench_studio_remote studio_remote_bench.cpp)
  target_link_libraries(bench_studio_remote PRIVATE orvane_studio_remote)
endif()
