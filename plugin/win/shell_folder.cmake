# The Windows shells folder that a studio exports with (studio-shell-win in the
# build folder): the CLAP shell as OrvaneShell-clap.clap and abi.txt holding
# the engine's pack ABI tag. The VST3 bundle joins them only when the VST3
# shell is built, which needs the wrapper kit.
set(ORVANE_SHELL_WIN_OUT ${CMAKE_BINARY_DIR}/studio-shell-win)
set(pack_source ${PROJECT_SOURCE_DIR}/engine/packs/packs.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pack_source})
file(STRINGS ${pack_source} abi_line REGEX "kAbi = \"[0-9a-f]+\";")
string(REGEX MATCH "[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]"
  pack_abi "${abi_line}")
if(NOT pack_abi)
  message(FATAL_ERROR "the pack ABI tag (kAbi) was not found in ${pack_source}")
endif()
file(CONFIGURE OUTPUT ${ORVANE_SHELL_WIN_OUT}/abi.txt CONTENT "${pack_abi}\n")
add_custom_command(OUTPUT ${ORVANE_SHELL_WIN_OUT}/OrvaneShell-clap.clap
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:OrvaneShell-clap>
          ${ORVANE_SHELL_WIN_OUT}/OrvaneShell-clap.clap
  DEPENDS OrvaneShell-clap
  COMMENT "Copying the Windows CLAP shell into studio-shell-win" VERBATIM)
add_custom_target(orvane_studio_shell_win ALL
  DEPENDS ${ORVANE_SHELL_WIN_OUT}/OrvaneShell-clap.clap)
