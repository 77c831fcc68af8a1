// Windows: no SIGPIPE or SIGXFSZ to ignore; the console control handler
// stands for the signal handlers. The system calls it on a thread of its
// own, so it runs beside the run, not on top of it.
#include <io.h>
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <exception>

#include "platform/signals.h"

namespace {

// The exit code of a program that Ctrl-C or Ctrl-Break ended: the one the
// system's own handler gives.
constexpr UINT kControlCExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Where the armed run stands (as on POSIX).
enum RunStage : int { kIdle, kRunning, kHeld, kInterrupted };

// The stage changes under this lock, in the handler and in the run; it is
// never held across anything that waits.
SRWLOCK stage_lock = SRWLOCK_INIT;
RunStage stage = kIdle;
bool held = false;
// The open temporary files and their handles.
std::FILE* temporaries[kMaxTemporaries];
HANDLE temporary_handles[kMaxTemporaries];
int temporary_count = 0;
// Set before the handler is installed, read-only while it is.
RunReports armed;
HANDLE console_handle = INVALID_HANDLE_VALUE;
using StreamLock = void(__cdecl*)(std::FILE*);
StreamLock lock_stream = nullptr;
// The last resort's report when no run is armed.
std::string_view resort_report;
HANDLE resort_handle = INVALID_HANDLE_VALUE;

// The lock that the C library's own fwrite and fflush take. MinGW-w64's
// _lock_file is a stand-in of its own for msvcrt.dll, which does not take
// that lock under wine; the one msvcrt.dll exports does.
StreamLock stream_lock_function() {
  const HMODULE library = GetModuleHandleA("msvcrt.dll");
  const FARPROC exported =
      library != nullptr ? GetProcAddress(library, "_lock_file") : nullptr;
  return exported != nullptr
             ? reinterpret_cast<StreamLock>(reinterpret_cast<void*>(exported))
             : _lock_file;
}

// Each temporary file goes with the close of its only handle, marked for
// deletion through it (it was opened with DELETE access): at once, not when
// the system gets round to closing the handles of the ended program. Its
// stream's lock is taken first and kept: a thread of the run that is
// writing to it finishes its write, and none writes after.
void remove_temporaries() {
  for (int k = 0; k < temporary_count; ++k) {
    lock_stream(temporaries[k]);
    FILE_DISPOSITION_INFO disposition = {TRUE};
    SetFileInformationByHandle(temporary_handles[k], FileDispositionInfo,
                               &disposition, sizeof disposition);
    CloseHandle(temporary_handles[k]);
  }
}

void write_all(HANDLE handle, std::string_view report) {
  const char* bytes = report.data();
  std::size_t size = report.size();
  DWORD written = 0;
  while (size > 0 &&
         WriteFile(handle, bytes, DWORD(size), &written, nullptr) != 0 &&
         written > 0) {
    bytes += written;
    size -= written;
  }
}

// Removes the temporary files, reports and ends the program. The console's
// stream lock is taken as the temporary files' are; the console comes
// last, so that the files are gone while a full console holds up the run.
// The run thread itself, when it comes here, holds no lock.
[[noreturn]] void end_run() {
  remove_temporaries();
  lock_stream(armed.console);
  write_all(console_handle, armed.interrupted);
  TerminateProcess(GetCurrentProcess(), kControlCExit);
  for (;;) Sleep(INFINITE);
}

BOOL WINAPI on_control(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT &&
      event != CTRL_CLOSE_EVENT)
    return FALSE;  // logoff, shutdown: the system's own handling
  AcquireSRWLockExclusive(&stage_lock);
  const RunStage now = stage;
  if (now == kRunning) stage = kInterrupted;
  if (now == kHeld) held = true;
  ReleaseSRWLockExclusive(&stage_lock);
  if (now == kRunning) end_run();
  // Held, or another event is already ending the program.
  return TRUE;
}

// std::terminate's handler (signals.h, install_last_resort).
[[noreturn]] void on_terminate() {
  AcquireSRWLockExclusive(&stage_lock);
  const bool run = stage != kIdle;
  if (run) {
    remove_temporaries();
    temporary_count = 0;
  }
  ReleaseSRWLockExclusive(&stage_lock);
  write_all(run ? console_handle : resort_handle,
            run ? armed.no_memory : resort_report);
  TerminateProcess(GetCurrentProcess(), 1);
  for (;;) Sleep(INFINITE);
}

}  // namespace

void ignore_write_signals() {}

void end_if_reader_gone(std::FILE*) {}

void arm_interruption(const RunReports& reports) {
  armed = reports;
  console_handle =
      reinterpret_cast<HANDLE>(_get_osfhandle(reports.descriptor));
  lock_stream = stream_lock_function();
  temporary_count = 0;
  held = false;
  stage = kRunning;
  SetConsoleCtrlHandler(on_control, TRUE);
}

void hold_interruption() {
  AcquireSRWLockExclusive(&stage_lock);
  const bool interrupted = stage == kInterrupted;
  if (!interrupted) stage = kHeld;
  ReleaseSRWLockExclusive(&stage_lock);
  // The handler is ending the program.
  if (interrupted) Sleep(INFINITE);
}

void interruption_removes(const StagedOutput& output) {
  AcquireSRWLockExclusive(&stage_lock);
  temporaries[temporary_count] = output.file;
  temporary_handles[temporary_count] =
      reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(output.file)));
  ++temporary_count;
  ReleaseSRWLockExclusive(&stage_lock);
}

void resume_interruption() {
  AcquireSRWLockExclusive(&stage_lock);
  const bool interrupted = held;
  held = false;
  stage = interrupted ? kInterrupted : kRunning;
  ReleaseSRWLockExclusive(&stage_lock);
  if (interrupted) end_run();
}

void forget_temporaries() {
  AcquireSRWLockExclusive(&stage_lock);
  temporary_count = 0;
  ReleaseSRWLockExclusive(&stage_lock);
}

void release_interruption() {
  SetConsoleCtrlHandler(on_control, FALSE);
  AcquireSRWLockExclusive(&stage_lock);
  const bool interrupted = held;
  stage = kIdle;
  held = false;
  temporary_count = 0;
  ReleaseSRWLockExclusive(&stage_lock);
  // What Ctrl-C does between runs: the system's own handler ends the
  // program so.
  if (interrupted) ExitProcess(kControlCExit);
}

void install_last_resort(std::string_view no_memory, int descriptor) {
  resort_report = no_memory;
  resort_handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (lock_stream == nullptr) lock_stream = stream_lock_function();
  std::set_terminate(on_terminate);
}
