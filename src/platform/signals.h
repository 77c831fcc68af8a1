// Signals that end the program, and how a run meets them.
//
// A write that fails must come back as an error that the run reports, not
// as a signal that kills the program without a word. A run that the user
// interrupts must remove its temporary output, leave the old output as it
// was and say so; between runs the signals act as they always do.
#ifndef DCR_PLATFORM_SIGNALS_H_
#define DCR_PLATFORM_SIGNALS_H_

#include <cstdio>
#include <string_view>

#include "platform/file_system.h"

// Ignores SIGPIPE and SIGXFSZ for the whole program: a console whose reader
// went away gives EPIPE, a file beyond the size limit EFBIG, and the code
// that wrote sees a failed write. Nothing to do on Windows.
void ignore_write_signals();

// The four steps of a run that an interruption must not leave half done:
//   arm_interruption(report, console, fd); before the output is created
//   interruption_removes(output);        once it is
//   ... the run ...
//   hold_interruption();                 before the output is closed
//   close_output(output); commit_output(output);
//   release_interruption();
// While armed, SIGINT, SIGTERM and SIGHUP (Windows: Ctrl-C, Ctrl-Break and
// closing the console) remove the temporary file, write `report` to the
// console's descriptor as it stands, and end the program as the signal
// would have: the action the signal had is restored and the signal raised
// again, so that the shell sees it (Windows: exit code 0xC000013A, as
// after Ctrl-C).
// Notes:
//   1) The report follows whole what the run wrote to the console stream,
//      and nothing follows the report: the stream's lock is taken first,
//      and kept. On POSIX only the thread that armed acts; a signal that
//      reaches another thread of the run is passed on to it.
//   2) A signal that comes before the temporary file exists, or while it is
//      being closed and put in place, waits: in the first case it ends the
//      program as above once the file is named; in the second it takes the
//      signal's own action at release_interruption, the output being in place.
//   3) A signal that was ignored when the run began (nohup) stays ignored.
//   4) The report and the output must live until release_interruption: the
//      handler builds nothing, it only removes, writes and raises.

// `descriptor` is where the console stream's bytes end up (a stream that
// translates the console's encoding has no descriptor of its own); the
// report holds the bytes that descriptor is to get.
// REQUIRES: no run is armed.
void arm_interruption(std::string_view report, std::FILE* console,
                      int descriptor);

// REQUIRES: armed; output.file open until hold_interruption.
void interruption_removes(const StagedOutput& output);

// REQUIRES: armed.
void hold_interruption();

// Restores what the signals did before arm_interruption; a signal held
// since hold_interruption (or since arming, when no output was created)
// takes that action now.
void release_interruption();

#endif  // DCR_PLATFORM_SIGNALS_H_
