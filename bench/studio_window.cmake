if(TARGET orvane_studio_window AND TARGET orvane_testing)
  orvane_add_bench(bench_studio_window studio_window_bench.cpp)
  target_link_libraries(bench_studio_window PRIVATE orvane_studio_window orvane_testing X11)
  target_compile_definitions(bench_studio_window PRIVATE
    ORVANE_STUDIO_BIN="$<TARGET_FILE:orvane-studio>"
    ORVANE_WEB_EXTENSIONS="$<TARGET_FILE_DIR:orvane-studio>/web-extension")
  add_dependencies(bench_studio_window orvane-studio)
endif()
