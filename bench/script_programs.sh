#!/usr/bin/env bash
# The ES3 programs of bench/script/ under nimbo-js, duk and mujs: three
# runs each, the median user+system seconds, and nimbo-js's time as a
# fraction of each peer's (below 1 is faster). Each engine must print the
# same as duk, or the row says so. Needs the release build (tools/bench)
# and tools/setup's peers. Arguments name programs to run (all without);
# each run is stopped after SCRIPT_BENCH_TIMEOUT seconds (default 300) and
# its row shows "timeout". A last row gives each engine's peak resident
# memory on an empty program. The whole set takes 10 to 15 minutes: run it in
# the background, or a few programs at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
nimbo_js=build/release/tools/nimbo-js/nimbo-js
[ -x "$nimbo_js" ] || { echo "bench/script_programs.sh: build the release preset first" >&2; exit 2; }
run_timeout=${SCRIPT_BENCH_TIMEOUT:-300}
time_file=$(mktemp)
out_file=$(mktemp)
trap 'rm -f "$time_file" "$out_file"' EXIT

# The median of three runs' user+system seconds; the output of the last run in $out_file.
median_seconds() {
  local times=()
  for _ in 1 2 3; do
    local rc=0
    : >"$time_file"
    timeout "$run_timeout" /usr/bin/time -f "%U %S" -o "$time_file" "$@" >"$out_file" 2>/dev/null || rc=$?
    if [ "$rc" -eq 124 ]; then
      echo timeout
      return
    fi
    times+=("$(tail -n 1 "$time_file" | awk '{print $1 + $2}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n 2p
}

printf '%-16s %9s %9s %9s %8s %8s\n' program nimbo-js duk mujs "/duk" "/mujs"
status=0
programs=()
if [ "$#" -eq 0 ]; then
  programs=(bench/script/*.js)
else
  for name in "$@"; do programs+=("bench/script/$name.js"); done
fi
for program in "${programs[@]}"; do
  [ -f "$program" ] || { echo "bench/script_programs.sh: no $program" >&2; exit 2; }
  name=$(basename "$program" .js)
  duk_s=$(median_seconds duk "$program")
  expected=$(cat "$out_file")
  mujs_s=$(median_seconds mujs "$program")
  mujs_out=$(cat "$out_file")
  ours=$(median_seconds "$nimbo_js" "$program")
  ours_out=$(cat "$out_file")
  note=""
  [ "$ours_out" = "$expected" ] || { note=" nimbo-js prints otherwise"; status=1; }
  [ "$mujs_out" = "$expected" ] || note="$note (mujs prints otherwise)"
  if [ "$ours" = timeout ] || [ "$duk_s" = timeout ] || [ "$mujs_s" = timeout ]; then
    printf '%-16s %9s %9s %9s%s\n' "$name" "$ours" "$duk_s" "$mujs_s" "$note"
    status=1
    continue
  fi
  awk -v n="$name" -v a="$ours" -v b="$duk_s" -v c="$mujs_s" -v note="$note" \
    'BEGIN { printf "%-16s %9.2f %9.2f %9.2f %8.2f %8.2f%s\n", n, a, b, c, a / b, a / c, note }'
done
# Peak resident memory of each engine on an empty program: its start-up cost.
empty=$(mktemp --suffix=.js)
rss_kb() { /usr/bin/time -f "%M" -o "$time_file" "$@" "$empty" >/dev/null 2>&1 && tail -n 1 "$time_file"; }
printf '%-16s %9s %9s %9s\n' "empty peak KB" "$(rss_kb "$nimbo_js")" "$(rss_kb duk)" "$(rss_kb mujs)"
rm -f "$empty"
exit "$status"
