#!/usr/bin/env bash
# .ci/changed_sources.sh on a small repository of its own: a change of the
# README alone lists no source (and is no failure), a header brings the
# sources that include it, a build file brings all.
# usage: tests/changed_sources_test.sh   (from the repository's root)
set -euo pipefail
script=$(pwd)/.ci/changed_sources.sh
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
cd "$repo"
git init -q -b main .
git config user.email test@example.invalid
git config user.name test
mkdir src
printf '#include "src/b.h"\n' > src/a.cc
printf '// b\n' > src/b.h
printf 'int c;\n' > src/c.cc
printf 'readme\n' > README.md
git add . && git commit -qm one

fail() { echo "changed_sources_test: $1" >&2; exit 1; }
expect() {  # expect WHAT EXPECTED: commits what is staged, runs the script
  git commit -qam "$1"
  local got
  got=$(bash "$script") || fail "$1: the script failed"
  [ "$got" = "$2" ] || fail "$1: listed '$got', not '$2'"
}
printf 'more\n' >> README.md
expect "the README alone" ""
printf '// more\n' >> src/b.h
expect "a header" "main $repo/src/a.cc"
printf 'int d;\n' >> src/c.cc
expect "a source" "main $repo/src/c.cc"
printf 'project(x)\n' > CMakeLists.txt && git add CMakeLists.txt
expect "a build file" "all"
echo "changed_sources: the sources of each kind of change"
