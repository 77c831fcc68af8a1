#include <sys/stat.h>

#include "platform/file_system.h"

std::FILE* open_for_reading(const char* name) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return nullptr;
  // fopen opens a directory for reading here, whose reads fail, and a
  // device such as /dev/zero, whose reads never end; neither is a table.
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

std::FILE* create_for_writing(const char* name) {
  // "x": never truncate a file that appeared since the old output was
  // deleted; it might be the input under another name.
  return std::fopen(name, "wbx");
}

bool file_exists(const char* name) {
  struct stat info;
  return lstat(name, &info) == 0;
}

bool delete_file(const char* name) {
  struct stat info;
  if (lstat(name, &info) == 0 && S_ISDIR(info.st_mode)) return false;
  return std::remove(name) == 0;
}

bool same_file(const char* a, const char* b) {
  struct stat info_a, info_b;
  return stat(a, &info_a) == 0 && stat(b, &info_b) == 0 &&
         info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
}

void set_binary_console() {}
