// Reading an open file by positions, from several threads at once, where
// the system allows it; and whether a stream can be read again.
#ifndef DCR_PLATFORM_FILE_READING_H_
#define DCR_PLATFORM_FILE_READING_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Where a stream stands in a regular file, and how many bytes follow.
//   returns false when the file cannot be read by positions: not a regular
//   file (a pipe), a stream without a file, or a system where the stream
//   is read instead (Windows)
[[nodiscard]] bool regular_file_rest(std::FILE* file, std::uint64_t* offset,
                                     std::uint64_t* size);

// Reads up to n bytes at `offset` of the file of the stream, leaving the
// stream's own position alone; any thread may call it.
//   returns the bytes read: fewer than n at the end of the file, 0 on an
//   error too
std::size_t read_at(std::FILE* file, char* bytes, std::size_t n,
                    std::uint64_t offset);

// True when the stream can be rewound and read again: a file, not a pipe.
bool can_read_again(std::FILE* file);

#endif  // DCR_PLATFORM_FILE_READING_H_
