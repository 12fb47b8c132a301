#include "core/services/heap_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
