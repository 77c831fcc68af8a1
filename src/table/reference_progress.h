// What the commands show in place of the dialogue's progress lines: the
// line rules tell it the count of references every 50th reference
// (messages/progress.h draws it).
#ifndef DCR_TABLE_REFERENCE_PROGRESS_H_
#define DCR_TABLE_REFERENCE_PROGRESS_H_

#include <cstdint>

class ReferenceProgress {
 public:
  // `done` references are done.
  virtual void advance_to(std::uint64_t done) = 0;

 protected:
  ReferenceProgress() = default;
  ReferenceProgress(const ReferenceProgress&) = default;
  ReferenceProgress& operator=(const ReferenceProgress&) = default;
  ~ReferenceProgress() = default;
};

#endif  // DCR_TABLE_REFERENCE_PROGRESS_H_
