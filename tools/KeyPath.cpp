/*
 * Turns a key's full name under HKEY_CURRENT_USER or HKCU into the path beneath it.
 */
#include "tools/KeyPath.h"

#include "tools/TextCodec.h"

#include <algorithm>
#include <string_view>

namespace regtool {

std::optional<std::string> pathBeneathRoot(const std::string& name)
{
    for (const std::string_view root : {kRootName, "HKCU"}) {
        if (!startsWithNoCase(name, root))
            continue;
        // "HKCUX" is not beneath HKCU.
        if (name.size() > root.size() && name[root.size()] != '\\')
            continue;
        // min keeps a bare root: "HKCU" gives "", and "hkcu\\Software\\" gives "Software".
        std::string path = name.substr(std::min(name.size(), root.size() + 1));
        while (!path.empty() && path.back() == '\\')
            path.pop_back();
        return path;
    }
    return std::nullopt;
}

}  // namespace regtool
