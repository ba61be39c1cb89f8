# Configures a project that includes the page's CMake file from a copy of the
# page folder, once per case: without npm packages a build stops at configure
# with the command to run; a test build may ask for the test page instead.
#   cmake -DPAGE_CMAKE=<studio/frontend/page.cmake> -DWORK=<scratch folder> -P page_configure_test.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var PAGE_CMAKE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
set(frontend ${WORK}/frontend)
file(MAKE_DIRECTORY ${frontend})
file(COPY ${PAGE_CMAKE} DESTINATION ${frontend})
file(WRITE ${WORK}/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.25)\nproject(page_configure LANGUAGES NONE)\n"
  "include(frontend/page.cmake)\nmessage(STATUS \"page built: \${ORVANE_STUDIO_PAGE_BUILT}\")\n")

# name | packages installed | extra option | configure succeeds | text the output holds
set(cases
  "no packages|OFF||OFF|cd ${frontend} && npm ci"
  "test page asked for|OFF|-DORVANE_STUDIO_TEST_PAGE=ON|ON|page built: OFF"
  "packages installed|ON||ON|page built: ON")
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 packages)
  list(GET fields 2 option)
  list(GET fields 3 succeeds)
  list(GET fields 4 expected)
  file(REMOVE_RECURSE ${WORK}/build ${frontend}/node_modules)
  if(packages)
    file(WRITE ${frontend}/node_modules/.package-lock.json "{}\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/build -G Ninja ${option}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(result EQUAL 0)
    set(ok ON)
  else()
    set(ok OFF)
  endif()
  string(FIND "${out}" "${expected}" at)
  if(NOT ok STREQUAL succeeds OR at EQUAL -1)
    message(SEND_ERROR "${name}: configure ${ok} (wanted ${succeeds}) without \"${expected}\" in:\n${out}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
