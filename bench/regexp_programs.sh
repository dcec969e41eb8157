#!/usr/bin/env bash
# The regular-expression programs of bench/regexp/ (each after the shared
# texts of bench/regexp_text.js) under nimbo-js, node --jitless, duk and
# mujs: three runs each, the median user+system seconds, and nimbo-js's
# time as a fraction of each peer's (below 1 is faster). Every engine must
# print what node prints, or the row says so. Needs the release build
# (tools/bench) and tools/setup's peers.
set -euo pipefail
cd "$(dirname "$0")/.."
nimbo_js=build/release/tools/nimbo-js/nimbo-js
[ -x "$nimbo_js" ] || { echo "bench/regexp_programs.sh: build the release preset first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# node has no print of its own; the program runs as a classic script after one.
node_run='globalThis.print = (...a) => console.log(a.join(" "));
require("vm").runInThisContext(require("fs").readFileSync(process.argv[1], "utf8"));'

# The median of three runs' user+system seconds; the output of the last run in $work/out.
median_seconds() {
  local times=()
  for _ in 1 2 3; do
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >"$work/out" 2>/dev/null || true
    times+=("$(awk '{print $1 + $2}' "$work/time")")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n 2p
}

printf '%-14s %9s %9s %9s %9s %7s %7s %7s\n' program nimbo-js node duk mujs "/node" "/duk" "/mujs"
status=0
for program in bench/regexp/*.js; do
  name=$(basename "$program" .js)
  cat bench/regexp_text.js "$program" >"$work/program.js"
  node_s=$(median_seconds node --jitless -e "$node_run" "$work/program.js")
  expected=$(cat "$work/out")
  ours=$(median_seconds "$nimbo_js" "$work/program.js")
  ours_out=$(cat "$work/out")
  duk_s=$(median_seconds duk "$work/program.js")
  duk_out=$(cat "$work/out")
  mujs_s=$(median_seconds mujs "$work/program.js")
  mujs_out=$(cat "$work/out")
  note=""
  [ "$ours_out" = "$expected" ] || { note=" nimbo-js prints otherwise"; status=1; }
  [ "$duk_out" = "$expected" ] || note="$note (duk prints otherwise)"
  [ "$mujs_out" = "$expected" ] || note="$note (mujs prints otherwise)"
  awk -v n="$name" -v a="$ours" -v b="$node_s" -v c="$duk_s" -v d="$mujs_s" -v note="$note" \
    'BEGIN { printf "%-14s %9.2f %9.2f %9.2f %9.2f %7.2f %7.2f %7.2f%s\n", n, a, b, c, d, a / b, a / c, a / d, note }'
done
exit "$status"
