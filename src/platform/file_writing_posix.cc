#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_writing.h"

namespace {

// Through the stream, for a stream without a descriptor.
std::size_t write_through_stream(std::FILE* file, const BytePiece* pieces,
                                 int count) {
  std::size_t written = 0;
  for (int k = 0; k < count; ++k) {
    const std::size_t n = std::fwrite(pieces[k].bytes, 1, pieces[k].size, file);
    written += n;
    if (n != pieces[k].size) break;
  }
  return written;
}

}  // namespace

std::size_t write_pieces(std::FILE* file, const BytePiece* pieces, int count) {
  const int fd = fileno(file);
  if (fd < 0) return write_through_stream(file, pieces, count);
  if (std::fflush(file) != 0) return 0;
  constexpr int kMaxPieces = 16;  // far below IOV_MAX
  std::size_t written = 0;
  for (int first = 0; first < count;) {
    iovec vector[kMaxPieces];
    const int n = count - first < kMaxPieces ? count - first : kMaxPieces;
    for (int k = 0; k < n; ++k)
      vector[k] = {const_cast<char*>(pieces[first + k].bytes),
                   pieces[first + k].size};
    // A write may take fewer bytes than given (a signal, a file that
    // reaches its size limit): the rest goes again, until a write fails.
    iovec* next = vector;
    int left = n;
    while (left > 0) {
      const ssize_t r = writev(fd, next, left);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return written;
      written += std::size_t(r);
      for (std::size_t taken = std::size_t(r); left > 0;) {
        if (taken < next->iov_len) {
          next->iov_base = static_cast<char*>(next->iov_base) + taken;
          next->iov_len -= taken;
          break;
        }
        taken -= next->iov_len;
        ++next;
        --left;
      }
    }
    first += n;
  }
  return written;
}
