# orvane_test_code(target ...): test-only code (fakes, fixtures, test programs
# made by hand) compiled as the tests' own code is.
function(orvane_test_code)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${ORVANE_TEST_CODE_FLAGS})
  endforeach()
endfunction()

# orvane_add_test(NAME name SOURCES ... [TSAN_SOURCES ...] LIBS ...)
# One GoogleTest program; every test case becomes a CTest test. In the Windows
# cross build the whole program is one CTest test run under wine, so that wine
# starts once per program rather than once per case. The TSan build runs only
# the concurrency cases: a program that names their sources in TSAN_SOURCES is
# built from those alone there.
function(orvane_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;TSAN_SOURCES;LIBS" ${ARGN})
  if(ORVANE_TSAN AND T_TSAN_SOURCES)
    set(T_SOURCES ${T_TSAN_SOURCES})
  endif()
  if(NOT ORVANE_TESTS OR NOT T_SOURCES)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${T_NAME} PRIVATE ${ORVANE_TEST_PROGRAM_OPT})
  orvane_test_code(${T_NAME})
  orvane_use_test_pch(${T_NAME})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300 LABELS "${T_NAME}"
      FIXTURES_REQUIRED wine)
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 LABELS "${T_NAME}")
  endif()
endfunction()
