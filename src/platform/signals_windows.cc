// Windows: no SIGPIPE or SIGXFSZ to ignore; the console control handler
// stands for the signal handlers. The system calls it on a thread of its
// own, so it runs beside the run, not on top of it.
#include <io.h>
#include <windows.h>

#include <cstddef>
#include <cstdio>

#include "platform/signals.h"

namespace {

// The exit code of a program that Ctrl-C or Ctrl-Break ended: the one the
// system's own handler gives.
constexpr UINT kControlCExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Where the armed run stands (as on POSIX).
enum RunStage : int { kIdle, kPreparing, kRunning, kClosing, kInterrupted };

// The stage changes under this lock, in the handler and in the run; it is
// never held across anything that waits.
SRWLOCK stage_lock = SRWLOCK_INIT;
RunStage stage = kIdle;
bool held = false;
std::FILE* temporary = nullptr;  // the open temporary file
HANDLE temporary_handle = INVALID_HANDLE_VALUE;
// Set before the handler is installed, read-only while it is.
const char* report_bytes = nullptr;
std::size_t report_size = 0;
std::FILE* console = nullptr;
HANDLE console_handle = INVALID_HANDLE_VALUE;
using StreamLock = void(__cdecl*)(std::FILE*);
StreamLock lock_stream = nullptr;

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

// Removes the temporary file, reports and ends the program.
// Each stream's lock is taken first and kept: a thread of the run that is
// writing to it finishes its write, and none writes after. The temporary
// file goes with the close of its only handle, marked for deletion through
// it (it was opened with DELETE access): at once, not when the system gets
// round to closing the handles of the ended program. The console comes
// last, so that the file is gone while a full console holds up the run.
// The run thread itself, when it comes here, holds neither lock.
[[noreturn]] void end_run() {
  if (temporary != nullptr) {
    lock_stream(temporary);
    FILE_DISPOSITION_INFO disposition = {TRUE};
    SetFileInformationByHandle(temporary_handle, FileDispositionInfo,
                               &disposition, sizeof disposition);
    CloseHandle(temporary_handle);
  }
  lock_stream(console);
  const char* bytes = report_bytes;
  std::size_t size = report_size;
  DWORD written = 0;
  while (size > 0 &&
         WriteFile(console_handle, bytes, DWORD(size), &written, nullptr) !=
             0 &&
         written > 0) {
    bytes += written;
    size -= written;
  }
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
  if (now == kPreparing || now == kClosing) held = true;
  ReleaseSRWLockExclusive(&stage_lock);
  if (now == kRunning) end_run();
  // Held, or another event is already ending the program.
  return TRUE;
}

}  // namespace

void ignore_write_signals() {}

void arm_interruption(std::string_view report, std::FILE* console_stream,
                      int descriptor) {
  report_bytes = report.data();
  report_size = report.size();
  console = console_stream;
  console_handle =
      reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  lock_stream = stream_lock_function();
  temporary = nullptr;
  held = false;
  stage = kPreparing;
  SetConsoleCtrlHandler(on_control, TRUE);
}

void interruption_removes(const StagedOutput& output) {
  AcquireSRWLockExclusive(&stage_lock);
  temporary = output.file;
  temporary_handle =
      reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(output.file)));
  const bool interrupted = held;
  stage = interrupted ? kInterrupted : kRunning;
  ReleaseSRWLockExclusive(&stage_lock);
  if (interrupted) end_run();
}

void hold_interruption() {
  AcquireSRWLockExclusive(&stage_lock);
  const bool interrupted = stage == kInterrupted;
  if (!interrupted) stage = kClosing;
  ReleaseSRWLockExclusive(&stage_lock);
  // The handler is ending the program.
  if (interrupted) Sleep(INFINITE);
}

void release_interruption() {
  SetConsoleCtrlHandler(on_control, FALSE);
  AcquireSRWLockExclusive(&stage_lock);
  const bool interrupted = held;
  stage = kIdle;
  held = false;
  temporary = nullptr;
  ReleaseSRWLockExclusive(&stage_lock);
  // What Ctrl-C does between runs: the system's own handler ends the
  // program so.
  if (interrupted) ExitProcess(kControlCExit);
}
