#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace kest4 {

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
    char *spaceFor(std::size_t n);
    void setSize(std::size_t size) { size_ = size; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace kest4
