#!/usr/bin/env bash
# usage: own_display.sh [--screen WxHxD] PROGRAM [ARGS...]
# Runs PROGRAM on a virtual X display of its own. The run's shared display
# has one input focus and one clipboard for every test on it: a window that
# another test maps or activates takes the focus from this one's window (and
# with it the active focus of its items), a copy of another test replaces
# this one's clipboard. Xvfb picks a free display number itself and writes
# it to us, so two of these starting at once never race for one number, as
# xvfb-run -a can.
set -euo pipefail
screen=1920x1080x24
if [ "${1:-}" = --screen ]; then
  screen=$2
  shift 2
fi
exec {numbers}< <(exec Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp 2>/dev/null)
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
if ! read -r -t 30 -u "$numbers" number; then
  echo "own_display.sh: Xvfb gave no display within 30 s" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
