if(TARGET orvane_studio_fonts)
  orvane_add_bench(bench_studio_fonts studio_fonts_bench.cpp)
  target_link_libraries(bench_studio_fonts PRIVATE orvane_studio_fonts)
endif()
