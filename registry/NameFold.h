#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reg {

// Key and value names compare as the platform's registry compares them: in
// UTF-16 code units, each folded to lower case where its case pair is one
// to one (so "É" is "é", but the Kelvin sign is not "k"). A byte that does
// not begin a well-formed UTF-8 sequence is kept as it is, and folds only
// if it is an ASCII capital, so a name that is not UTF-8 still has one fold.
// The fold's bytes sort as the platform enumerates, within the Basic
// Multilingual Plane.
std::string foldName(std::string_view name);

// Whether two names are one name to the registry.
bool sameName(std::string_view a, std::string_view b);

// The length the platform reports for a name or a text: UTF-16 code units
// of its well-formed UTF-8, and one for each byte that is not.
std::size_t utf16Length(std::string_view text);

// A narrow name or text as the platform's wide calls take it: each
// well-formed UTF-8 sequence as its character, and each byte that is not
// one as the lone low surrogate U+DC00 plus that byte (U+DC80 to U+DCFF), so
// that such a name is one code unit a byte, as utf16Length counts it, and
// comes back from the wide calls as the bytes it was.
std::u16string toUtf16(std::string_view text);

// The narrow spelling of what the wide calls give: the inverse of toUtf16.
// A lone surrogate toUtf16 never makes (another program's) becomes U+FFFD.
std::string fromUtf16(std::u16string_view text);

}  // namespace reg
