#pragma once

#include <string>

namespace regtool {

// UTF-8 to UTF-16LE bytes and back. A byte that is not part of well-formed
// UTF-8 is taken as the code point of its value (U+0080..U+00FF), so no
// text is refused; it comes back as that code point in UTF-8.
std::string toUtf16le(const std::string& narrow);
std::string fromUtf16le(const std::string& wide);

}  // namespace regtool
