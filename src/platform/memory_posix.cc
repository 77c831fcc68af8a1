#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "platform/memory.h"

void* allocate_pages(std::size_t bytes) {
#if defined(__linux__)
  constexpr std::size_t kHugePage = std::size_t(2) << 20;
  if (bytes >= kHugePage) {
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* pages = std::aligned_alloc(kHugePage, rounded);
    if (pages != nullptr) {
      madvise(pages, rounded, MADV_HUGEPAGE);  // advice; may be refused
      return pages;
    }
  }
#endif
  return std::malloc(bytes);
}

void free_pages(void* pages) { std::free(pages); }
