#include <io.h>
#include <windows.h>

#include "platform/file_writing.h"

std::size_t write_pieces(std::FILE* file, const BytePiece* pieces, int count) {
  const int fd = _fileno(file);
  const HANDLE handle =
      fd < 0 ? INVALID_HANDLE_VALUE
             : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  std::size_t written = 0;
  // A disk file takes the bytes straight; anything else (the console, a
  // pipe) through the stream, which knows its own ways.
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
    for (int k = 0; k < count; ++k) {
      const std::size_t n =
          std::fwrite(pieces[k].bytes, 1, pieces[k].size, file);
      written += n;
      if (n != pieces[k].size) break;
    }
    return written;
  }
  if (std::fflush(file) != 0) return 0;
  for (int k = 0; k < count; ++k) {
    const char* bytes = pieces[k].bytes;
    std::size_t left = pieces[k].size;
    while (left > 0) {
      const DWORD chunk = left < 0x40000000 ? DWORD(left) : DWORD(0x40000000);
      DWORD done = 0;
      if (!WriteFile(handle, bytes, chunk, &done, nullptr) || done == 0)
        return written;
      written += done;
      bytes += done;
      left -= done;
    }
  }
  return written;
}
