// An output file that appears whole or not at all: written under a
// temporary name beside it and renamed into place once complete.
#ifndef DCR_CATALOGUE_OUTPUT_FILE_H_
#define DCR_CATALOGUE_OUTPUT_FILE_H_

#include <cstdio>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file for `name`: name.part, or name.part1 ... when
  // that exists (an interrupted run may have left one).
  //   returns false when none can be created
  [[nodiscard]] bool open(const std::string& name);

  // The temporary file, open for writing in binary mode.
  std::FILE* file() const { return file_; }

  // Closes the temporary file and renames it to the name, replacing a file
  // of that name.
  //   returns false when closing or renaming fails; the temporary file is
  //   removed then and an old file of the name is left as it was, except on
  //   Windows, where it is deleted before the rename
  [[nodiscard]] bool commit();

 private:
  std::string name_, temporary_;
  std::FILE* file_ = nullptr;
};

#endif  // DCR_CATALOGUE_OUTPUT_FILE_H_
