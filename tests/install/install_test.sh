#!/usr/bin/env bash
# cmake --install into a temporary prefix: the files land where they should,
# and the installed veldra finds its data in PREFIX/share/veldra with no
# option, also after the prefix is moved.
#   install_test.sh BUILD_DIR SOURCE_DIR HAS_GUI(0|1)
set -uo pipefail
build=$1 src=$2 gui=$3
source "$(dirname "$0")/check.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; echo "0 passed, 1 failed"; exit 1; }
p=$tmp/prefix
files=(bin/veldra share/veldra/coreDict.dct share/veldra/BigramDict.dct
       share/veldra/lexical.ctx share/veldra/stopwords.txt
       share/veldra/README.md share/doc/veldra/README.md
       share/doc/veldra/LICENSE share/doc/veldra/copyright
       share/bash-completion/completions/veldra
       share/man/man1/veldra.1.gz share/man/man1/veldra-batch.1.gz
       share/man/man1/veldra-segment.1.gz share/man/man1/veldra-dict.1.gz
       share/man/man1/veldra-train.1.gz)
if [ "$gui" = 1 ]; then
  files+=(bin/veldra-gui share/applications/veldra-gui.desktop
          share/icons/hicolor/scalable/apps/veldra.svg
          share/man/man1/veldra-gui.1.gz)
fi
for f in "${files[@]}"; do check "installs $f" test -f "$p/$f"; done
check "data files byte for byte" cmp "$src/data/coreDict.dct" "$p/share/veldra/coreDict.dct"

# The man pages carry the commands' own help.
for sub in batch segment; do
  first=$("$p/bin/veldra" $sub --help | head -n 1)
  page=$(gzip -dc "$p/share/man/man1/veldra-$sub.1.gz")
  check "veldra-$sub.1 holds its --help" grep -qF -- "$first" <<<"$page"
  check "veldra-$sub.1 has a NAME line" grep -q "^veldra-$sub \\\\- " <<<"$page"
done
if command -v man >/dev/null; then
  check "man renders veldra-segment.1.gz" \
    bash -c "man -l '$p/share/man/man1/veldra-segment.1.gz' 2>/dev/null | grep -q -- --user-dict"
fi

# Run from an empty folder, without $VELDRA_DATA: the installed data is found.
mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere"
version=$(env -u VELDRA_DATA "$p/bin/veldra" --version)
check "--version names the version" grep -q "^veldra [0-9]" <<<"$version"
check "--version names the installed data" \
  grep -qF "data: $p/share/veldra (the program's own)" <<<"$version"
out=$(printf '今天天气很好。\n' | env -u VELDRA_DATA "$p/bin/veldra" segment)
check "installed veldra segments" test "$out" = "今天 天气 很 好 。"
# The options before it still win.
version=$(VELDRA_DATA=/somewhere "$p/bin/veldra" --version)
check "\$VELDRA_DATA comes first" grep -qF "data: /somewhere (from \$VELDRA_DATA)" <<<"$version"

# The Python module, where Debian's python3 looks with the prefix /usr,
# finds the data installed beside it.
if [ -n "$(ls "$p"/lib/python3/dist-packages/veldra/_veldra*.so 2>/dev/null)" ] &&
   [ -x /usr/bin/python3 ]; then
  out=$(env -u VELDRA_DATA PYTHONPATH="$p/lib/python3/dist-packages" /usr/bin/python3 -c '
import veldra
s = veldra.Segmenter()
print(s.data)
print(" ".join(s.cut("今天天气很好。")))')
  check "installed Python module finds the installed data" \
    test "$(head -n 1 <<<"$out")" = "$p/share/veldra"
  check "installed Python module segments" \
    test "$(tail -n 1 <<<"$out")" = "今天 天气 很 好 。"
  check "installs the Dask driver" test -f "$p/lib/python3/dist-packages/veldra/dask.py"
fi

# A moved prefix still finds its own data.
mv "$p" "$tmp/moved"
version=$(env -u VELDRA_DATA "$tmp/moved/bin/veldra" --version)
check "a moved prefix finds its data" \
  grep -qF "data: $tmp/moved/share/veldra (the program's own)" <<<"$version"
check_example_batch "$tmp/moved/bin/veldra" "$src" "$tmp/run"

# Without its data an installed program looks nowhere else (not in the
# tree it was built from) and says which folder it missed.
check_no_data_fallback "$tmp/moved/bin/veldra" "$tmp/moved/share/veldra" "$tmp"
finish
