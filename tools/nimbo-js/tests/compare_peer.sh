#!/bin/sh
# Runs one case under nimbo-js and under node (print defined as one line of
# its arguments joined by one space, the script run as a global script) and
# compares what each prints; both must finish with status 0.
set -u
binary=$1
case_file=$2
ours=$(mktemp)
theirs=$(mktemp)
trap 'rm -f "$ours" "$theirs"' EXIT
"$binary" "$case_file" >"$ours" || { echo "nimbo-js failed on $case_file" >&2; exit 1; }
node -e '
const vm = require("vm");
globalThis.print = (...values) => console.log(values.map(String).join(" "));
vm.runInThisContext(require("fs").readFileSync(process.argv[1], "utf8"), { filename: process.argv[1] });
' "$case_file" >"$theirs" || { echo "node failed on $case_file" >&2; exit 1; }
if ! diff -u "$theirs" "$ours"; then
  echo "$case_file: nimbo-js and node print differently" >&2
  exit 1
fi
