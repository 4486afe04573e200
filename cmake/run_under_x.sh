#!/bin/sh
# Runs a test program under an X server of its own (Xvfb) on Qt's xcb platform, whatever
# QT_QPA_PLATFORM the caller set. Listing the tests (test discovery) needs no window system
# and runs offscreen.
#
# The server picks its display number itself (-displayfd), so that programs started at
# once never share a number: "xvfb-run -a" looks for a free number before its server
# starts, and two of them can take the same one, the second client then knocking at the
# first one's server with the wrong key. Clients are let in with a key of this run's own.
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    exec env QT_QPA_PLATFORM=offscreen "$@"
  fi
done
for tool in Xvfb xauth mcookie; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run_under_x: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done

dir=$(mktemp -d) || exit 1
server=
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server takes every key of its file, whatever display it names; the client's entry
# for the display the server took is added once the number is known.
auth="$dir/Xauthority"
key=$(mcookie) || exit 1
: >"$auth"
xauth -q -f "$auth" add :0 . "$key" || exit 1

mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -auth "$auth" -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" \
  >"$dir/xvfb.log" 2>&1 &
server=$!
# The server writes its number once it accepts clients; it closes the pipe without
# one when it cannot start.
display=$(head -n 1 "$dir/display")
if [ -z "$display" ]; then
  echo "run_under_x: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$auth" add ":$display" . "$key" || exit 1

DISPLAY=":$display" XAUTHORITY="$auth" QT_QPA_PLATFORM=xcb "$@"
