#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2

#include "platform/file_system.h"
#include "platform/temporary_name.h"

std::FILE* open_for_reading(const char* name) {
  // O_NONBLOCK: a FIFO would otherwise hold the open until a writer came.
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  // A directory opens for reading here, and its reads fail; a device such as
  // /dev/zero gives reads that never end, a FIFO reads that wait for ever.
  // None of them is a table. Reads of the table itself may wait.
  struct stat info;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags == -1 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

bool names_a_stream(const char* name) {
  struct stat info;
  return stat(name, &info) == 0 && !S_ISREG(info.st_mode) &&
         !S_ISDIR(info.st_mode);
}

bool output_replaceable(const char* name) {
  // rename() replaces a file or a link, never a directory.
  struct stat info;
  return lstat(name, &info) != 0 || !S_ISDIR(info.st_mode);
}

bool begin_output(const char* name, StagedOutput* output) {
  output->name = name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = temporary_name(output->name);
    // 0666: the umask takes off what a new file must not have, as for any
    // file the user creates; mkstemp would give 0600.
    const int fd = open(temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    output->file = fdopen(fd, "wb");
    if (output->file == nullptr) {
      close(fd);
      unlink(temporary.c_str());
      return false;
    }
    output->temporary_name = std::move(temporary);
    return true;
  }
  return false;
}

bool put_in_place(StagedOutput& output, ReplacedOutput* replaced) {
  const char* temporary = output.temporary_name.c_str();
  const char* name = output.name.c_str();
  *replaced = {};
#ifdef RENAME_EXCHANGE
  // Over an old output, the two names are exchanged and the old output
  // stays under the temporary name until it is dropped or taken back: as
  // atomic as a rename, and much cheaper on ext4 and btrfs, where a rename
  // over a file starts writing the new file to disk at once, allocating all
  // its blocks (their guard for programs that replace a file without
  // fsync), which takes longer than writing the output did, and the next
  // run then frees those blocks again. An exchange leaves the new output to
  // the system's writeback, like any file written in place. Without an old
  // output (ENOENT) a rename that replaces nothing; on a file system without
  // exchanges, the links below.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (renameat2(AT_FDCWD, temporary, AT_FDCWD, name, RENAME_EXCHANGE) == 0) {
      struct stat info;
      if (lstat(temporary, &info) == 0 && S_ISDIR(info.st_mode)) {
        // A directory took the output's name after output_replaceable
        // looked: a rename would not have replaced it. It goes back.
        renameat2(AT_FDCWD, temporary, AT_FDCWD, name, RENAME_EXCHANGE);
        return false;
      }
      *replaced = {true, output.temporary_name};
      return true;
    }
    if (errno != ENOENT) break;
    if (renameat2(AT_FDCWD, temporary, AT_FDCWD, name, RENAME_NOREPLACE) == 0)
      return true;
    if (errno != EEXIST) break;  // one came meanwhile: exchanged, then
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // The old output first gets a second name, a link, so that its own name
  // is never empty; where the file system has no links, a rename. A
  // directory that took the name meanwhile stays.
  if (!output_replaceable(name)) return false;
  std::string kept = temporary_name(output.name);
  bool linked = false;
  if (link(name, kept.c_str()) == 0) {
    linked = true;
  } else if (errno != ENOENT && rename(name, kept.c_str()) != 0 &&
             errno != ENOENT) {
    return false;
  }
  const bool had_old = linked || access(kept.c_str(), F_OK) == 0;
  if (rename(temporary, name) == 0) {
    *replaced = {had_old, std::move(kept)};
    return true;
  }
  if (linked)
    unlink(kept.c_str());
  else if (had_old)
    rename(kept.c_str(), name);
  return false;
}

void take_back(const StagedOutput& output, const ReplacedOutput& replaced) {
  if (replaced.had_old)
    rename(replaced.kept_name.c_str(), output.name.c_str());
  else
    unlink(output.name.c_str());
}

void drop_replaced(const ReplacedOutput& replaced) {
  if (replaced.had_old) unlink(replaced.kept_name.c_str());
}

void abandon_output(StagedOutput& output) {
  unlink(output.temporary_name.c_str());
}

bool same_file(const char* a, const char* b) {
  struct stat info_a, info_b;
  return stat(a, &info_a) == 0 && stat(b, &info_b) == 0 &&
         info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
}

std::size_t folder_part_length(std::string_view path) {
  // "/" is never part of a multibyte character: not in UTF-8, nor as the
  // second byte of a code page 932 character (40-7E, 80-FC).
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

void set_binary_console() {}

std::size_t character_start(std::string_view name, std::size_t limit) {
  while (limit > 0 && (static_cast<unsigned char>(name[limit]) & 0xC0) == 0x80)
    --limit;
  return limit;
}
