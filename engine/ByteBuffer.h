#pragma once

#include <cstddef>
#include <new>
#include <cstring>
#include <type_traits>
#include <memory>
#include <string_view>

namespace kest4 {

// Frees bytes with the alignment they were allocated with.
struct AlignedFree {
    std::size_t alignment = alignof(std::max_align_t);
    void operator()(char *bytes) const { ::operator delete[](bytes, std::align_val_t{alignment}); }
};

// The kept bytes of a phrase list: a buffer that is never zero-filled, so
// room reserved for a whole file costs memory only where bytes are written.
// Large buffers ask the kernel for huge pages, which makes filling them
// cheaper.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer &&) noexcept = default;
    ByteBuffer &operator=(ByteBuffer &&) noexcept = default;

    char *data() { return data_.get(); }
    const char *data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }

    void reserve(std::size_t capacity);
    // Room for `n` more bytes after the current end.
    char *spaceFor(std::size_t n) {
        if (capacity_ - size_ < n)
            grow(n);
        return data_.get() + size_;
    }
    void setSize(std::size_t size) { size_ = size; }

private:
    void grow(std::size_t n);

    std::unique_ptr<char[], AlignedFree> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A growing array of plain values held in a ByteBuffer, so that a large one
// is not zero-filled and gets huge pages too: a million line records then
// cost a few page faults instead of thousands.
template <class T>
class PodArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    std::size_t size() const { return bytes_.size() / sizeof(T); }
    bool empty() const { return bytes_.size() == 0; }
    void reserve(std::size_t n) { bytes_.reserve(n * sizeof(T)); }
    void clear() { bytes_.setSize(0); }
    void push_back(const T &value) {
        std::memcpy(bytes_.spaceFor(sizeof(T)), &value, sizeof(T));
        bytes_.setSize(bytes_.size() + sizeof(T));
    }
    // Room for `n` more values after the last, to be written and then
    // counted by added().
    char *room(std::size_t n) { return bytes_.spaceFor(n * sizeof(T)); }
    void added(std::size_t n) { bytes_.setSize(bytes_.size() + n * sizeof(T)); }
    T *data() { return reinterpret_cast<T *>(bytes_.data()); }
    const T *data() const { return reinterpret_cast<const T *>(bytes_.data()); }
    T operator[](std::size_t i) const {
        T value;
        std::memcpy(&value, bytes_.data() + i * sizeof(T), sizeof(T));
        return value;
    }

private:
    ByteBuffer bytes_;
};

} // namespace kest4
