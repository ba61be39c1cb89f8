if(TARGET orvane_studio_window AND TARGET orvane_testing)
  orvane_add_bench(bench_studio_window studio_window_bench.cpp)
  target_link_libraries(bench_studio_window PRIVATE orvane_studio_window orvane_testing X11)
  target_compile_definitions(bench_studio_window PRIVATE
    ORVANE_STUDIO_BIN="$<TARGET_FILE:orvane-studio>"
    ORVANE_WEB_EXTENSIONS="$<TARGET_FILE_DIR:orvane-studio>/web-extension")
  add_dependencies(bench_studio_window orvane-studio)
  # The same page in chromium through the loopback adapter, for comparison.
  if(TARGET orvane-studio-ipc AND TARGET orvane-fake-service AND ORVANE_NODE
     AND EXISTS /usr/bin/chromium)
    target_compile_definitions(bench_studio_window PRIVATE
      ORVANE_STUDIO_IPC_BIN="$<TARGET_FILE:orvane-studio-ipc>"
      ORVANE_FRONTEND_DIR="${PROJECT_SOURCE_DIR}/studio/frontend" ORVANE_NODE="${ORVANE_NODE}")
    add_dependencies(bench_studio_window orvane-studio-ipc orvane-fake-service)
  endif()
endif()
