# Helpers for the install tests (sourced): a failed check names itself and
# counts; `finish` prints the closing line and sets the exit status.
failures=0
passes=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
# Segments the example corpus with the veldra at $1 and checks the Split
# tree: every class summary starts with its document count, and every
# document has an output.
check_example_batch() {
  local veldra=$1 src=$2 scratch=$3
  mkdir -p "$scratch/work"
  cp -r "$src/examples/corpus" "$scratch/work/corpus"
  check "batch on the example corpus" \
    env -u VELDRA_DATA "$veldra" batch "$scratch/work/corpus" --quiet --jobs 2
  local class n
  for class in "$scratch"/work/corpus/*/; do
    class=$(basename "$class")
    n=$(ls "$scratch/work/corpus/$class"/*.txt | wc -l)
    check "summary of $class counts $n documents" \
      test "$(head -n 1 "$scratch/work/Split/$class.txt" | tr -d '\r')" = "$n"
    check "$n outputs of $class" \
      test "$(ls "$scratch/work/Split/$class"/*_cla.txt | wc -l)" = "$n"
  done
}
# Moves the data at $2 away: the veldra at $1 reports it missing, reads no
# other data, and `segment` fails naming it. The data is put back.
check_no_data_fallback() {
  local veldra=$1 data=$2 scratch=$3 version out status
  mv "$data" "$scratch/data-away"
  version=$(cd "$scratch" && env -u VELDRA_DATA "$veldra" --version)
  check "without its data, --version names the missing folder" \
    grep -qF "data: $data (the program's own, missing)" <<<"$version"
  out=$(cd "$scratch" && echo 今天 | env -u VELDRA_DATA "$veldra" segment 2>&1)
  status=$?
  check "without its data, segment fails" test "$status" -ne 0
  check "without its data, segment names the folder" grep -qF "$data" <<<"$out"
  mv "$scratch/data-away" "$data"
}
