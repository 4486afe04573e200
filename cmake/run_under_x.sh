#!/bin/sh
# Runs a test program under an X server of its own (Xvfb, through xvfb-run -a, which
# picks a free display) on Qt's xcb platform, whatever QT_QPA_PLATFORM the caller set.
# Listing the tests (test discovery) needs no window system and runs offscreen.
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    exec env QT_QPA_PLATFORM=offscreen "$@"
  fi
done
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "run_under_x: xvfb-run is missing (scripts/setup installs it)" >&2
  exit 1
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$@"
