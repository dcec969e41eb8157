#!/usr/bin/env bash
# A page to a PNG at 800 x 600: nimbo-render beside headless chromium in the
# same run, over the Python documentation's library/os.html and a generated
# 1 MB page of text, tables and PNG images. Five runs each: the median
# wall time of the whole command, nimbo-render's median time from opening
# the URL to the written image, and both median peak resident sizes. Needs
# the release build (tools/bench) and tools/setup's packages.
set -euo pipefail
cd "$(dirname "$0")/.."
nimbo_render=build/release/tools/nimbo-render/nimbo-render
[ -x "$nimbo_render" ] || { echo "bench/render_page.sh: build the release preset first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/render_page_source.py "$work/generated"
chromium_flags=(--headless --disable-gpu --hide-scrollbars --no-first-run --disable-sync
                --disable-background-networking --disable-component-update
                --window-size=800,600 "--user-data-dir=$work/chromium-profile")
[ "$(id -u)" = 0 ] && chromium_flags+=(--no-sandbox)

median() { sort -g | sed -n 3p; }

# Prints "wall_seconds peak_kb [open_to_image_ms]" medians of five runs.
measure() {
  local kind=$1 url=$2 walls=() peaks=() opens=() run
  for run in 1 2 3 4 5; do
    local out="$work/$kind.$run.png" log="$work/$kind.$run.log" stats="$work/$kind.$run.time"
    if [ "$kind" = nimbo ]; then
      NIMBO_RENDER_TIMING=1 /usr/bin/time -f "%e %M" -o "$stats" \
        "$nimbo_render" --width 800 --height 600 --no-scripts "$url" "$out" 2>"$log" >/dev/null
      opens+=("$(sed -n 's/^nimbo-render: open to image \([0-9]*\) ms$/\1/p' "$log")")
    else
      /usr/bin/time -f "%e %M" -o "$stats" \
        chromium "${chromium_flags[@]}" "--screenshot=$out" "$url" >/dev/null 2>"$log"
    fi
    [ -s "$out" ] || { echo "$kind wrote no image for $url:" >&2; tail -5 "$log" >&2; exit 1; }
    walls+=("$(awk '{print $1}' "$stats")")
    peaks+=("$(awk '{print $2}' "$stats")")
  done
  local line
  line="$(printf '%s\n' "${walls[@]}" | median) $(printf '%s\n' "${peaks[@]}" | median)"
  [ "$kind" = nimbo ] && line="$line $(printf '%s\n' "${opens[@]}" | median)"
  echo "$line"
}

for page in /usr/share/doc/python3.11/html/library/os.html "$work/generated/page.html"; do
  url="file://$page"
  read -r our_wall our_peak our_open <<<"$(measure nimbo "$url")"
  read -r their_wall their_peak <<<"$(measure chromium "$url")"
  echo "$(basename "$page"): nimbo-render $our_wall s (open to image $our_open ms, peak $our_peak KB);" \
       "chromium $their_wall s (peak $their_peak KB)"
  awk -v a="$our_wall" -v b="$their_wall" \
    'BEGIN { printf "  whole command: %.2f of chromium'"'"'s time%s\n", a / b, a <= b ? "" : " (slower)" }'
done
