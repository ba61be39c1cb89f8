if(TARGET orvane_studio_updater_testing AND TARGET orvane_studio_fake_service)
  orvane_add_bench(bench_studio_updater studio_updater_bench.cpp)
  target_link_libraries(bench_studio_updater PRIVATE orvane_studio_updater_testing
    orvane_studio_fake_service)
  add_dependencies(bench_studio_updater orvane-fake-service)
endif()
