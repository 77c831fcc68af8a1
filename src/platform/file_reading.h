// Reading an open file by positions, from several threads at once, where
// the system allows it.
#ifndef DCR_PLATFORM_FILE_READING_H_
#define DCR_PLATFORM_FILE_READING_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Where a stream stands in a regular file, and how many bytes follow.
//   returns false when the file cannot be read by positions: not a regular
//   file (a pipe), or a stream without a file
[[nodiscard]] bool regular_file_rest(std::FILE* file, std::uint64_t* offset,
                                     std::uint64_t* size);

// Puts the stream at `offset` of its file, for a reading from there again.
//   returns false when it cannot be put there
[[nodiscard]] bool seek_to(std::FILE* file, std::uint64_t offset);

// Reads up to n bytes at `offset` of the file of the stream; any thread may
// call it. A file read so is read only so: on Windows these reads move the
// position the stream reads from.
//   returns the bytes read: fewer than n at the end of the file, 0 on an
//   error too
std::size_t read_at(std::FILE* file, char* bytes, std::size_t n,
                    std::uint64_t offset);

#endif  // DCR_PLATFORM_FILE_READING_H_
