#!/usr/bin/env bash
# Output identity of the veldra command line on the training corpus's plain
# text and on the example corpus: `veldra segment` with stage masks 0, 7, 15,
# 31, 95, 127 and 255, each plain and with --tags, and `veldra batch` on
# examples/corpus. One
# checksum per output, recorded in bench/identity.sha256 together with the
# checksums of the data files and of the corpus, so a speed-up can prove
# that it changed no output byte.
#
# Usage: bench/identity.sh [--veldra BIN] [--data DIR] [--corpus FILE] [--record]
#   --veldra BIN   the program (default: build/release/app/veldra)
#   --data DIR     data folder (default: data)
#   --corpus FILE  the annotated corpus (default: ../shared/corpus/199801.txt)
#   --record       write the checksums into bench/identity.sha256 instead of
#                  comparing with it (do this with the program from BEFORE
#                  a change, or after a deliberate change of the output)
#
# Without the corpus only the example corpus is checked. Exit status:
# 0 identical, 1 an output differs, 2 the data or corpus differ from the
# recorded ones (record again with the unchanged program first).
set -euo pipefail
cd "$(dirname "$0")/.."

veldra=build/release/app/veldra
data=data
corpus=../shared/corpus/199801.txt
record=0
while [ $# -gt 0 ]; do
  case "$1" in
    --veldra) veldra=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    --record) record=1; shift ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "identity.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$veldra" ] || { echo "identity.sh: $veldra is not built" >&2; exit 2; }

sums=bench/identity.sha256
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C

sum() { sha256sum | cut -c1-64; }

# Inputs: the data files and, when present, the corpus's plain text (ids,
# tags, brackets and spaces dropped, byte-wise on GBK).
{
  for f in "$data"/*.dct "$data"/*.ctx "$data"/wordform.mdl \
           "$data"/stopwords.txt "$data"/splitwords.txt "$data"/postag.mdl \
           "$data"/scorer.mdl; do
    echo "input data/$(basename "$f") $(sum < "$f")"
  done
} > "$tmp/inputs"
texts=()
if [ -r "$corpus" ]; then
  tr -d '\r' < "$corpus" |
    sed -E 's/^[0-9]{8}-[0-9-]+\/m +//; s/\/[A-Za-z]+//g; s/\[//g; s/\][A-Za-z]+//g; s/ +//g' |
    grep -av '^$' > "$tmp/corpus.txt"
  echo "input corpus $(sum < "$corpus")" >> "$tmp/inputs"
  texts+=(corpus)
else
  echo "identity.sh: $corpus is absent; only the example corpus is checked" >&2
fi
find examples/corpus -name '*.txt' | sort | xargs cat > "$tmp/examples.txt"
texts+=(examples)

: > "$tmp/outputs"
for text in "${texts[@]}"; do
  for mask in 0 7 15 31 95 127 255; do
    for style in plain tags; do
      args=(segment --data "$data" --stages "$mask")
      [ "$style" = tags ] && args+=(--tags)
      out=$("$veldra" "${args[@]}" "$tmp/$text.txt" | sum)
      echo "output $text mask=$mask $style $out" >> "$tmp/outputs"
    done
  done
done
# The batch run (the default stages) over a copy of the example corpus.
mkdir -p "$tmp/batch"
cp -r examples/corpus "$tmp/batch/work"
"$veldra" batch "$tmp/batch/work" --data "$data" --jobs 1 --quiet
out=$(cd "$tmp/batch/Split" && find . -type f | sort | xargs cat | sum)
echo "output examples batch $out" >> "$tmp/outputs"

if [ "$record" = 1 ]; then
  cat "$tmp/inputs" "$tmp/outputs" > "$sums"
  echo "identity.sh: recorded $(wc -l < "$tmp/outputs") outputs in $sums"
  exit 0
fi
[ -r "$sums" ] || { echo "identity.sh: no $sums; run with --record first" >&2; exit 2; }
# Only the inputs and outputs this run could produce are compared.
if ! grep -Fx -f "$tmp/inputs" "$sums" | cmp -s - "$tmp/inputs"; then
  echo "identity.sh: the data or the corpus differ from those recorded in $sums:" >&2
  diff <(grep '^input' "$sums") "$tmp/inputs" >&2 || true
  exit 2
fi
status=0
while read -r kind text rest; do
  if grep -Fxq "$kind $text $rest" "$sums"; then
    echo "same       $text $rest" | cut -d' ' -f1-10 | sed 's/ [0-9a-f]\{64\}$//'
  else
    echo "DIFFERENT  $text $rest" | sed 's/ [0-9a-f]\{64\}$//'
    status=1
  fi
done < "$tmp/outputs"
exit $status
