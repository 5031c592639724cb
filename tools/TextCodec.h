#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace regtool {

// UTF-8 to UTF-16LE bytes and back, exactly for well-formed text. Other
// text changes on the way, so callers that must keep bytes check first: a
// byte outside well-formed UTF-8 is taken as the code point of its value
// (U+0080..U+00FF), and a surrogate without its pair comes back as three
// bytes that are not well-formed UTF-8.
std::string toUtf16le(const std::string& narrow);
std::string fromUtf16le(const std::string& wide);

// Whether the bytes are well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isUtf8(const std::string& text);

// Text from a name or a file, fit to quote in a message on one line: at most
// `most` characters (a few dozen unless told), with "..." after a longer
// text, and control characters and bytes that are not UTF-8 written as
// escapes (\n, \x01).
std::string forMessage(const std::string& text, std::size_t most = 40);

// Whether text begins with prefix, letter case aside, as the registry
// compares names; the tool's option flags, roots and file keywords are ASCII,
// where that is ASCII's own lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace regtool
