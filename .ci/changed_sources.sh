#!/usr/bin/env bash
# The sources that clang-tidy looks at in `make test`: those a change
# touches. The change is what differs from TIDY_BASE (by default the commit
# where this branch left main; on main itself, its last commit), committed or
# not, new files included. A touched header brings every source that
# includes it, directly or through other headers.
# Prints one line per source, "main PATH" (the main build's) or "fuzz PATH"
# (the fuzz build's), absolute; or the single line "all" when the change
# touches the checks themselves (.clang-tidy) or the build (CMakeLists.txt,
# cmake/), or when there is no base to compare with.
# usage: .ci/changed_sources.sh   (in the repository)
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"

base=${TIDY_BASE:-}
if [ -z "$base" ]; then
  for ref in main origin/main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      base=$(git merge-base HEAD "$ref")
      break
    fi
  done
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base=$(git rev-parse -q --verify 'HEAD~1^{commit}' || true)
  fi
fi
if [ -z "$base" ]; then
  echo all
  exit 0
fi

changed=$( {
  git diff --name-only --diff-filter=d "$base" --
  git ls-files --others --exclude-standard
} | sort -u)
if grep -qE '^(\.clang-tidy|CMakeLists\.txt|cmake/|.*/CMakeLists\.txt)' \
  <<<"$changed"; then
  echo all
  exit 0
fi

sources=$(grep -E '^(src|tests|bench|fuzz)/.*\.cc$' <<<"$changed" || true)
headers=$(grep -E '^(include|src|tests|bench|fuzz)/.*\.h$' <<<"$changed" || true)
seen=""
while [ -n "$headers" ]; do
  next=""
  for header in $headers; do
    case " $seen " in *" $header "*) continue ;; esac
    seen+=" $header"
    # Included by its path below include/, src/ or tests/, or from its own
    # folder by its name alone: matching the name alone takes in a few
    # sources too many (two folders' messages.h), never one too few.
    name=$(basename "$header")
    users=$(git grep -l -E "#include \"([^\"]*/)?${name//./\\.}\"" -- \
      src tests bench fuzz include || true)
    sources+=$'\n'$(grep -E '\.cc$' <<<"$users" || true)
    next+=" $(grep -E '\.h$' <<<"$users" | tr '\n' ' ' || true)"
  done
  headers=$next
done

top=$(pwd)
# (a change of no source, the README alone, lists none)
{ grep -E '\.cc$' <<<"$sources" || true; } | sort -u | while read -r source; do
  [ -f "$source" ] || continue
  case $source in
    fuzz/*) echo "fuzz $top/$source" ;;
    *) echo "main $top/$source" ;;
  esac
done
