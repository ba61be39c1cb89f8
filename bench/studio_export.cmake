if(TARGET orvane_studio_export)
  orvane_add_bench(bench_studio_export studio_export_bench.cpp)
  target_link_libraries(bench_studio_export PRIVATE orvane_studio_export)
  target_compile_definitions(bench_studio_export PRIVATE
    ORVANE_SHELL_WIN_DIR="${ORVANE_SHELL_WIN_DIR}"
    ORVANE_TEMPLATES_DIR="${PROJECT_SOURCE_DIR}/studio/resources")
endif()
