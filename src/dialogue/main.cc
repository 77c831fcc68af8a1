// dcr: similarity of meteor orbits (D, D' and S criteria) in orbit tables.
#include <cstdio>

#include "dialogue/dialogue.h"
#include "platform/console_encoding.h"
#include "platform/file_system.h"
#include "platform/signals.h"

int main() {
  set_binary_console();
  ignore_write_signals();
  const ConsoleStreams console = open_console();
  const bool ended_normally = run_dialogue(console.in, console.out);
  close_console(console);
  return ended_normally ? 0 : 1;
}
