#include "catalogue/output_file.h"

#include "platform/file_system.h"

namespace {

constexpr int kTemporaryNames = 100;

}  // namespace

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temporary_.empty()) std::remove(temporary_.c_str());
}

bool OutputFile::open(const std::string& name) {
  name_ = name;
  for (int n = 0; n < kTemporaryNames; ++n) {
    const std::string candidate =
        name + ".part" + (n == 0 ? std::string() : std::to_string(n));
    file_ = create_for_writing(candidate.c_str());
    if (file_ != nullptr) {
      temporary_ = candidate;
      return true;
    }
    if (!file_exists(candidate.c_str())) return false;
  }
  return false;
}

bool OutputFile::commit() {
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) return false;
  // POSIX rename replaces the old file at once; Windows' refuses to, so the
  // old one goes first there.
  if (std::rename(temporary_.c_str(), name_.c_str()) != 0 &&
      !(file_exists(name_.c_str()) && delete_file(name_.c_str()) &&
        std::rename(temporary_.c_str(), name_.c_str()) == 0))
    return false;
  temporary_.clear();
  return true;
}
