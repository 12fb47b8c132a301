#include "core/services/heap_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void tuneHeapForLongRuns() {
#if defined(__GLIBC__)
    // From 1 MiB on, a block is mapped on its own and unmapped when freed (the allocator would
    // otherwise raise this bound after each large block it frees, up to 32 MiB); the top of
    // the heap goes back once 4 MiB of it are free.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
}
