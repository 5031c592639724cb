#pragma once

#include <cstddef>

// Who the program is to the desktop: the name of its desktop entry, and its
// icon (the installed SVG, built into the program so that a window shows it
// wherever the program runs from).
namespace app {
inline constexpr const char* kDesktopEntry = "org.formautosize.FormAutoSize";
extern const unsigned char kIcon[];
extern const std::size_t kIconSize;
}  // namespace app
