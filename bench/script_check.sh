#!/usr/bin/env bash
# Compiling a generated 1 MB ES3 program whose functions are never called:
# nimbo-js --check against duk and mujs running it (so only compiling it and
# defining its functions), five runs each, median user+system seconds and
# the ratios. Needs the release build (tools/bench) and tools/setup's peers.
set -euo pipefail
cd "$(dirname "$0")/.."
nimbo_js=build/release/tools/nimbo-js/nimbo-js
[ -x "$nimbo_js" ] || { echo "bench/script_check.sh: build the release preset first" >&2; exit 2; }
source_file=$(mktemp --suffix=.js)
time_file=$(mktemp)
trap 'rm -f "$source_file" "$time_file"' EXIT
python3 bench/script_check_source.py 1000000 >"$source_file"

median_seconds() {
  local times=()
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f "%U %S" -o "$time_file" "$@" >/dev/null 2>&1
    times+=("$(awk '{print $1 + $2}' "$time_file")")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n 3p
}

ours=$(median_seconds "$nimbo_js" --check "$source_file")
duk=$(median_seconds duk "$source_file")
mujs=$(median_seconds mujs "$source_file")
echo "nimbo-js --check: $ours s; duk: $duk s; mujs: $mujs s"
awk -v a="$ours" -v b="$duk" -v c="$mujs" 'BEGIN { printf "ratio to duk %.2f, to mujs %.2f\n", a / b, a / c }'
