if(TARGET orvane_studio_publish)
  orvane_add_bench(bench_studio_publish studio_publish_bench.cpp)
  target_link_libraries(bench_studio_publish PRIVATE orvane_studio_publish)
endif()
