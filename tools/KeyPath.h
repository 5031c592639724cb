#pragma once

#include <optional>
#include <string>

namespace regtool {

// The root's full name, as the platform's tools write it.
inline constexpr const char* kRootName = "HKEY_CURRENT_USER";

// The path beneath HKEY_CURRENT_USER that a key's full name names, without
// the backslashes that end it; nullopt for a name under any other root. The
// root may be written out or as HKCU, in any letter case, on the command line
// and in a file's key lines alike, as the platform's own tools take it.
std::optional<std::string> pathBeneathRoot(const std::string& name);

}  // namespace regtool
