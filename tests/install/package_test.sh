#!/usr/bin/env bash
# The Debian packages: cpack -G DEB gives veldra (programs and data) and,
# with the Python module built, python3-veldra. Their control data
# (dependencies), their files (stripped programs, gzipped man pages, the
# copyright file and no license file beside it), and the programs inside,
# unpacked with dpkg-deb -x into a temporary folder (nothing is installed
# on the system), run on the example corpus and without their data.
#   package_test.sh BUILD_DIR SOURCE_DIR HAS_GUI(0|1)
set -uo pipefail
build=$1 src=$2 gui=$3
source "$(dirname "$0")/check.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" \
        -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1); then
  cat "$tmp/cpack.log"
  echo "0 passed, 1 failed"
  exit 1
fi
deb=$tmp/pkg/veldra_1.0_amd64.deb
python_deb=$(ls "$tmp"/pkg/python3-veldra_*.deb 2>/dev/null)
for d in "$deb" $python_deb; do
  echo "package: $(basename "$d"), $(stat -c %s "$d") bytes"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
check "depends on the C library" grep -q "libc6" <<<"$depends"
check "depends on the C++ runtime" grep -q "libstdc++6" <<<"$depends"
if [ "$gui" = 1 ]; then
  check "depends on Qt 6 Widgets" grep -q "libqt6widgets6" <<<"$depends"
  check "depends on Qt 6 Gui" grep -q "libqt6gui6" <<<"$depends"
fi
lacks() { ! grep -qE " $1( |/|\$)" <<<"$2"; }
lacks_bytes() { ! grep -qaF "$1" "$2"; }
stripped() { ! readelf -S "$1" | grep -q '\.debug_info'; }
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/veldra ./usr/share/veldra/coreDict.dct \
         ./usr/share/man/man1/veldra.1.gz ./usr/share/man/man1/veldra-train.1.gz \
         ./usr/share/bash-completion/completions/veldra \
         ./usr/share/doc/veldra/copyright; do
  check "veldra holds $f" grep -qF " $f" <<<"$contents"
done
for f in ./usr/share/doc/veldra/LICENSE ./usr/share/man/man1/veldra.1 \
         ./usr/lib/python3; do
  check "veldra does not hold $f" lacks "$f" "$contents"
done

dpkg-deb -x "$deb" "$tmp/root"
copyright=$tmp/root/usr/share/doc/veldra/copyright
check "the copyright file is in the machine-readable format" \
  test "$(head -n 1 "$copyright")" = \
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
check "the copyright file names the code's license" \
  grep -qx "License: Apache-2.0" "$copyright"
check "the copyright file points at Debian's copy of the license" \
  grep -qF "/usr/share/common-licenses/Apache-2.0" "$copyright"
for program in "$tmp"/root/usr/bin/*; do
  check "$(basename "$program") is stripped" stripped "$program"
  # Sanitizer builds keep the source file names of every check they
  # report on, so the path is in them by design.
  if [ -z "${VELDRA_SANITIZED:-}" ]; then
    check "$(basename "$program") holds no path of the source tree" \
      lacks_bytes "$src" "$program"
  fi
done
[ -n "${VELDRA_SANITIZED:-}" ] &&
  echo "skipped in a sanitizer build: the programs hold no path of the source tree"

version=$(cd "$tmp" && env -u VELDRA_DATA "$tmp/root/usr/bin/veldra" --version)
check "the unpacked veldra finds the unpacked data" \
  grep -qF "data: $tmp/root/usr/share/veldra (the program's own)" <<<"$version"
check_example_batch "$tmp/root/usr/bin/veldra" "$src" "$tmp/run"
check_no_data_fallback "$tmp/root/usr/bin/veldra" "$tmp/root/usr/share/veldra" "$tmp"

# The Python module comes on its own, for the interpreter it was built for.
if [ -n "$python_deb" ]; then
  depends=$(dpkg-deb -f "$python_deb" Depends)
  echo "python3-veldra depends: $depends"
  check "python3-veldra depends on veldra of its version" \
    grep -qF "veldra (= 1.0)" <<<"$depends"
  check "python3-veldra depends on the interpreter it was built for" \
    grep -qE "python3 \(>= 3\.[0-9]+\), python3 \(<< 3\.[0-9]+\)" <<<"$depends"
  contents=$(dpkg-deb -c "$python_deb")
  check "python3-veldra holds the module" \
    grep -qE " ./usr/lib/python3/dist-packages/veldra/_veldra.*\.so" <<<"$contents"
  check "python3-veldra holds its copyright file" \
    grep -qF " ./usr/share/doc/python3-veldra/copyright" <<<"$contents"
  dpkg-deb -x "$python_deb" "$tmp/root"
  out=$(cd "$tmp" && env -u VELDRA_DATA \
        PYTHONPATH="$tmp/root/usr/lib/python3/dist-packages" /usr/bin/python3 -c '
import veldra
print(" ".join(veldra.Segmenter().cut("今天天气很好。")))')
  check "the unpacked module segments with the unpacked data" \
    test "$out" = "今天 天气 很 好 。"
fi
finish
