#!/usr/bin/env bash
# Checks the release archives that `make release` built:
#   - each holds exactly the program, the README (the manual page too on
#     Linux) and the example tables, the files as they are in the repository
#     (the zip's README.txt with CR LF line ends);
#   - dcr.exe needs no DLL but Windows' own, so it runs where it is unzipped;
#   - both programs, run from the unpacked archives on the examples, write
#     the same tables.
# usage: tests/release_contents_test.sh PACKAGES_DIR
set -euo pipefail

packages=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(dcr VERSION \([0-9.]*\).*/\1/p' \
  "$source_dir/CMakeLists.txt")
linux=dcr-$version-Linux
windows=dcr-$version-win64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Compares a list of names with what an archive holds (folders left out).
expect_contents() {
  local archive=$1 expected=$2
  local listing
  listing=$(cd "$work" && cmake -E tar tf "$packages/$archive" | grep -v '/$' \
    | LC_ALL=C sort)
  if ! diff -u <(LC_ALL=C sort <<<"$expected") <(echo "$listing") >&2; then
    fail "$archive does not hold the expected files (diff above)"
  fi
  (cd "$work" && cmake -E tar xf "$packages/$archive")
}

# The unpacked file is the repository's file, byte for byte.
expect_same() {
  local unpacked=$1 original=$2
  cmp -s "$work/$unpacked" "$source_dir/$original" ||
    fail "$unpacked differs from $original"
}

examples=$(git -C "$source_dir" ls-files examples)
[ -n "$examples" ] || fail "no example tables in the repository"

doc=share/doc/dcr
expect_contents "$linux.tar.gz" "$(
  echo "$linux/bin/dcr"
  echo "$linux/share/man/man1/dcr.1"
  echo "$linux/$doc/README.md"
  sed "s|^examples/|$linux/$doc/examples/|" <<<"$examples"
)"
expect_contents "$windows.zip" "$(
  echo "$windows/dcr.exe"
  echo "$windows/README.txt"
  sed "s|^|$windows/|" <<<"$examples"
)"

expect_same "$linux/share/man/man1/dcr.1" doc/dcr.1
expect_same "$linux/$doc/README.md" README.md
# The zip's README.txt is README.md with CR LF line ends, for Notepad.
cmp -s "$work/$windows/README.txt" <(sed 's/$/\r/' "$source_dir/README.md") ||
  fail "$windows/README.txt is not README.md with CR LF line ends"
for example in $examples; do
  expect_same "$linux/$doc/$example" "$example"
  expect_same "$windows/$example" "$example"
done

# The MinGW runtime DLLs (libstdc++-6.dll, libgcc_s_seh-1.dll,
# libwinpthread-1.dll) must be linked in, not imported.
imports=$(x86_64-w64-mingw32-objdump -p "$work/$windows/dcr.exe" |
  sed -n 's/^[[:space:]]*DLL Name: //p')
echo "dcr.exe imports: $(echo $imports)"
if grep -qi '^lib' <<<"$imports"; then
  fail "dcr.exe imports DLLs that Windows does not have: $(echo $imports)"
fi

# Each program from its archive, in a copy of its examples: two single-file
# runs, then the two-file run in the twofile folder.
run_examples() {
  local dir=$1
  shift
  (cd "$dir" && printf 'lyrids.txt\r\ngeminids.txt\r\n\r\n' | "$@" >console) &&
    (cd "$dir/twofile" && printf '1\r\n\r\n' | "$@" >console)
}
wine_prefix=${DCR_WINE_PREFIX:-$HOME/.cache/dcr/wine-prefix}
mkdir -p "$(dirname "$wine_prefix")"
cp -r "$work/$linux/$doc/examples" "$work/linux-run"
cp -r "$work/$windows/examples" "$work/windows-run"
run_examples "$work/linux-run" "$work/$linux/bin/dcr" ||
  fail "the Linux program of the archive did not end normally"
run_examples "$work/windows-run" env LC_ALL=ja_JP.UTF-8 \
  WINEPREFIX="$wine_prefix" \
  WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine \
  "$work/$windows/dcr.exe" ||
  fail "dcr.exe of the archive did not end normally under wine"
for output in lyrids.DCR geminids.DCR twofile/KIDO-DCR.out; do
  [ -s "$work/linux-run/$output" ] || fail "no $output from the Linux program"
  cmp -s "$work/linux-run/$output" "$work/windows-run/$output" ||
    fail "$output differs between the Linux program and dcr.exe"
done

if [ "$failures" -ne 0 ]; then
  echo "release archives: $failures check(s) failed" >&2
  exit 1
fi
echo "release archives: $linux.tar.gz and $windows.zip are complete"
