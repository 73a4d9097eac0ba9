// Storage for the large blocks of a load (the file's bytes, the segment
// entries): blocks of 1 MB and more are mapped directly, from 4 MB marked for
// huge pages, so a 100 MB file costs a few hundred page faults instead of tens
// of thousands; released blocks (up to 32 MB in all) are kept for the next
// load; elements are default-initialised (a byte buffer about to be filled
// from the file is not zeroed first).
#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace zq::x12in {

namespace detail {
void* bigAllocate(std::size_t bytes);
void bigDeallocate(void* p, std::size_t bytes) noexcept;
}  // namespace detail

template <class T>
struct BigAllocator {
    using value_type = T;
    BigAllocator() = default;
    template <class U>
    BigAllocator(const BigAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(detail::bigAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { detail::bigDeallocate(p, n * sizeof(T)); }
    // Default-initialise: no zeroing of bytes that are overwritten anyway.
    template <class U>
    void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U>
    bool operator==(const BigAllocator<U>&) const noexcept { return true; }
};

using ByteBuffer = std::vector<char, BigAllocator<char>>;

}  // namespace zq::x12in
