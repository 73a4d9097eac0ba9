#include "x12in/bigalloc.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zq::x12in::detail {

namespace {
// Blocks from 1 MB are mapped by us; from 4 MB they are also marked for huge
// pages.
constexpr std::size_t kMapped = std::size_t(1) << 20;
constexpr std::size_t kHuge = std::size_t(4) << 20;
// Released mappings kept for the next load, up to this much in all: a file
// opened again, or the next of a run of files of like size, then finds its
// pages already there instead of having the system fault in and clear every
// page once more. A block of a larger file is given back at once.
constexpr std::size_t kKept = std::size_t(32) << 20;

std::size_t pageRounded(std::size_t bytes) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

struct Blocks {
    std::mutex m;
    std::vector<std::pair<void*, std::size_t>> kept;   // released, ready for reuse
    std::size_t keptBytes = 0;
    std::unordered_map<void*, std::size_t> live;       // handed out: their mapped size
};

Blocks& blocks() {
    static Blocks* b = new Blocks;   // never destroyed: blocks may be released late at exit
    return *b;
}
}  // namespace

void* bigAllocate(std::size_t bytes) {
    if (bytes < kMapped) return ::operator new(bytes);
    const std::size_t size = pageRounded(bytes);
    Blocks& b = blocks();
    {
        std::lock_guard lock(b.m);
        // The smallest kept block that holds the request without wasting
        // more than the request itself.
        auto best = b.kept.end();
        for (auto it = b.kept.begin(); it != b.kept.end(); ++it)
            if (it->second >= size && it->second <= 2 * size && (best == b.kept.end() || it->second < best->second))
                best = it;
        if (best != b.kept.end()) {
            const auto block = *best;
            b.kept.erase(best);
            b.keptBytes -= block.second;
            b.live.emplace(block.first, block.second);
            return block.first;
        }
    }
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (size >= kHuge) ::madvise(p, size, MADV_HUGEPAGE);
#endif
    try {
        std::lock_guard lock(b.m);
        b.live.emplace(p, size);
    } catch (...) {
        ::munmap(p, size);
        throw;
    }
    return p;
}

void bigDeallocate(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kMapped) {
        ::operator delete(p);
        return;
    }
    Blocks& b = blocks();
    std::size_t size = pageRounded(bytes);
    {
        std::lock_guard lock(b.m);
        if (auto it = b.live.find(p); it != b.live.end()) {
            size = it->second;
            b.live.erase(it);
        }
        if (b.keptBytes + size <= kKept) {
            try {
                b.kept.emplace_back(p, size);
                b.keptBytes += size;
                return;
            } catch (...) {
                // no room to remember it: give it back below
            }
        }
    }
    ::munmap(p, size);
}

}  // namespace zq::x12in::detail
