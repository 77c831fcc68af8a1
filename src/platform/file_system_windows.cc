// Windows: names go to the narrow "A" functions as the bytes the user typed,
// and the system reads them in its ANSI code page: 932 on a Japanese
// Windows, the code page its console types the names in too.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/file_system.h"
#include "platform/temporary_name.h"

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

// MoveFileEx, tried again for about a second while another process holds
// the file open without leave to move it: a virus scanner or an indexer
// opening a file just written, or a process that has just ended and whose
// handles the system has not yet closed.
bool move_file(const char* from, const char* to, DWORD flags) {
  for (DWORD wait = 1;; wait *= 2) {
    if (MoveFileExA(from, to, flags) != 0) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
        wait > 512) {
      SetLastError(error);
      return false;
    }
    Sleep(wait);
  }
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

bool names_a_stream(const char* name) {
  // Opened without access rights, as same_file does: enough to ask the type
  // (a named pipe, CON, NUL).
  const HANDLE handle =
      CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

bool output_replaceable(const char* name) {
  // MoveFileEx replaces neither a directory nor a read-only file.
  const DWORD attributes = GetFileAttributesA(name);
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) ==
             0;
}

bool begin_output(const char* name, StagedOutput* output) {
  output->name = name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = temporary_name(output->name);
    // CREATE_NEW: never a file that is there already. DELETE access lets an
    // interruption remove the file through this handle, while it is open
    // (platform/signals.h).
    const HANDLE handle = CreateFileA(
        temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE &&
        (GetLastError() == ERROR_FILE_EXISTS ||
         GetLastError() == ERROR_ALREADY_EXISTS))
      continue;
    output->file = stream_for(handle, _O_WRONLY | _O_BINARY, "wb");
    if (output->file == nullptr) {
      DeleteFileA(temporary.c_str());  // when it was made at all
      return false;
    }
    output->temporary_name = std::move(temporary);
    return true;
  }
  return false;
}

bool put_in_place(StagedOutput& output, ReplacedOutput* replaced) {
  // Windows exchanges no names: the old output moves aside under a
  // temporary name of its own, then the new one takes its name.
  *replaced = {};
  // A directory that took the name meanwhile would move aside too.
  const DWORD attributes = GetFileAttributesA(output.name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  std::string kept = temporary_name(output.name);
  const bool had_old = move_file(output.name.c_str(), kept.c_str(), 0);
  if (!had_old && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  if (move_file(output.temporary_name.c_str(), output.name.c_str(), 0)) {
    *replaced = {had_old, std::move(kept)};
    return true;
  }
  if (had_old) move_file(kept.c_str(), output.name.c_str(), 0);
  return false;
}

void take_back(const StagedOutput& output, const ReplacedOutput& replaced) {
  if (replaced.had_old)
    move_file(replaced.kept_name.c_str(), output.name.c_str(),
              MOVEFILE_REPLACE_EXISTING);
  else
    DeleteFileA(output.name.c_str());
}

void drop_replaced(const ReplacedOutput& replaced) {
  if (replaced.had_old) DeleteFileA(replaced.kept_name.c_str());
}

void abandon_output(StagedOutput& output) {
  DeleteFileA(output.temporary_name.c_str());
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

std::size_t folder_part_length(std::string_view path) {
  std::size_t length = 0;
  for (std::size_t k = 0; k < path.size(); ++k) {
    const char byte = path[k];
    if (IsDBCSLeadByte(static_cast<BYTE>(byte))) {
      ++k;  // its second byte, whatever it is
    } else if (byte == '\\' || byte == '/' || (byte == ':' && k == 1)) {
      length = k + 1;
    }
  }
  return length;
}

void set_binary_console() {
  // In text mode the C library would turn CR LF into LF on input, LF into
  // CR LF on output and stop reading at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  // The messages on standard error end with CR LF of their own too.
  _setmode(_fileno(stderr), _O_BINARY);
}

std::size_t character_start(std::string_view name, std::size_t limit) {
  std::size_t start = 0;
  for (std::size_t k = 0; k <= limit;) {
    start = k;
    if (k == limit) break;
    k += IsDBCSLeadByte(static_cast<BYTE>(name[k])) ? 2 : 1;
  }
  return start;
}
