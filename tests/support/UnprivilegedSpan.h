#pragma once

#include <unistd.h>

// Runs as an ordinary user (nobody, 65534) for a while: permission bits do
// not stop root, and a test of what a file's permissions refuse must hold
// when the tests run as root too. Files such a test makes for that user to
// own are chowned to 65534 first.
class UnprivilegedSpan {
public:
    UnprivilegedSpan()
    {
        if (::geteuid() == 0)
            changed_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~UnprivilegedSpan()
    {
        if (changed_) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    UnprivilegedSpan(const UnprivilegedSpan&) = delete;
    UnprivilegedSpan& operator=(const UnprivilegedSpan&) = delete;

private:
    bool changed_ = false;
};
