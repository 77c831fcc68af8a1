#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/file_reading.h"

namespace {

// The handle of a stream's file on disk, or INVALID_HANDLE_VALUE.
HANDLE disk_file(std::FILE* file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
    return INVALID_HANDLE_VALUE;
  return handle;
}

}  // namespace

bool regular_file_rest(std::FILE* file, std::uint64_t* offset,
                       std::uint64_t* size) {
  const HANDLE handle = disk_file(file);
  LARGE_INTEGER length;
  const long long here = _ftelli64(file);
  if (handle == INVALID_HANDLE_VALUE || here < 0 ||
      GetFileSizeEx(handle, &length) == 0)
    return false;
  *offset = std::uint64_t(here);
  *size = length.QuadPart > here ? std::uint64_t(length.QuadPart - here) : 0;
  return true;
}

std::size_t read_at(std::FILE* file, char* bytes, std::size_t n,
                     std::uint64_t offset) {
  // ReadFile with an offset on a handle opened for synchronous reads is a
  // positioned read; the system takes those of several threads in turn.
  // It moves the handle's file pointer, which the stream does not use
  // again: a file read by positions is read only so.
  const HANDLE handle = disk_file(file);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  std::size_t got = 0;
  while (got < n) {
    const std::uint64_t at = offset + got;
    OVERLAPPED position = {};
    position.Offset = DWORD(at);
    position.OffsetHigh = DWORD(at >> 32);
    const DWORD want = DWORD(std::min<std::size_t>(n - got, DWORD(1) << 30));
    DWORD read = 0;
    if (ReadFile(handle, bytes + got, want, &read, &position) == 0 || read == 0)
      break;  // the end, or an error, which counts as the end
    got += read;
  }
  return got;
}

bool seek_to(std::FILE* file, std::uint64_t offset) {
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
}
