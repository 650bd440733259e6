#!/usr/bin/env bash
# The GNU parallel recipe of docs/scaling.md, run locally: the input cut
# into blocks, two job slots (the local "host" of --sshlogin), a veldra
# segment process per block, --keep-order: the output is the same, byte for
# byte, as one veldra segment run over the whole input.
#   parallel_pipe_test.sh VELDRA SOURCE_DIR
set -uo pipefail
veldra=$1 src=$2
source "$src/tests/install/check.sh"
if ! command -v parallel >/dev/null; then
  echo "skipped: GNU parallel is not installed (apt-get install parallel)"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A few thousand lines: sentences, blank lines, Latin words and numbers,
# characters GBK cannot hold, long lines.
words=(经济 发展 科学 研究 我们 国家 北京 上海 比赛 冠军 张明 记者 表示 的 了 在 和
       Veldra 2008年 100元 😀 한국)
RANDOM=15
for ((i = 0; i < 3000; i++)); do
  n=$((RANDOM % 30))
  line=
  for ((k = 0; k < n; k++)); do line+=${words[RANDOM % ${#words[@]}]}; done
  [ $((RANDOM % 7)) = 0 ] && line+=" ， 很好 。 "
  printf '%s\n' "$line"
done >"$tmp/input.txt"

whole() { "$veldra" segment --data "$src/data" --encoding utf-8 --tags "$@"; }
whole --jobs 1 <"$tmp/input.txt" >"$tmp/one.txt"
check "one run gives a line per line" \
  test "$(wc -l <"$tmp/one.txt")" = 3000
parallel --will-cite --pipe --keep-order --block 20k --sshlogin 2/: \
  "'$veldra' segment --data '$src/data' --encoding utf-8 --tags --jobs 1" \
  <"$tmp/input.txt" >"$tmp/parallel.txt"
check "parallel --pipe --keep-order equals one run" cmp "$tmp/one.txt" "$tmp/parallel.txt"
# More than one block was cut: the test covers the joining.
check "the input took several blocks" test "$(stat -c %s "$tmp/input.txt")" -gt 40000
finish
