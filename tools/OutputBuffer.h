#pragma once

#include <array>
#include <streambuf>

namespace regtool {

// A stream's buffer over a file descriptor that remembers why the first
// write failed, so that the tool can say why its output was lost rather
// than only that it was. After a failure it takes nothing more.
class OutputBuffer : public std::streambuf {
public:
    explicit OutputBuffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    ~OutputBuffer() override { sync(); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // The errno of the first write that failed; 0 while none has.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    // Writes out what the buffer holds; false once a write has failed.
    bool drain();

    int fd_;
    int error_ = 0;
    std::array<char, 65536> buffer_{};
};

}  // namespace regtool
