#!/usr/bin/env bash
# Runs a test program on a private virtual display (xvfb-run -a). Without
# xvfb-run the program runs as it is and its window tests skip themselves.
# Parallel runs can race for a display number; retry on a fresh one.
set -u
# The GL driver stack keeps allocations until exit; only those are ignored.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if ! command -v xvfb-run >/dev/null 2>&1; then
  exec "$@"
fi
for attempt in 1 2 3 4 5; do
  log=$(mktemp)
  xvfb-run -a -n $((100 + RANDOM % 800)) -e "$log" -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
  status=$?
  if ! grep -q "Xvfb failed to start\|Server is already active" "$log"; then
    rm -f "$log"
    exit $status
  fi
  rm -f "$log"
  sleep 0.$((RANDOM % 9 + 1))
done
echo "with_display: could not start Xvfb" >&2
exit 1
