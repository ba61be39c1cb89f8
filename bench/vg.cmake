# The vector layer draws only in its cairo build.
if(ORVANE_VG_CAIRO)
  orvane_add_bench(bench_vg vg_bench.cpp)
  target_link_libraries(bench_vg PRIVATE orvane_vg)
endif()
