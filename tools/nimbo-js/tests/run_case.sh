#!/bin/sh
# Runs nimbo-js on one case file with the options its first line names
# ("// nimbo-js OPTIONS") and compares what it prints, then "exit N", with
# the case's .out file.
set -u
binary=$1
case_file=$2
options=$(head -n 1 "$case_file" | sed -n 's|^// nimbo-js ||p')
expected=${case_file%.js}.out
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
# shellcheck disable=SC2086
"$binary" $options "$case_file" >"$actual" 2>&1
echo "exit $?" >>"$actual"
if ! diff -u "$expected" "$actual"; then
  echo "nimbo-js $options $case_file: output differs from $expected" >&2
  exit 1
fi
