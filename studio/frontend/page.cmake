# The studio's page: Vite builds studio/frontend into the build folder
# whenever a page source changes. The build downloads nothing: the page's
# packages come from `npm ci` in studio/frontend, which scripts/run and
# scripts/test run first; without them configure stops and names the command.
# A test build that needs no page embeds the test page instead, when it asks
# for it (ORVANE_STUDIO_TEST_PAGE). Sets ORVANE_STUDIO_PAGE_BUILT,
# ORVANE_STUDIO_PAGE_DIR (the built folder) and ORVANE_STUDIO_PAGE_STAMP (a
# file the page build writes).
option(ORVANE_STUDIO_TEST_PAGE
  "Embed the studio's test page instead of building its page (test builds only)" OFF)
set(ORVANE_FRONTEND_DIR ${CMAKE_CURRENT_LIST_DIR})
if(ORVANE_STUDIO_TEST_PAGE)
  message(STATUS "The studio embeds its test page (ORVANE_STUDIO_TEST_PAGE)")
  set(ORVANE_STUDIO_PAGE_BUILT OFF)
  return()
endif()
find_program(ORVANE_NPM npm)
if(NOT ORVANE_NPM)
  string(CONCAT ORVANE_PAGE_MISSING "npm, which builds the studio's page, is not installed. Run\n"
    "    ${PROJECT_SOURCE_DIR}/scripts/setup\n"
    "to install it, then")
elseif(NOT EXISTS ${ORVANE_FRONTEND_DIR}/node_modules/.package-lock.json)
  set(ORVANE_PAGE_MISSING "The studio's page has no packages. Run")
endif()
if(DEFINED ORVANE_PAGE_MISSING)
  string(CONCAT ORVANE_PAGE_MISSING "${ORVANE_PAGE_MISSING}\n"
    "    cd ${ORVANE_FRONTEND_DIR} && npm ci\n"
    "and configure again.")
  message(FATAL_ERROR "${ORVANE_PAGE_MISSING}")
endif()
set(ORVANE_STUDIO_PAGE_BUILT ON)
set(ORVANE_STUDIO_PAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/page)
set(ORVANE_STUDIO_PAGE_STAMP ${ORVANE_STUDIO_PAGE_DIR}/index.html)
file(GLOB_RECURSE ORVANE_PAGE_SOURCES CONFIGURE_DEPENDS
  ${ORVANE_FRONTEND_DIR}/src/*.ts ${ORVANE_FRONTEND_DIR}/src/*.tsx ${ORVANE_FRONTEND_DIR}/src/*.css
  ${ORVANE_FRONTEND_DIR}/locales/*.json)
list(FILTER ORVANE_PAGE_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")
add_custom_command(OUTPUT ${ORVANE_STUDIO_PAGE_STAMP}
  COMMAND ${ORVANE_NPM} run --silent build -- --outDir ${ORVANE_STUDIO_PAGE_DIR} --emptyOutDir
          --logLevel warn
  WORKING_DIRECTORY ${ORVANE_FRONTEND_DIR}
  DEPENDS ${ORVANE_PAGE_SOURCES}
          ${ORVANE_FRONTEND_DIR}/index.html ${ORVANE_FRONTEND_DIR}/public/logo.svg
          ${ORVANE_FRONTEND_DIR}/package.json ${ORVANE_FRONTEND_DIR}/package-lock.json
          ${ORVANE_FRONTEND_DIR}/vite.config.ts ${ORVANE_FRONTEND_DIR}/scripts/copy-fonts.mjs
  COMMENT "Building the studio's page"
  VERBATIM)
