#include <io.h>
#include <windows.h>

#include "platform/file_reading.h"

bool regular_file_rest(std::FILE*, std::uint64_t*, std::uint64_t*) {
  return false;  // the stream is read instead
}

std::size_t read_at(std::FILE*, char*, std::size_t, std::uint64_t) {
  return 0;
}

bool can_read_again(std::FILE* file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}
