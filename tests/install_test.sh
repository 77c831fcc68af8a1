#!/usr/bin/env bash
# `make install` as a packager and as a user run it: with PREFIX and DESTDIR
# it puts the program, its manual page, the README and the examples under
# DESTDIR/PREFIX and nowhere else, and what it installed works from there:
# `man -l` formats the manual page, `dcr --version` answers, and the
# installed program annotates the installed example table.
# usage: tests/install_test.sh RELEASE_BUILD_DIR   (built by `make program`)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
version=$(sed -n 's/^project(dcr VERSION \([0-9.]*\).*/\1/p' \
  "$source_dir/CMakeLists.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A make of its own, not a part of the make that runs the tests.
unset MAKEFLAGS MFLAGS MAKELEVEL
prefix=/opt/dcr-test
make -s -C "$source_dir" install RELEASE_BUILD_DIR="$build" \
  PREFIX="$prefix" DESTDIR="$work/stage" >"$work/log" 2>&1 ||
  fail "make install failed: $(tail -n 5 "$work/log")"

# Everything under DESTDIR/PREFIX, exactly these files.
root=$work/stage$prefix
[ -d "$root" ] || fail "nothing under DESTDIR/PREFIX: $(cd "$work/stage" && find . | head)"
outside=$(cd "$work/stage" && find . -type f ! -path ".$prefix/*")
[ -z "$outside" ] || fail "make install wrote outside PREFIX: $outside"
examples=$(git -C "$source_dir" ls-files examples |
  sed 's|^|share/doc/dcr/|')
expected=$(printf '%s\n' bin/dcr share/man/man1/dcr.1 share/doc/dcr/README.md \
  "$examples" | LC_ALL=C sort)
installed=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
diff -u <(echo "$expected") <(echo "$installed") >&2 ||
  fail "the installed files differ from the expected ones (diff above)"
[ -x "$root/bin/dcr" ] || fail "bin/dcr is not executable"

# The manual page as man shows it.
if command -v man >/dev/null; then
  page=$(MANWIDTH=80 man -l "$root/share/man/man1/dcr.1" 2>"$work/man.err" |
    col -b)
  [ ! -s "$work/man.err" ] || fail "man -l complained: $(head -n 3 "$work/man.err")"
  for heading in NAME SYNOPSIS DESCRIPTION ENVIRONMENT EXAMPLES; do
    grep -q "^$heading" <<<"$page" || fail "no $heading in man -l's page"
  done
  grep -q "dcr annotate" <<<"$page" || fail "man -l shows no synopsis"
elif [ "${CI:-}" = true ]; then
  fail "no man here (bash .ci/run installs man-db)"
else
  echo "note: no man here, the manual page was not formatted" >&2
fi

[ "$("$root/bin/dcr" --version)" = "dcr $version" ] ||
  fail "the installed dcr --version says: $("$root/bin/dcr" --version)"
cp "$root/share/doc/dcr/examples/lyrids.txt" "$work/lyrids.txt"
(cd "$work" && PATH=$root/bin:$PATH dcr annotate lyrids.txt 2>/dev/null) ||
  fail "the installed dcr did not annotate the example table"
[ -s "$work/lyrids.DCR" ] || fail "no lyrids.DCR from the installed dcr"
echo "make install: program, manual page, README and examples under DESTDIR/PREFIX"
