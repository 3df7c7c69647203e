// How the program uses the C library's heap. Both the editor (at every paint: off-screen surfaces, grabs,
// rendered previews) and a command-line run (bitmaps, PNG rows, FreeType's tables) allocate and free
// picture-sized blocks all along. By default the C library hands blocks of some hundred kilobytes and more
// straight back to the system, and moves that limit as blocks come and go, so the next block faults in
// every one of its pages again.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zuno {

// Keeps blocks below 32 MiB in the heap for reuse and returns free heap to the system only above 64 MiB.
// Called once, first thing, by each way the program runs.
inline void KeepPictureMemoryForReuse() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace zuno
