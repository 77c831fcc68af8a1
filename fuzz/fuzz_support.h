// Memory streams for the fuzz targets: a table in, the bytes written out.
#ifndef DCR_FUZZ_FUZZ_SUPPORT_H_
#define DCR_FUZZ_FUZZ_SUPPORT_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Stops the fuzzer unless ok: libFuzzer keeps the input that did it.
inline void fuzz_check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// A file that reads the given bytes; an empty one for no bytes (fmemopen
// refuses a size of 0).
inline std::FILE* open_bytes(std::string_view bytes) {
  if (bytes.empty()) return std::fopen("/dev/null", "rb");
  return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
}

// A file whose bytes are collected in memory; take() closes it.
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&data_, &size_)) {
    if (file_ == nullptr) std::abort();
  }
  ~MemoryFile() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::FILE* file() const { return file_; }

  // Closes the file and returns every byte written to it.
  std::string take() {
    std::fclose(file_);
    file_ = nullptr;
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

#endif  // DCR_FUZZ_FUZZ_SUPPORT_H_
