#!/bin/sh
# Runs the same programs through two builds of the headless runner and
# compares what they make byte for byte: the last frame (BMP), the sound
# (WAV) and the frame and cycle counts. For changes that must not change
# what the machine does (speed work): keep a copy of the runner from before
# the change and give it first. A runner may be a script that starts one
# under Wine (the summary's line ends are not compared).
#
#   scripts/compare-runs.sh OLD/vector-run NEW/vector-run [SECONDS] PROGRAM.bin...
#
# Exit code 0 when every program made the same bytes in both.
set -u
if [ $# -lt 3 ]; then
  echo "usage: $0 OLD/vector-run NEW/vector-run [SECONDS] PROGRAM.bin..." >&2
  exit 2
fi
old=$1
new=$2
shift 2
seconds=3
case $1 in
  *[!0-9.]*) ;;
  *) seconds=$1; shift ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
passed=0
for program in "$@"; do
  name=$(basename "$program")
  for side in old new; do
    eval runner=\$$side
    "$runner" --rom "$program" --seconds "$seconds" --bmp "$work/$side.bmp" \
      --wav "$work/$side.wav" | tr -d '\r' | grep -E '^(frames|cycles):' > "$work/$side.txt" || true
  done
  if cmp -s "$work/old.bmp" "$work/new.bmp" && cmp -s "$work/old.wav" "$work/new.wav" &&
     cmp -s "$work/old.txt" "$work/new.txt" && [ -s "$work/old.wav" ]; then
    echo "same: $name"
    passed=$((passed + 1))
  else
    echo "DIFFERENT: $name"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
