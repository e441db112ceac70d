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
    // Large buffers start on a huge-page boundary and fill whole huge pages,
    // so that every page of them can be a huge one: a fault per 2 MB instead
    // of one per 4 KB.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const bool huge = capacity >= kHuge;
    if (huge)
        capacity = (capacity + kHuge - 1) & ~(kHuge - 1);
    const AlignedFree free{huge ? kHuge : alignof(std::max_align_t)};
    // Left uninitialised: untouched pages stay free.
    std::unique_ptr<char[], AlignedFree> grown(
        static_cast<char *>(::operator new[](capacity, std::align_val_t{free.alignment})), free);
    if (size_ > 0)
        std::memcpy(grown.get(), data_.get(), size_);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (huge)
        ::madvise(grown.get(), capacity, MADV_HUGEPAGE);
#endif
    data_ = std::move(grown);
    capacity_ = capacity;
}

void ByteBuffer::grow(std::size_t n) {
    reserve(std::max(size_ + n, capacity_ + capacity_ / 2));
}

} // namespace kest4
