#!/usr/bin/env bash
# The Debian package: cpack -G DEB, its control data (dependencies), and
# the veldra inside it, unpacked with dpkg-deb -x into a temporary folder
# (nothing is installed on the system), run on the example corpus.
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
deb=$(ls "$tmp"/pkg/*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
info=$(dpkg-deb -I "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
echo "depends: $depends"
check "depends on the C library" grep -q "libc6" <<<"$depends"
check "depends on the C++ runtime" grep -q "libstdc++6" <<<"$depends"
if [ "$gui" = 1 ]; then
  check "depends on Qt 6 Widgets" grep -q "libqt6widgets6" <<<"$depends"
  check "depends on Qt 6 Gui" grep -q "libqt6gui6" <<<"$depends"
fi
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/veldra ./usr/share/veldra/coreDict.dct \
         ./usr/share/man/man1/veldra.1 \
         ./usr/share/bash-completion/completions/veldra; do
  check "package holds $f" grep -qF " $f" <<<"$contents"
done

dpkg-deb -x "$deb" "$tmp/root"
version=$(cd "$tmp" && env -u VELDRA_DATA "$tmp/root/usr/bin/veldra" --version)
check "the unpacked veldra finds the unpacked data" \
  grep -qF "data: $tmp/root/usr/share/veldra (installed" <<<"$version"
check_example_batch "$tmp/root/usr/bin/veldra" "$src" "$tmp/run"
finish
