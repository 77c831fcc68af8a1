// dcr: similarity of meteor orbits (D, D' and S criteria) in orbit tables.
#include <cstdio>

#include "dialogue/dialogue.h"
#include "platform/file_system.h"
#include "platform/signals.h"

int main() {
  set_binary_console();
  ignore_write_signals();
  const bool ended_normally = run_dialogue(stdin, stdout);
  std::fflush(stdout);
  return ended_normally ? 0 : 1;
}
