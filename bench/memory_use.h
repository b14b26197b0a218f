#pragma once
// What the memory benchmarks read of the process's own memory.

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace tarvelin::bench {

// The resident set of the process, in bytes.
inline double ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// In use from the heap, the large blocks the allocator maps on their own included.
inline double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

}  // namespace tarvelin::bench
