// An output file that appears whole or not at all: written under a
// temporary name beside it and renamed into place once complete
// (platform/file_system.h).
#ifndef DCR_CATALOGUE_OUTPUT_FILE_H_
#define DCR_CATALOGUE_OUTPUT_FILE_H_

#include <cstdio>
#include <string>

#include "platform/file_system.h"

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file for `name`.
  //   returns false when it cannot be created, or when what stands under
  //   the name (a directory) could not be replaced
  [[nodiscard]] bool open(const std::string& name);

  // The temporary file, open for writing in binary mode.
  std::FILE* file() const { return output_.file; }

  // Closes the temporary file and renames it to the name, replacing a file
  // of that name.
  //   returns false when closing or renaming fails; the temporary file is
  //   removed then and an old file of the name is left as it was
  [[nodiscard]] bool commit();

 private:
  StagedOutput output_;
  bool staged_ = false;  // a temporary file exists
};

#endif  // DCR_CATALOGUE_OUTPUT_FILE_H_
