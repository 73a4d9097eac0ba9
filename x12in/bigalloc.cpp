#include "x12in/bigalloc.hpp"

#include <sys/mman.h>

namespace zq::x12in::detail {

namespace {
constexpr std::size_t kBig = std::size_t(4) << 20;
}

void* bigAllocate(std::size_t bytes) {
    if (bytes < kBig) return ::operator new(bytes);
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

void bigDeallocate(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kBig) ::operator delete(p);
    else ::munmap(p, bytes);
}

}  // namespace zq::x12in::detail
