#include "output/output_set.h"

#include <utility>

OutputSet::OutputSet(OutputReports reports) : reports_(std::move(reports)) {
  arm_interruption({reports_.interrupted, reports_.no_memory,
                    reports_.console, reports_.descriptor});
}

OutputSet::~OutputSet() {
  if (armed_) abandon();
}

std::FILE* OutputSet::stage(std::string_view name) {
  failed_name_ = name;
  if (staged_count_ == kMaxTemporaries) {
    failure_ = FailureKind::OutputCreate;
    return nullptr;
  }
  // Two outputs of one name: the later would replace the earlier.
  for (std::size_t k = 0; k < staged_count_; ++k) {
    if (staged_[k].name == failed_name_ ||
        same_file(staged_[k].name.c_str(), failed_name_.c_str())) {
      failure_ = FailureKind::OutputCreate;
      return nullptr;
    }
  }
  StagedOutput& output = staged_[staged_count_];
  if (!output_replaceable(failed_name_.c_str())) {
    failure_ = FailureKind::OutputReplace;
    return nullptr;
  }
  // Held while the file is created, so that an interruption finds it named.
  hold_interruption();
  // A NUL byte would make the system create a shorter name than the one
  // given.
  const bool begun = failed_name_.find('\0') == std::string::npos &&
                     begin_output(failed_name_.c_str(), &output);
  if (begun) interruption_removes(output);
  resume_interruption();
  if (!begun) {
    failure_ = FailureKind::OutputCreate;
    return nullptr;
  }
  ++staged_count_;
  failed_name_.clear();
  return output.file;
}

std::FILE* OutputSet::add_stream(std::FILE* stream, std::string_view name) {
  streams_.push_back(stream);
  stream_names_.emplace_back(name);
  return stream;
}

void OutputSet::remove_from(std::size_t first) {
  for (std::size_t k = first; k < staged_count_; ++k) {
    if (staged_[k].file != nullptr) (void)close_output(staged_[k]);
    abandon_output(staged_[k]);
  }
}

bool OutputSet::commit() {
  for (std::size_t k = 0; k < streams_.size(); ++k) {
    if (std::fflush(streams_[k]) != 0 || std::ferror(streams_[k]) != 0) {
      failure_ = FailureKind::OutputWrite;
      failed_name_ = stream_names_[k];
      abandon();
      return false;
    }
  }
  // Held from here: an interruption must reach for no file that is being
  // closed or renamed, and must not remove an old output that waits under
  // a temporary name.
  hold_interruption();
  forget_temporaries();
  for (std::size_t k = 0; k < staged_count_; ++k) {
    const bool written = std::ferror(staged_[k].file) == 0;
    if (!close_output(staged_[k]) || !written) {
      failure_ = FailureKind::OutputWrite;
      failed_name_ = staged_[k].name;
      remove_from(0);
      release_interruption();
      armed_ = false;
      return false;
    }
  }
  std::array<ReplacedOutput, kMaxTemporaries> replaced;
  for (std::size_t k = 0; k < staged_count_; ++k) {
    if (!put_in_place(staged_[k], &replaced[k])) {
      failure_ = FailureKind::OutputReplace;
      failed_name_ = staged_[k].name;
      for (std::size_t j = k; j-- > 0;) take_back(staged_[j], replaced[j]);
      remove_from(k);
      release_interruption();
      armed_ = false;
      return false;
    }
  }
  for (std::size_t k = 0; k < staged_count_; ++k) drop_replaced(replaced[k]);
  staged_count_ = 0;
  release_interruption();
  armed_ = false;
  return true;
}

void OutputSet::abandon() {
  if (!armed_) return;
  hold_interruption();
  forget_temporaries();
  remove_from(0);
  staged_count_ = 0;
  release_interruption();
  armed_ = false;
  // Whatever failed, a reader that went away ends the program: nothing
  // could tell it anyway. (The runs write their blocks past the stream's
  // own buffer, so its error flag does not tell a failed write.)
  for (std::FILE* stream : streams_) end_if_reader_gone(stream);
}
