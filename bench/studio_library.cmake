if(TARGET orvane_studio_library)
  orvane_add_bench(bench_studio_library studio_library_bench.cpp)
  target_link_libraries(bench_studio_library PRIVATE orvane_studio_library)
endif()
