#!/bin/sh
# Runs nimbo-js on one case file with the options its first line names
# ("// nimbo-js OPTIONS") and any given after the file, and compares what it
# prints, then "exit N", with the case's .out file.
set -u
binary=$1
case_file=$2
shift 2
options=$(head -n 1 "$case_file" | sed -n 's|^// nimbo-js *||p')
expected=${case_file%.js}.out
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
# From the case's folder, so that messages name the file alone.
cd "$(dirname "$case_file")" || exit 1
# shellcheck disable=SC2086
"$binary" $options "$@" "$(basename "$case_file")" >"$actual" 2>&1
echo "exit $?" >>"$actual"
if ! diff -u "$expected" "$actual"; then
  echo "nimbo-js $options $* $case_file: output differs from $expected" >&2
  exit 1
fi
