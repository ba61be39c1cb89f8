# A precompiled header for the test programs. A test source spends much of its
# compile time parsing GoogleTest, the JSON library and the standard library;
# one precompiled header, built once and shared by every test program, saves
# that (about a third of the tests' compile time). A program whose flags differ
# from the carrier's falls back to the plain headers: never wrong, only slower.
# (The libraries gain nothing from one: their time goes into code generation.)

# Sources in C take no C++ header.
function(orvane_pch_skip_c_sources target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.c$")
      set_source_files_properties(${source} DIRECTORY ${dir} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# The tests' carrier is a program like them, so that it is compiled with their
# flags (position-independent executable, their optimisation). Native builds only: the
# Windows cross build compiles few tests.
if(ORVANE_TESTS AND NOT WIN32)
  file(WRITE ${CMAKE_BINARY_DIR}/orvane_test_pch.cpp "int main() { return 0; }\n")
  add_executable(orvane_test_pch ${CMAKE_BINARY_DIR}/orvane_test_pch.cpp)
  target_link_libraries(orvane_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(orvane_test_pch PRIVATE ${ORVANE_TEST_PROGRAM_OPT} ${ORVANE_TEST_CODE_FLAGS})
  target_link_libraries(orvane_test_pch PRIVATE nlohmann_json::nlohmann_json)
  # Some tests get -pthread from the libraries they use (GLib's); all do, so
  # that they share the header.
  target_compile_options(orvane_test_pch PRIVATE -pthread)
  target_precompile_headers(orvane_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>
    <nlohmann/json.hpp> <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <span>
    <sstream> <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector>)
endif()

function(orvane_use_test_pch target)
  if(TARGET orvane_test_pch)
    target_precompile_headers(${target} REUSE_FROM orvane_test_pch)
    target_compile_options(${target} PRIVATE -pthread)
    orvane_pch_skip_c_sources(${target})
  endif()
endfunction()
