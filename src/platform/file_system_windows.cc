// Windows: names go to the narrow "A" functions as the bytes the user typed,
// and the system reads them in its ANSI code page: 932 on a Japanese
// Windows, the code page its console types the names in too.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/file_system.h"

namespace {

// Wraps an open handle in a stream, or closes it when that fails.
std::FILE* stream_for(HANDLE handle, int open_flags, const char* mode) {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // A device (CON, NUL, COM1 ...) answers to any name with any extension;
  // it is no table and no place for one.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), open_flags);
  if (fd == -1) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, mode);
  if (file == nullptr) _close(fd);
  return file;
}

}  // namespace

std::FILE* open_for_reading(const char* name) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open. The share
  // modes are those of fopen: others may read and write, but the file cannot
  // be deleted while the run reads it.
  const HANDLE handle =
      CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return stream_for(handle, _O_RDONLY | _O_BINARY, "rb");
}

std::FILE* create_for_writing(const char* name) {
  // CREATE_NEW: never truncate a file that appeared since the old output was
  // deleted; it might be the input under another name.
  const HANDLE handle =
      CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  return stream_for(handle, _O_WRONLY | _O_BINARY, "wb");
}

bool file_exists(const char* name) {
  // The attributes of a link are its own, so a dangling link exists too.
  return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

bool delete_file(const char* name) {
  const DWORD attributes = GetFileAttributesA(name);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  // A read-only file, or one another program holds open, stays; the
  // dialogue reports that it cannot be deleted.
  return DeleteFileA(name) != 0;
}

bool same_file(const char* a, const char* b) {
  // Volume serial number and file index identify a file on Windows; no
  // access right is needed to read them.
  auto identify = [](const char* name, BY_HANDLE_FILE_INFORMATION* info) {
    const HANDLE handle = CreateFileA(
        name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, info) != 0;
    CloseHandle(handle);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION info_a, info_b;
  return identify(a, &info_a) && identify(b, &info_b) &&
         info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
         info_a.nFileIndexHigh == info_b.nFileIndexHigh &&
         info_a.nFileIndexLow == info_b.nFileIndexLow;
}

void set_binary_console() {
  // In text mode the C library would turn CR LF into LF on input, LF into
  // CR LF on output and stop reading at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  // The messages on standard error end with CR LF of their own too.
  _setmode(_fileno(stderr), _O_BINARY);
}
