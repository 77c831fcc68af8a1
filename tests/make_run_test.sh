#!/usr/bin/env bash
# `make run` as on a fresh clone on a machine without GoogleTest or Google
# Benchmark: it must configure without looking for either, build the tool
# alone, and start the dialogue in a folder made anew where `lyrids.txt`,
# `geminids.txt`, `1` and `?` all work, writing nothing into the sources.
# The build folder is a new one in a temporary folder.
# usage: tests/make_run_test.sh
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

examples_before=$(ls -R "$source_dir/examples")
# An output of an earlier make run, which the new one removes.
mkdir -p "$build/run"
echo old >"$build/run/old.DCR"
# A make of its own, not a part of the make that runs the tests.
unset MAKEFLAGS MFLAGS MAKELEVEL
# Each answer ends the program with an error report (exit status 1) when
# its files are not there; the last, empty one ends it normally.
printf 'lyrids.txt\ngeminids.txt\n1\n?\n\n\n\n\n' |
  make -s -C "$source_dir" run RUN_BUILD_DIR="$build" JOBS=2 \
    >"$build/log" 2>&1 ||
  fail "make run did not end normally: $(tail -n 5 "$build/log")"

# find_package leaves its <Package>_DIR in the cache, found or not.
if grep -q -E '^(GTest|benchmark)_DIR' "$build/CMakeCache.txt"; then
  fail "make run looked for GoogleTest or Google Benchmark"
fi
[ ! -e "$build/dcr_tests" ] || fail "make run built the tests"
for output in lyrids.DCR geminids.DCR KIDO-DCR.out; do
  [ -s "$build/run/$output" ] || fail "no $output in the run folder"
done
[ ! -e "$build/run/old.DCR" ] || fail "make run kept an old output in its run folder"
[ -f "$build/run/catalogues/streamfulldata.csv" ] ||
  fail "make run copied no catalogues into its run folder"
[ "$(ls -R "$source_dir/examples")" = "$examples_before" ] ||
  fail "make run wrote into examples/"
echo "make run: the tool alone, and the dialogue answers in its run folder"
