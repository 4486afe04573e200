# Window tests under a real X server.
#
# Offscreen, windows never take or lose the focus and a message box is never
# activated, so faults of focus and validation do not show. A test program whose
# cases need a window system opts in with
#
#   mv_add_x_tests(<test program target> [TIMEOUT <seconds>])
#
# Each of its cases is then registered with ctest, like any other test, but runs
# on Qt's xcb platform under an Xvfb of its own, which run_under_x.sh (beside this
# file) starts on a display number the server picks itself, with a key made by
# mcookie and xauth, within the same ctest run. Test folders built with mv_tests
# (tests/CMakeLists.txt) get this for their *_xtest.cpp files: these are built
# into <library>_xtests and registered here. Each case's time-out is
# MV_TEST_TIMEOUT unless TIMEOUT says otherwise.
set(MV_RUN_UNDER_X ${CMAKE_CURRENT_LIST_DIR}/run_under_x.sh)

function(mv_add_x_tests target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${MV_TEST_TIMEOUT})
  endif()
  # What run_under_x.sh runs.
  find_program(MV_XVFB Xvfb)
  find_program(MV_XAUTH xauth)
  find_program(MV_MCOOKIE mcookie)
  if(NOT MV_XVFB OR NOT MV_XAUTH OR NOT MV_MCOOKIE)
    message(FATAL_ERROR "Xvfb, xauth or mcookie is missing: scripts/setup installs them "
                        "(packages xvfb and xauth; mcookie comes with util-linux).")
  endif()
  # gtest_discover_tests puts the emulator before the program, for discovery and for every case.
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${MV_RUN_UNDER_X})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS xserver)
endfunction()
