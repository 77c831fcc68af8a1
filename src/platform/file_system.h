// What differs between the systems the tool runs on: files by name, and the
// console as a byte stream. Names are the bytes the user typed (code page
// 932 on a Japanese Windows), opened as they stand.
#ifndef DCR_PLATFORM_FILE_SYSTEM_H_
#define DCR_PLATFORM_FILE_SYSTEM_H_

#include <cstdio>

// Opens an existing file for reading in binary mode.
//   returns nullptr when it does not exist, cannot be opened or is no
//   regular file (a directory, a device such as /dev/null or NUL)
std::FILE* open_for_reading(const char* name);

// Creates a new empty file for writing in binary mode, replacing nothing.
//   returns nullptr when it cannot be created
std::FILE* create_for_writing(const char* name);

// True when something exists under the name (a dangling link too).
bool file_exists(const char* name);

// Deletes the file of that name.
//   returns false when it cannot be deleted; a directory is never deleted
[[nodiscard]] bool delete_file(const char* name);

// True when both names lead to one file on disk: a hard link, or another
// spelling on a file system that ignores case. False when either is missing.
bool same_file(const char* a, const char* b);

// Puts standard input and output in binary mode, so that CR LF and Ctrl-Z
// bytes pass exactly.
void set_binary_console();

#endif  // DCR_PLATFORM_FILE_SYSTEM_H_
