#include <cstdlib>

#include "platform/memory.h"

void* allocate_pages(std::size_t bytes) { return std::malloc(bytes); }

void free_pages(void* pages) { std::free(pages); }
