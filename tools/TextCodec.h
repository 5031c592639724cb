#pragma once

#include <string>

namespace regtool {

// UTF-8 to UTF-16LE bytes and back. A byte that is not part of well-formed
// UTF-8 is taken as the code point of its value (U+0080..U+00FF), so no
// text is refused; it comes back as that code point in UTF-8.
std::string toUtf16le(const std::string& narrow);
std::string fromUtf16le(const std::string& wide);

// Text from a name or a file, fit to quote in a message on one line: at most
// a few dozen characters, with "..." after a longer text, and control
// characters and bytes that are not UTF-8 written as escapes (\n, \x01).
std::string forMessage(const std::string& text);

}  // namespace regtool
