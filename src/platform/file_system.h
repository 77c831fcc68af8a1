// What differs between the systems the tool runs on: files by name, and the
// console as a byte stream. Names are the bytes the user typed (code page
// 932 on a Japanese Windows), opened as they stand.
#ifndef DCR_PLATFORM_FILE_SYSTEM_H_
#define DCR_PLATFORM_FILE_SYSTEM_H_

#include <cstdio>
#include <string>
#include <string_view>

// Opens an existing file for reading in binary mode.
//   returns nullptr when it does not exist, cannot be opened or is no
//   regular file (a directory, a device such as /dev/null or NUL, a FIFO)
// Opening never waits: a FIFO without a writer is refused at once, not
// waited for.
std::FILE* open_for_reading(const char* name);

// True when the name leads to something that is read as it comes, not by
// positions: a pipe (a FIFO, /dev/stdin on a pipe), a terminal or another
// device, a socket. False for a regular file, a directory and a name that
// leads nowhere.
bool names_a_stream(const char* name);

// An output written under a temporary name beside the output's own and put
// in its place by one rename when the run ends: whatever happens to the run,
// the name holds either the old output or a whole new one, never a part.
//
// The temporary name is the output's name followed by ".dcr-tmp-" and six
// letters and digits (lyrids.DCR.dcr-tmp-q3ZxT0), so that it lies in the
// output's folder without the name being taken apart: a code page 932 name
// can hold a byte 5C, a backslash, inside a character.
struct StagedOutput {
  std::FILE* file = nullptr;   // open for writing in binary mode
  std::string name;            // the output's own name
  std::string temporary_name;
};

// True when a finished output could be put under the name: nothing is
// there, or a file that a rename replaces. False for a directory, and on
// Windows for a read-only file.
bool output_replaceable(const char* name);

// Creates the temporary file of the output `name`, empty, under a name that
// no file has: with the permissions a new file gets (0666 less the umask),
// not those of a temporary file.
//   returns false when it cannot be created (no such folder, no write
//   access, a device name on Windows)
[[nodiscard]] bool begin_output(const char* name, StagedOutput* output);

// Closes the temporary file.
//   returns false when a buffered write or the close fails
[[nodiscard]] bool close_output(StagedOutput& output);

// What put_in_place leaves for an undo: the old output under a name of its
// own, when there was one.
struct ReplacedOutput {
  bool had_old = false;
  std::string kept_name;  // where the old output now is
};

// Renames the closed temporary file over the output's name; an old output
// stays under another name (*replaced) until drop_replaced or take_back.
// Of two runs on one name, the later rename wins.
//   returns false when the rename fails (a sticky folder that holds another
//   user's file, a directory that took the name; on Windows a file another
//   program holds open): nothing has changed, the temporary file is still
//   there
[[nodiscard]] bool put_in_place(StagedOutput& output,
                                ReplacedOutput* replaced);

// Undoes put_in_place: the old output goes back under its name, or where
// there was none, the new output is removed.
void take_back(const StagedOutput& output, const ReplacedOutput& replaced);

// Removes the old output that put_in_place kept.
void drop_replaced(const ReplacedOutput& replaced);

// Removes the closed temporary file without putting it in place: the old
// output stays as it was (a run that ends before it wrote anything worth
// keeping).
void abandon_output(StagedOutput& output);

// True when both names lead to one file on disk: a hard link, or another
// spelling on a file system that ignores case. False when either is missing.
bool same_file(const char* a, const char* b);

// The length of the folder part of a path, the separator after it
// included: what stands before the file's own name. 0 for a bare name.
// Separators: "/" on POSIX; on Windows "\\" and "/", and the ":" of a drive
// ("C:x.txt"), where the second byte of a double-byte character of the ANSI
// code page (code page 932: 表 is 95 5C) is no separator.
//   "data/lyrids.txt" -> 5, "a/b.c/x" -> 6, "x.txt" -> 0, "dir/" -> 4
std::size_t folder_part_length(std::string_view path);

// The greatest position up to `limit` (< name.size()) where a character of
// the name starts: on POSIX, not inside a UTF-8 sequence; on Windows, not
// after a lead byte of the ANSI code page.
std::size_t character_start(std::string_view name, std::size_t limit);

// Puts standard input, output and error in binary mode, so that CR LF and
// Ctrl-Z bytes pass exactly.
void set_binary_console();

#endif  // DCR_PLATFORM_FILE_SYSTEM_H_
