/*
 * Walks a key depth-first through the service's enumeration calls. Each key prints its path, then
 * its values, then each subkey in turn. list opens the starting key and closes every key it opens.
 * The two public calls differ only in whether four-byte double words are shown as signed numbers.
 */
#include "tests/support/TreeListing.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

std::string hex(const std::vector<unsigned char>& data)
{
    std::string text;
    for (const unsigned char byte : data) {
        char two[4];
        // The four-character buffer holds two hex digits and the NUL, so byte 0x0a becomes "0a".
        std::snprintf(two, sizeof two, "%02x", byte);
        text += two;
    }
    return text;
}

std::string formatValue(reg::Type type, const std::vector<unsigned char>& data, bool integers)
{
    // Only a double word of exactly four bytes is shown as a number, read little-endian and taken
    // as signed, so ff ff ff ff shows as -1; everything else shows as the type's code, a colon,
    // and its hex bytes.
    if (integers && type == reg::Type::DWord && data.size() == 4) {
        const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
        return std::to_string(static_cast<std::int32_t>(reg::fromLittleEndian(bytes)));
    }
    return std::to_string(static_cast<std::uint32_t>(type)) + ":" + hex(data);
}

void listKey(reg::Service& service, reg::Key key, const std::string& path, bool integers, std::string& out)
{
    out += "[" + path + "]\n";
    // Enumeration writes the name's length back into nameLen, so each call resets nameLen to the
    // buffer's full 16384 first.
    std::array<char, 16384> name{};
    for (std::uint32_t index = 0;; ++index) {
        // The data buffer is 64 KiB, remade for each value. Any result but Success ends the list,
        // including a name or data too large for its buffer.
        std::vector<unsigned char> data(1 << 16);
        auto nameLen = static_cast<std::uint32_t>(name.size());
        auto size = static_cast<std::uint32_t>(data.size());
        reg::Type type = reg::Type::None;
        if (service.enumValue(key, index, name.data(), &nameLen, &type, data.data(), &size) != reg::Result::Success)
            break;
        data.resize(size);
        out += std::string(name.data(), nameLen) + " = " + formatValue(type, data, integers) + "\n";
    }
    // All subkey names are collected before any subkey is opened, so this key's enumeration
    // finishes first.
    std::vector<std::string> children;
    for (std::uint32_t index = 0;; ++index) {
        auto nameLen = static_cast<std::uint32_t>(name.size());
        if (service.enumKey(key, index, name.data(), &nameLen) != reg::Result::Success)
            break;
        children.emplace_back(name.data(), nameLen);
    }
    for (const auto& child : children) {
        reg::Key sub = reg::Key::Null;
        // A child that fails to open is skipped and leaves no line in the listing.
        if (service.openKey(key, child, reg::kRead, &sub) != reg::Result::Success)
            continue;
        // A child "Button1" of "FormAutoSize" lists as "[FormAutoSize\Button1]".
        listKey(service, sub, path + "\\" + child, integers, out);
        service.closeKey(sub);
    }
}

std::string list(reg::Service& service, reg::Key root, const std::string& path, bool integers)
{
    reg::Key key = reg::Key::Null;
    if (service.openKey(root, path, reg::kRead, &key) != reg::Result::Success)
        return "[" + path + "] missing\n";
    std::string out;
    listKey(service, key, path, integers, out);
    service.closeKey(key);
    return out;
}

}  // namespace

std::string listTree(reg::Service& service, reg::Key root, const std::string& path)
{
    return list(service, root, path, false);
}

std::string listIntegerTree(reg::Service& service, reg::Key root, const std::string& path)
{
    return list(service, root, path, true);
}
