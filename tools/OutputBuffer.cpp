/*
 * Sends the buffered bytes to the descriptor, retrying interrupted writes and keeping the first
 * error; overflow and sync both drain first.
 */
#include "tools/OutputBuffer.h"

#include <cerrno>
#include <unistd.h>

namespace regtool {

bool OutputBuffer::drain()
{
    const char* at = pbase();
    while (error_ == 0 && at < pptr()) {
        const ssize_t wrote = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
        // An interrupted write took nothing, so the same bytes are tried again.
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            error_ = errno;
        else
            at += wrote;
    }
    // Reset even after a failure, which drops the unwritten bytes.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c)
{
    if (!drain())
        return traits_type::eof();
    // An EOF argument only asks for a drain, so success is returned as a non-EOF value.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int OutputBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace regtool
