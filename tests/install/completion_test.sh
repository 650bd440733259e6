#!/usr/bin/env bash
# The bash completion: commands, options read from each command's --help,
# and option values.
#   completion_test.sh VELDRA SOURCE_DIR
set -uo pipefail
veldra=$1 src=$2
source "$(dirname "$0")/check.sh"
source "$src/completions/veldra.bash"

complete_line() {  # complete_line WORD... : COMPREPLY for the last word
  COMP_WORDS=("$veldra" "$@")
  COMP_CWORD=$#
  _veldra
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

check "commands" test "$(complete_line '')" = "--help --version batch dict segment train "
check "a command from its start" test "$(complete_line se)" = "segment "
check "segment options" test "$(complete_line segment --enc)" = "--encoding "
check "user dictionaries" test "$(complete_line batch --us)" = "--user-dict "
check "encodings" test "$(complete_line segment --encoding '')" = "auto gb18030 gbk utf-8 "
check "dict actions" test "$(complete_line dict '')" = "build dump "
# Every option a command's help lists is offered, and so are the options
# train's help names in its usage lines only.
for sub in batch segment dict train; do
  offered=$(complete_line $sub --)
  for option in $("$veldra" $sub --help | grep -o '^  *--[a-z-]*'); do
    check "$sub offers $option" grep -q -- "$option " <<<"$offered"
  done
done
offered=$(complete_line train --)
for option in --corpus --out --score --eval --gold --segmented --data --mask \
              --dump; do
  check "train offers $option" grep -q -- "$option " <<<"$offered"
done
check "train after a flag" test "$(complete_line train --score --go)" = "--gold "

cd "$(mktemp -d)" && mkdir corpus && touch words.txt
check "directories for batch" test "$(complete_line batch cor)" = "corpus "
# Option values: after the option, after "--option=" as bash splits it
# ("--option" "=" "value"), and in one word where "=" splits nothing.
while IFS='|' read -r expected words; do
  check "completes $words" test "$(eval complete_line "$words")" = "$expected"
done <<'CASES'
auto gb18030 gbk utf-8 |segment --encoding ''
auto gb18030 gbk utf-8 |segment --encoding =
utf-8 |batch --encoding = ut
--encoding=utf-8 |segment --encoding=ut
gbk utf-8 |dict --encoding =
punctuation |train --split p
stops |train --split = st
both class tokens |train --person-bigrams ''
words.txt |segment --user-dict wo
words.txt |segment --user-dict = wo
--user-dict=words.txt |segment --user-dict=wo
corpus |train --out = co
corpus |train --corpus cor
|batch --jobs ''
|segment --stages =
|train --mask ''
CASES
rm -rf "$PWD"
finish
