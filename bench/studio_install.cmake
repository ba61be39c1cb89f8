if(TARGET orvane_studio_export)
  orvane_add_bench(bench_studio_install studio_install_bench.cpp)
  target_link_libraries(bench_studio_install PRIVATE orvane_studio_export)
  add_dependencies(bench_studio_install orvane_studio_shells)
  target_compile_definitions(bench_studio_install PRIVATE
    ORVANE_DEVELOPMENT_RESOURCES="${PROJECT_BINARY_DIR}/studio/resources"
    ORVANE_TEMPLATES_DIR="${PROJECT_SOURCE_DIR}/studio/resources")
endif()
