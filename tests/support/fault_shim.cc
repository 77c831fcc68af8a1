// Faults that the tests cannot stage otherwise, for the Linux program
// started with LD_PRELOAD naming this library (tests/program_runs.h):
//   DCR_FAULT_REFUSE_RENAME=SUFFIX  every rename whose new name ends in
//       SUFFIX fails with EPERM, as in a sticky folder that holds another
//       user's file (which root, who runs the tests in CI, may replace)
//   DCR_FAULT_STALL_OPEN=SUFFIX:N   the Nth open of a name ending in SUFFIX
//       waits for ever (until a signal ends the program), so that a test
//       catches a run in its middle without racing it; the file named by
//       DCR_FAULT_STALL_MARK is created then, to tell the test
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

template <class Function>
Function next(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

bool ends_with(const char* name, const char* suffix) {
  const std::size_t n = std::strlen(name), s = std::strlen(suffix);
  return s > 0 && n >= s && std::strcmp(name + n - s, suffix) == 0;
}

bool refused(const char* new_name) {
  const char* suffix = std::getenv("DCR_FAULT_REFUSE_RENAME");
  return suffix != nullptr && ends_with(new_name, suffix);
}

std::atomic<int> opens{0};

void stall_if_asked(const char* name) {
  const char* setting = std::getenv("DCR_FAULT_STALL_OPEN");
  if (setting == nullptr) return;
  const char* colon = std::strrchr(setting, ':');
  if (colon == nullptr) return;
  const std::size_t n = std::strlen(name), s = std::size_t(colon - setting);
  if (n < s || std::strncmp(name + n - s, setting, s) != 0) return;
  if (opens.fetch_add(1) + 1 != std::atoi(colon + 1)) return;
  if (const char* mark = std::getenv("DCR_FAULT_STALL_MARK")) {
    using Open = int (*)(const char*, int, ...);
    const int fd = next<Open>("open")(mark, O_WRONLY | O_CREAT, 0600);
    if (fd >= 0) close(fd);
  }
  for (;;) pause();
}

}  // namespace

extern "C" {

int renameat2(int old_dir, const char* old_name, int new_dir,
              const char* new_name, unsigned flags) {
  if (refused(new_name)) {
    errno = EPERM;
    return -1;
  }
  using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
  return next<Renameat2>("renameat2")(old_dir, old_name, new_dir, new_name,
                                      flags);
}

int rename(const char* old_name, const char* new_name) {
  if (refused(new_name)) {
    errno = EPERM;
    return -1;
  }
  using Rename = int (*)(const char*, const char*);
  return next<Rename>("rename")(old_name, new_name);
}

int open(const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  stall_if_asked(name);
  using Open = int (*)(const char*, int, ...);
  return next<Open>("open")(name, flags, mode);
}

}  // extern "C"
