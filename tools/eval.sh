#!/usr/bin/env bash
# Measures segmentation accuracy on a held-out part of the corpus: trains
# data without it, segments its raw text with `veldra segment` for each
# stage mask, and scores the output against its annotation.
#
#   tools/eval.sh [--veldra BIN] [--corpus FILE] [--holdout SPEC] [--masks "0 7 15"]
#                 [--work DIR] [-- extra options for veldra train]
#
# Defaults: build/release/app/veldra, ../shared/corpus/199801.txt,
# every tenth article held out, masks 0 7 15, a temporary work folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
veldra="$root/build/release/app/veldra"
corpus="$root/../shared/corpus/199801.txt"
holdout="every:10"
masks="0 7 15"
work=""
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --veldra) veldra="$2"; shift 2 ;;
    --corpus) corpus="$2"; shift 2 ;;
    --holdout) holdout="$2"; shift 2 ;;
    --masks) masks="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "eval.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$veldra" ] || { echo "eval.sh: no veldra at $veldra (build it or pass --veldra)" >&2; exit 1; }
[ -f "$corpus" ] || { echo "eval.sh: no corpus at $corpus" >&2; exit 1; }
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/data"
"$veldra" train --corpus "$corpus" --out "$work/data" --holdout "$holdout" \
    --heldout-dir "$work" ${extra[@]+"${extra[@]}"}
for m in $masks; do
  "$veldra" segment --data "$work/data" --stages "$m" \
      < "$work/heldout.raw.txt" > "$work/segmented.$m.txt"
  printf 'mask %-3s ' "$m"
  "$veldra" train --score --gold "$work/heldout.gold.txt" \
      --segmented "$work/segmented.$m.txt" --data "$work/data"
done
