// Memory for the large arrays of a run, which the threads that fill them
// are the first to touch.
#ifndef DCR_PLATFORM_MEMORY_H_
#define DCR_PLATFORM_MEMORY_H_

#include <cstddef>

// Allocates `bytes` bytes (> 0), aligned for any scalar type, not
// initialised. On Linux an array of 2 MiB or more is aligned to and asks for
// huge pages: a million orbits then take a few hundred page faults instead
// of some 40,000.
//   returns nullptr when there is not enough memory
void* allocate_pages(std::size_t bytes);

// Frees what allocate_pages gave (nullptr does nothing).
void free_pages(void* pages);

#endif  // DCR_PLATFORM_MEMORY_H_
