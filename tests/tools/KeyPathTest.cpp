// The root of a key's full name: HKEY_CURRENT_USER or HKCU, as a whole word.

#include "tools/KeyPath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(KeyPath, TheRootIsAWholeWordFollowedByTheEndOrABackslash)
{
    struct Case {
        std::string name;
        std::optional<std::string> beneath;  // nullopt: not beneath HKEY_CURRENT_USER
    };
    const Case cases[] = {
        {"HKCU", ""},
        {"HKCU\\", ""},
        {"HKCU\\Foo", "Foo"},
        {"HKCU\\Foo\\Bar\\", "Foo\\Bar"},
        {"hkcu\\Foo", "Foo"},
        {"HKEY_CURRENT_USER", ""},
        {"HKEY_CURRENT_USER\\Foo", "Foo"},
        {"Hkey_Current_User\\Foo", "Foo"},
        // A root's name with more letters after it names no root.
        {"HKCUFoo", std::nullopt},
        {"HKCUFoo\\Bar", std::nullopt},
        {"HKCU_\\Foo", std::nullopt},
        {"hkcux", std::nullopt},
        {"HKEY_CURRENT_USERX\\Foo", std::nullopt},
        {"HKEY_CURRENT_USERFoo", std::nullopt},
        {"HKEY_CURRENT_USER_\\Foo", std::nullopt},
        // Another root, part of one, or a path with no root.
        {"HKLM\\Foo", std::nullopt},
        {"HKC", std::nullopt},
        {"HKEY_CURRENT", std::nullopt},
        {"Foo", std::nullopt},
        {"\\HKCU\\Foo", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regtool::pathBeneathRoot(c.name), c.beneath) << '"' << c.name << '"';
}

}  // namespace
