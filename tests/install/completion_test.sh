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
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

check "commands" test "$(complete_line '')" = "--help --version batch dict segment train "
check "a command from its start" test "$(complete_line se)" = "segment "
check "segment options" test "$(complete_line segment --enc)" = "--encoding "
check "user dictionaries" test "$(complete_line batch --us)" = "--user-dict "
check "encodings" test "$(complete_line segment --encoding '')" = "auto gbk utf-8 "
check "dict actions" test "$(complete_line dict '')" = "build dump "
# Every option a command's help lists is offered.
for sub in batch segment; do
  for option in $("$veldra" $sub --help | grep -o '^  --[a-z-]*'); do
    check "$sub offers $option" grep -q -- "$option " <<<"$(complete_line $sub --)"
  done
done
cd "$(mktemp -d)" && mkdir corpus && touch words.txt
check "directories for batch" test "$(complete_line batch cor)" = "corpus "
check "files for --user-dict" test "$(complete_line segment --user-dict wo)" = "words.txt "
rm -rf "$PWD"
finish
