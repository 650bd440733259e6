#!/usr/bin/env bash
# Throughput of the veldra command line on one GBK text file:
#   veldra segment  - characters per second with --jobs 1 and --jobs 2, and
#                     the speed-up of two jobs over one;
#   veldra batch    - documents and megabytes per second on a work directory
#                     generated from the same text, with --jobs 1 and
#                     --jobs 2, and the speed-up of two jobs over one;
#   peak memory     - the largest resident set of each command at --jobs 1
#                     and --jobs 2 (GNU time), and load time (an empty input).
# Timings on shared machines are noisy: the figures are medians of --runs
# runs, with the CPU time beside them (it depends much less on what else the
# machine is doing), and the batch outputs of both job counts are checked to
# be equal.
#
# Usage: bench/throughput.sh [options] TEXTFILE
#   --veldra BIN   the program (default: build/release/app/veldra)
#   --data DIR     data folder (default: data)
#   --runs N       runs per measurement (default: 5)
#   --docs N       documents of the generated work directory (default: 200)
#   --strip-tags   TEXTFILE is an annotated corpus ("id/m  word/tag ..."):
#                  drop the line ids, tags, brackets and spaces first
#
# Example, on the raw text of the training corpus:
#   bench/throughput.sh --strip-tags ../shared/corpus/199801.txt
set -euo pipefail

veldra=build/release/app/veldra
data=data
runs=5
docs=200
strip=0
text=
while [ $# -gt 0 ]; do
  case "$1" in
    --veldra) veldra=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --docs) docs=$2; shift 2 ;;
    --strip-tags) strip=1; shift ;;
    -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "throughput.sh: unknown option $1" >&2; exit 2 ;;
    *) text=$1; shift ;;
  esac
done
if [ -z "$text" ] || [ ! -r "$text" ]; then
  echo "throughput.sh: give a readable GBK text file (see --help)" >&2
  exit 2
fi
if [ ! -x "$veldra" ]; then
  echo "throughput.sh: $veldra is not built" >&2
  exit 2
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C

input=$tmp/input.txt
if [ "$strip" = 1 ]; then
  # Byte-wise on GBK: every byte of the ids, tags and brackets is ASCII, and
  # no GBK trail byte of this corpus is a "/", "[" or a letter after a "/".
  tr -d '\r' <"$text" |
    sed -E 's/^[0-9]{8}-[0-9-]+\/m +//; s/\/[A-Za-z]+//g; s/\[//g; s/\][A-Za-z]+//g; s/ +//g' |
    grep -av '^$' >"$input"
else
  cp "$text" "$input"
fi
bytes=$(wc -c <"$input")
lines=$(wc -l <"$input")
chars=$(iconv -c -f GBK -t UTF-32LE "$input" | wc -c)
chars=$((chars / 4))

calc() { awk "BEGIN { print $* }"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs "$@" once; prints its wall time and its CPU time (user + system).
run_timed() {
  local TIMEFORMAT='%R %U %S'
  local t
  t=$( { time "$@" >/dev/null; } 2>&1 )
  echo "$t" | awk '{ print $1, $2 + $3 }'
}
# Runs "$@" $runs times; prints the median wall time and median CPU time.
time_median() {
  local out=$tmp/times
  : >"$out"
  for _ in $(seq "$runs"); do run_timed "$@" >>"$out"; done
  echo "$(cut -d' ' -f1 "$out" | median) $(cut -d' ' -f2 "$out" | median)"
}

echo "input: $text ($lines lines, $chars characters, $bytes bytes)"
echo "runs per figure: $runs (median)"

# Runs "$@" once; prints its peak resident set in kB.
peak_rss() {
  /usr/bin/time -f '%M' -o "$tmp/rss" "$@" >/dev/null 2>&1
  cat "$tmp/rss"
}

# veldra segment: the whole file as a line filter, --jobs 1 and --jobs 2
# alternating; the speed-up is the median of the ratios of neighbouring runs.
: >"$tmp/spairs"
for _ in $(seq "$runs"); do
  for jobs in 1 2; do
    run_timed "$veldra" segment --data "$data" --jobs "$jobs" "$input" >"$tmp/s.$jobs"
  done
  echo "$(cat "$tmp/s.1") $(cat "$tmp/s.2")" >>"$tmp/spairs"
done
for jobs in 1 2; do
  column=$((jobs * 2 - 1))
  t=$(cut -d' ' -f"$column" "$tmp/spairs" | median)
  cpu=$(cut -d' ' -f"$((column + 1))" "$tmp/spairs" | median)
  printf 'segment --jobs %d: %8.2f s  %10.0f characters/s  (CPU %.2f s)\n' \
    "$jobs" "$t" "$(calc "$chars / $t")" "$cpu"
done
printf 'speed-up of segment --jobs 2 over --jobs 1: %.2f (median of %d pairs)\n' \
  "$(awk '{ print $1 / $3 }' "$tmp/spairs" | median)" "$runs"
"$veldra" segment --data "$data" --jobs 1 "$input" >"$tmp/seg.1"
"$veldra" segment --data "$data" --jobs 2 "$input" >"$tmp/seg.2"
if cmp -s "$tmp/seg.1" "$tmp/seg.2"; then
  echo "outputs of segment --jobs 1 and --jobs 2: identical"
else
  echo "outputs of segment --jobs 1 and --jobs 2: DIFFERENT" >&2
  exit 1
fi
: >"$tmp/load"
for _ in $(seq "$runs"); do run_timed "$veldra" segment --data "$data" --jobs 1 </dev/null >>"$tmp/load"; done
printf 'load (empty input): %.3f s wall, %.3f s CPU (medians)\n' \
  "$(cut -d' ' -f1 "$tmp/load" | median)" "$(cut -d' ' -f2 "$tmp/load" | median)"
printf 'peak memory, segment --jobs 1 / --jobs 2: %d kB / %d kB\n' \
  "$(peak_rss "$veldra" segment --data "$data" --jobs 1 "$input")" \
  "$(peak_rss "$veldra" segment --data "$data" --jobs 2 "$input")"

# A work directory: four classes, the lines dealt round-robin into $docs
# documents with CR LF line ends.
work=$tmp/corpus/work
for c in 0 1 2 3; do mkdir -p "$work/class$c"; done
awk -v docs="$docs" -v dir="$work" '{
  d = (NR - 1) % docs
  printf "%s\r\n", $0 >> (dir "/class" (d % 4) "/" sprintf("%05d", d) ".txt")
}' "$input"
wbytes=$(cat "$work"/*/*.txt | wc -c)
wdocs=$(ls "$work"/*/*.txt | wc -l)

# --jobs 1 and --jobs 2 alternate, so that a change of the machine's load
# hits both; the speed-up is the median of the ratios of neighbouring runs.
: >"$tmp/pairs"
for _ in $(seq "$runs"); do
  for jobs in 1 2; do
    rm -rf "$tmp/corpus/Split"
    run_timed "$veldra" batch "$work" --data "$data" --jobs "$jobs" --quiet >"$tmp/t.$jobs"
    rm -rf "$tmp/corpus/Split.$jobs"
    mv "$tmp/corpus/Split" "$tmp/corpus/Split.$jobs"
  done
  echo "$(cat "$tmp/t.1") $(cat "$tmp/t.2")" >>"$tmp/pairs"
done
for jobs in 1 2; do
  column=$((jobs * 2 - 1))
  t=$(cut -d' ' -f"$column" "$tmp/pairs" | median)
  cpu=$(cut -d' ' -f"$((column + 1))" "$tmp/pairs" | median)
  printf 'batch --jobs %d: %8.2f s  %8.1f documents/s  %6.2f MB/s  (CPU %.2f s)\n' \
    "$jobs" "$t" "$(calc "$wdocs / $t")" "$(calc "$wbytes / 1000000 / $t")" "$cpu"
done
printf 'speed-up of batch --jobs 2 over --jobs 1: %.2f (median of %d pairs)\n' \
  "$(awk '{ print $1 / $3 }' "$tmp/pairs" | median)" "$runs"
for jobs in 1 2; do
  rm -rf "$tmp/corpus/Split"
  rss[$jobs]=$(peak_rss "$veldra" batch "$work" --data "$data" --jobs "$jobs" --quiet)
done
printf 'peak memory, batch --jobs 1 / --jobs 2: %d kB / %d kB\n' "${rss[1]}" "${rss[2]}"
if diff -r "$tmp/corpus/Split.1" "$tmp/corpus/Split.2" >/dev/null; then
  echo "outputs of batch --jobs 1 and --jobs 2: identical"
else
  echo "outputs of batch --jobs 1 and --jobs 2: DIFFERENT" >&2
  exit 1
fi
