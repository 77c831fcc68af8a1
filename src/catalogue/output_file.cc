#include "catalogue/output_file.h"

OutputFile::~OutputFile() {
  if (!staged_) return;
  if (output_.file != nullptr) (void)close_output(output_);
  std::remove(output_.temporary_name.c_str());
}

bool OutputFile::open(const std::string& name) {
  if (!output_replaceable(name.c_str()) ||
      !begin_output(name.c_str(), &output_))
    return false;
  staged_ = true;
  return true;
}

bool OutputFile::commit() {
  if (!close_output(output_)) return false;  // the destructor removes it
  staged_ = false;
  return commit_output(output_);
}
