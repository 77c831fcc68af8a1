// Signals that end the program, and how a run meets them; and the last
// resort of a program whose memory ran out.
//
// A write that fails must come back as an error that the run reports, not
// as a signal that kills the program without a word. A run that the user
// interrupts must remove its temporary outputs, leave the old outputs as
// they were and say so; between runs the signals act as they always do.
// Code outside platform/ meets this through OutputSet (output/output_set.h).
#ifndef DCR_PLATFORM_SIGNALS_H_
#define DCR_PLATFORM_SIGNALS_H_

#include <cstdio>
#include <string_view>

#include "platform/file_system.h"

// Ignores SIGPIPE and SIGXFSZ for the whole program: a console whose reader
// went away gives EPIPE, a file beyond the size limit EFBIG, and the code
// that wrote sees a failed write. Nothing to do on Windows.
void ignore_write_signals();

// After a write to `stream` (standard output) failed and the run's
// temporary files are gone: when the stream is a pipe whose reader has gone
// (`dcr annotate -o - x.txt | head -3`) and SIGPIPE was not ignored when the
// program began, ends the program by SIGPIPE without a word, as any tool in
// a pipeline whose reader stopped early ends. Returns otherwise, for the
// caller to report the failure: a full disk, a size limit, a reader gone
// while SIGPIPE was ignored from the start; on Windows, which has no such
// signal, always.
// REQUIRES: no run is armed.
void end_if_reader_gone(std::FILE* stream);

// What a run says when it is ended from outside: the bytes the console's
// descriptor gets, prepared beforehand because neither a signal handler nor
// a program without memory may build anything. They must live until
// release_interruption.
struct RunReports {
  std::string_view interrupted;  // a signal ended the run
  std::string_view no_memory;    // memory ran out (install_last_resort)
  std::FILE* console = nullptr;  // the stream the run's messages go through
  // The descriptor that the console stream's bytes end in (1 or 2; a stream
  // that translates the console's encoding has no descriptor of its own).
  int descriptor = 2;
};

// The steps of a run that an interruption must not leave half done:
//   arm_interruption(reports);       the run begins: a signal ends it
//   hold_interruption();             before a temporary file is created
//   interruption_removes(output);    once it is (as many as kMaxTemporaries)
//   resume_interruption();           a signal ends the run again
//   ... the run writes ...
//   hold_interruption();             before the outputs are closed
//   forget_temporaries();
//   close_output ... put in place or removed
//   release_interruption();
// While armed and not held, SIGINT, SIGTERM and SIGHUP (Windows: Ctrl-C,
// Ctrl-Break and closing the console) remove every temporary file named so
// far, write the interrupted report to the console's descriptor as it
// stands, and end the program as the signal would have: the action the
// signal had is restored and the signal raised again, so that the shell
// sees it (Windows: exit code 0xC000013A, as after Ctrl-C).
// Notes:
//   1) The report follows whole what the run wrote to the console stream,
//      and nothing follows the report: the stream's lock is taken first,
//      and kept. On POSIX only the thread that armed acts; a signal that
//      reaches another thread of the run is passed on to it.
//   2) A signal that comes while held waits: at resume_interruption it ends
//      the run as above; at release_interruption, the outputs being in
//      place, it takes the signal's own action.
//   3) A signal that was ignored when the run began (nohup) stays ignored.
inline constexpr int kMaxTemporaries = 8;

// REQUIRES: no run is armed.
void arm_interruption(const RunReports& reports);

// REQUIRES: armed.
void hold_interruption();

// REQUIRES: armed and held; output.file open until the next hold; fewer
// than kMaxTemporaries named before.
void interruption_removes(const StagedOutput& output);

// REQUIRES: armed and held.
void resume_interruption();

// Forgets the temporary files named so far: they are being put in place,
// and under their names may stand the old outputs, which neither a signal
// nor the last resort may remove.
// REQUIRES: armed and held.
void forget_temporaries();

// Restores what the signals did before arm_interruption and forgets the
// temporary files; a signal held since hold_interruption takes that action
// now.
void release_interruption();

// The program's last resort, for the rest of its life: when memory runs out
// where nothing can report it (an allocation that fails outside the paths
// that expect it), or anything else would end the program with
// std::terminate, the temporary files of an armed run are removed, the
// console's descriptor gets `no_memory` (the armed run's own report when
// one is armed), and the program exits with status 1. Never "terminate
// called", never an abort.
// REQUIRES: `no_memory` lives as long as the program.
void install_last_resort(std::string_view no_memory, int descriptor);

#endif  // DCR_PLATFORM_SIGNALS_H_
