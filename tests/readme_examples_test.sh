#!/usr/bin/env bash
# The README's sessions as a user types them: every indented block of the
# README that starts with `$ COMMAND` is run, command by command, and what
# the commands write (standard output and error together, CR LF read as LF)
# must be the lines the block shows. A line `…` stands for any lines.
#
# Each session starts in a folder that stands for the top of a clone, where
# `make run` has made build-run/run, with the program under test as `dcr` on
# the PATH, as `make install` leaves it. `make run` in a session makes the
# run folder anew and starts the dialogue there; the answers it reads are
# the ones the block shows after its prompts (a terminal echoes them, a pipe
# does not).
# usage: tests/readme_examples_test.sh DCR_PROGRAM
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The messages as the README shows them: Japanese, in UTF-8.
if ! locale -a 2>/dev/null | grep -qx 'ja_JP\.utf8'; then
  echo "no ja_JP.UTF-8 locale here (bash .ci/run makes it): not run"
  exit 77
fi
export LC_ALL=ja_JP.UTF-8 DCR_CONSOLE=utf-8
unset DCR_THREADS
mkdir -p "$work/bin" "$work/clone"
ln -s "$(cd "$(dirname "$program")" && pwd)/$(basename "$program")" \
  "$work/bin/dcr"
export PATH=$work/bin:$PATH
# A make of its own, not a part of the make that runs the tests.
unset MAKEFLAGS MFLAGS MAKELEVEL
run_folder() {
  make -s -C "$source_dir" run-folder RUN_DIR="$work/clone/build-run/run"
}
run_folder

prompt='?:説明  :'
failures=0 sessions=0

# True when the lines of array `actual` are those of array `expected`,
# where `…` takes any lines up to the next line that matches; else prints
# the first expected line that the output does not show there.
matches() {
  local -n exp=$1 act=$2
  local i=0 j=0 wildcard=0
  while ((i < ${#exp[@]})); do
    if [ "${exp[i]}" = "…" ]; then
      wildcard=1
      i=$((i + 1))
      continue
    fi
    while ((j < ${#act[@]})) && [ "${act[j]}" != "${exp[i]}" ] &&
      ((wildcard)); do
      j=$((j + 1))
    done
    if ! { ((j < ${#act[@]})) && [ "${act[j]}" = "${exp[i]}" ]; }; then
      echo "  shown:   ${exp[i]}" >&2
      echo "  written: ${act[j]:-(nothing more)}" >&2
      return 1
    fi
    wildcard=0
    i=$((i + 1)) j=$((j + 1))
  done
  ((wildcard)) || ((j == ${#act[@]})) ||
    { echo "  written beyond what is shown: ${act[j]}" >&2; return 1; }
}

# Runs one command of a session in the current folder with the lines the
# README shows after it.
check_command() {
  local command=$1
  shift
  local shown=("$@") expected=() answers="" line joined=""
  # A prompt line shows the answer typed after it: the answer goes to the
  # program, and the prompt runs on into the next line.
  for line in "${shown[@]}"; do
    if [[ $line == *"$prompt"* ]]; then
      answers+="${line#*"$prompt"}"$'\n'
      joined+="${line%"$prompt"*}$prompt"
    else
      expected+=("$joined$line")
      joined=""
    fi
  done
  [ -z "$joined" ] || expected+=("$joined")
  local output
  case $command in
    "cd "*)
      eval "$command"
      output=""
      ;;
    "make run")
      run_folder
      output=$(cd build-run/run && printf '%s' "$answers" | dcr 2>&1) || true
      ;;
    *)
      output=$(printf '%s' "$answers" | bash -c "$command" 2>&1) || true
      ;;
  esac
  local actual=()
  [ -z "$output" ] || mapfile -t actual < <(printf '%s\n' "$output" | tr -d '\r')
  if ! matches expected actual 2>"$work/mismatch"; then
    echo "FAIL: \$ $command" >&2
    cat "$work/mismatch" >&2
    failures=$((failures + 1))
  fi
}

# Runs the session held in the arrays `commands` and `outputs` (the shown
# lines of each command, separated by newlines).
run_session() {
  sessions=$((sessions + 1))
  (
    cd "$work/clone"
    failures=0
    for k in "${!commands[@]}"; do
      local lines=()
      [ -z "${outputs[k]}" ] || mapfile -t lines <<<"${outputs[k]%$'\n'}"
      check_command "${commands[k]}" "${lines[@]}"
    done
    exit "$failures"
  ) || failures=$((failures + $?))
}

commands=() outputs=()
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line == '    $ '* ]]; then
    commands+=("${line#'    $ '}")
    outputs+=("")
  elif [[ $line == '    '* ]] && ((${#commands[@]})); then
    last=$((${#commands[@]} - 1))
    outputs[last]+="${line#'    '}"$'\n'
  elif ((${#commands[@]})); then
    run_session
    commands=() outputs=()
  fi
done <"$source_dir/README.md"
((${#commands[@]} == 0)) || run_session

if ((failures)); then
  echo "README: $failures command(s) of $sessions sessions do not show what the README shows" >&2
  exit 1
fi
echo "README: the commands of its $sessions sessions show what it shows"
