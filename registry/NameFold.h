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

}  // namespace reg
