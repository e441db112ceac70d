// kest4-check's entry: standard output written straight to its descriptor, and
// a failed write reported as an error.

#include "Checker.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <streambuf>

#include <unistd.h>

namespace {

// Standard output written straight to its descriptor, remembering why a
// write failed: a full disk, a closed descriptor, a reader gone (with
// SIGPIPE ignored, as services and some CI runners start programs).
class OutputBuffer : public std::streambuf {
public:
    explicit OutputBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    ~OutputBuffer() override { sync(); }
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override {
        const char *p = pbase();
        while (p < pptr()) {
            if (error_ != 0)
                return -1;
            const ssize_t written = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                error_ = errno;
                return -1;
            }
            p += written;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return 0;
    }

private:
    int fd_;
    int error_ = 0;
    char buffer_[1 << 16];
};

} // namespace

int main(int argc, char **argv) {
    OutputBuffer buffer(STDOUT_FILENO);
    std::ostream out(&buffer);
    int code = kest4::kCheckCannotRead;
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        code = kest4::runChecker(arguments, out, std::cerr);
    } catch (const std::bad_alloc &) {
        // Not even the arguments could be held.
        static constexpr char kMessage[] = "kest4-check: not enough memory\n";
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
        return kest4::kCheckCannotRead;
    }
    out.flush();
    if (!out || buffer.error() != 0) {
        std::cerr << "kest4-check: cannot write the output: "
                  << std::strerror(buffer.error() != 0 ? buffer.error() : EIO) << '\n';
        return kest4::kCheckCannotRead;
    }
    return code;
}
