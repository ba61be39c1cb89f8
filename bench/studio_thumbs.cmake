if(TARGET orvane_studio_thumbs)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ORVANE_BENCH_PNG REQUIRED IMPORTED_TARGET libpng)
  orvane_add_bench(bench_studio_thumbs studio_thumbs_bench.cpp)
  target_link_libraries(bench_studio_thumbs PRIVATE orvane_studio_thumbs orvane_studio_library
    orvane_studio_gui PkgConfig::ORVANE_BENCH_PNG)
endif()
