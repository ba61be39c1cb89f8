# The vector layer draws only in its cairo build. librsvg is the SVG reader's yardstick; the
# effect's redraw goes through the renderer.
if(ORVANE_VG_CAIRO)
  orvane_add_bench(bench_vg vg_bench.cpp)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ORVANE_BENCH_RSVG REQUIRED IMPORTED_TARGET librsvg-2.0 cairo)
  target_link_libraries(bench_vg PRIVATE orvane_vg orvane_snapshot_lib PkgConfig::ORVANE_BENCH_RSVG)
  target_compile_definitions(bench_vg PRIVATE ORVANE_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
  # The same redraw with librsvg drawing the SVG pictures: its loader replaces the layer's.
  orvane_add_bench(bench_vg_librsvg vg_librsvg_bench.cpp)
  target_link_libraries(bench_vg_librsvg PRIVATE orvane_vg orvane_snapshot_lib
    PkgConfig::ORVANE_BENCH_RSVG)
  target_compile_definitions(bench_vg_librsvg PRIVATE
    ORVANE_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
endif()
