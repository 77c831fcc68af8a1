// Writing an open file in large pieces with the system's own call, past
// stdio's buffer: stdio hands a large write to the system in pieces of its
// buffer's size, thousands of calls for a table of 80 MB.
#ifndef DCR_PLATFORM_FILE_WRITING_H_
#define DCR_PLATFORM_FILE_WRITING_H_

#include <cstddef>
#include <cstdio>

// Bytes to write: `size` of them from `bytes`.
struct BytePiece {
  const char* bytes;
  std::size_t size;
};

// Writes the pieces, one after the other, to the file of the stream: what
// the stream holds buffered goes first, then the pieces with as few calls
// as the system takes (POSIX writev, Windows WriteFile). A stream without a
// file of its own (a memory stream) takes them through fwrite.
//   returns the bytes of the pieces written: all of them, or fewer when a
//   write failed (no room on the device, a file beyond its size limit, a
//   stream in error)
// REQUIRES: the stream is open for writing in binary mode.
std::size_t write_pieces(std::FILE* file, const BytePiece* pieces, int count);

#endif  // DCR_PLATFORM_FILE_WRITING_H_
