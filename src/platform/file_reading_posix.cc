/*
 * POSIX positioned reads: pread on the stream's descriptor leaves the stream's own position
 * unchanged, so several threads may read one file at once.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_reading.h"

bool regular_file_rest(std::FILE* file, std::uint64_t* offset,
                       std::uint64_t* size) {
  const int fd = fileno(file);
  const long here = std::ftell(file);
  struct stat info;
  if (fd < 0 || here < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  *offset = std::uint64_t(here);
  *size = std::uint64_t(info.st_size) > *offset
              ? std::uint64_t(info.st_size) - *offset
              : 0;
  return true;
}

std::size_t read_at(std::FILE* file, char* bytes, std::size_t n,
                    std::uint64_t offset) {
  const int fd = fileno(file);
  std::size_t got = 0;
  while (got < n) {
    // pread may return fewer bytes than asked, so the loop resumes past them: n=100 with r=60 next
    // reads 40 at offset+60.
    const ssize_t r = pread(fd, bytes + got, n - got, off_t(offset + got));
    if (r <= 0) break;  // the end, or an error, which counts as the end
    got += std::size_t(r);
  }
  return got;
}

bool seek_to(std::FILE* file, std::uint64_t offset) {
  return fseeko(file, off_t(offset), SEEK_SET) == 0;
}
