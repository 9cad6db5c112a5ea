#!/bin/sh
# Runs one GoogleTest program under wine and judges it by GoogleTest's own summary:
# a program that crashes under wine can still exit 0.
program=$1
shift
out=$(mktemp)
wine "$program" "$@" >"$out" 2>&1
rc=$?
cat "$out"
if [ $rc -ne 0 ]; then
  echo "run-under-wine: exit code $rc"
  rm -f "$out"; exit 1
fi
if grep -q '^\[  FAILED  \]' "$out" || ! grep -q '^\[  PASSED  \] [0-9]* test' "$out"; then
  echo "run-under-wine: no clean GoogleTest summary"
  rm -f "$out"; exit 1
fi
rm -f "$out"
exit 0
