# What the Windows cross build takes from the host: nlohmann json (header-only,
# the host's headers), GoogleTest, built for Windows from the host's sources, and
# the vector layer's libraries, built for Windows from Debian's source packages.
# Included by the root CMakeLists.txt in place of find_package for these.

# windows.h without its rarely used parts (faster to compile) and without the
# min and max macros that break std::min and std::max.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

# The json headers alone, through a folder of their own: adding /usr/include to
# a cross compile would put the host's C library headers before mingw's.
set(ORVANE_HOST_JSON_DIR /usr/include/nlohmann CACHE PATH "The host's nlohmann json headers")
if(NOT EXISTS ${ORVANE_HOST_JSON_DIR}/json.hpp)
  message(FATAL_ERROR "nlohmann json headers not found in ${ORVANE_HOST_JSON_DIR} (nlohmann-json3-dev)")
endif()
set(json_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK ${ORVANE_HOST_JSON_DIR} ${json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${json_include}
  INTERFACE_INCLUDE_DIRECTORIES ${json_include})

if(ORVANE_TESTS)
  set(ORVANE_HOST_GTEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources (libgtest-dev)")
  if(NOT EXISTS ${ORVANE_HOST_GTEST_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${ORVANE_HOST_GTEST_DIR} (libgtest-dev)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # Its own CMakeLists.txt names the targets GTest::gtest, GTest::gmock... as
  # the installed package does.
  add_subdirectory(${ORVANE_HOST_GTEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

  # Every Windows test program needs the build's wine server: one CTest test
  # starts it before them and one stops it, by its process id, after them.
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "the Windows tests need wine64 (CMAKE_CROSSCOMPILING_EMULATOR)")
  endif()
  set(wine ${CMAKE_CURRENT_LIST_DIR}/wine.sh)
  add_test(NAME wine_server_start COMMAND ${wine} start ${CMAKE_BINARY_DIR}/wine-prefix)
  add_test(NAME wine_server_stop COMMAND ${wine} stop ${CMAKE_BINARY_DIR}/wine-prefix)
  set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
endif()

# The vector layer's libraries (cairo, pixman, FreeType, libpng, libjpeg-turbo,
# zlib, libxml2, rlottie), static, built once per build folder from the source
# packages that scripts/setup fetched and checked; nothing is downloaded here.
if(NOT ORVANE_ENGINE_ONLY)
  set(ORVANE_DEBIAN_SOURCES ${PROJECT_SOURCE_DIR}/.debian-sources CACHE PATH
    "Debian source packages of the vector layer's libraries (scripts/debian-sources)")
  set(ORVANE_VG_PREFIX ${CMAKE_BINARY_DIR}/vg-libraries)
  if(NOT EXISTS ${ORVANE_VG_PREFIX}/.complete)
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    if(cores GREATER 4)
      set(cores 4)
    endif()
    message(STATUS "Building the vector layer's libraries for Windows (once per build folder)")
    execute_process(
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/windows-libraries.sh ${ORVANE_DEBIAN_SOURCES}
              ${ORVANE_VG_PREFIX} ${cores}
      RESULT_VARIABLE built)
    if(NOT built EQUAL 0)
      message(FATAL_ERROR "the vector layer's libraries did not build for Windows (see above)")
    endif()
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH ${ORVANE_VG_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} ${ORVANE_VG_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
