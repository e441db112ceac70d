#include "ByteBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kest4 {

void ByteBuffer::reserve(std::size_t capacity) {
    if (capacity <= capacity_)
        return;
    // new char[] leaves the bytes uninitialised: untouched pages stay free.
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0)
        std::memcpy(grown.get(), data_.get(), size_);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (capacity >= 4 * kHuge) {
        const auto begin = reinterpret_cast<std::uintptr_t>(grown.get());
        const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
        const std::uintptr_t last = (begin + capacity) & ~(kHuge - 1);
        if (last > first)
            ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    data_ = std::move(grown);
    capacity_ = capacity;
}

void ByteBuffer::grow(std::size_t n) {
    reserve(std::max(size_ + n, capacity_ + capacity_ / 2));
}

} // namespace kest4
