/*
 * Converts text between UTF-8 and UTF-16LE byte strings, checks UTF-8, and shortens and escapes
 * text for messages. decodeUtf8 is the shared check: toUtf16le, isUtf8 and forMessage each call it
 * only at bytes of 0x80 and above, and treat a length of 0 as one byte standing alone. Code points
 * above U+FFFF are split into surrogate pairs on the way to UTF-16 and joined again on the way
 * back.
 */
#include "tools/TextCodec.h"

#include "registry/NameFold.h"

#include <cstdint>
#include <cstdio>

namespace regtool {

namespace {

// Low byte first, the order UTF-16LE keeps each 16-bit unit in.
void putUnit(std::string& out, std::uint32_t unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

// Callers pass at most 0x10FFFF; a lone surrogate from fromUtf16le takes the three-byte branch.
void putUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The code point of a well-formed UTF-8 sequence at text[i], and its length;
// length 0 when the bytes there are not one.
std::uint32_t decodeUtf8(const std::string& text, std::size_t i, std::size_t& length)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    length = 0;
    std::size_t count = 0;
    std::uint32_t cp = 0;
    // Leads 0xC0 and 0xC1 fall to the else branch because they could only begin overlong two-byte
    // forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= count; ++k) {
        // The size test catches a sequence cut short at the end of the text before any byte past
        // it is read.
        if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by count: E0 80 80 decodes to 0, below least[2] = 0x800, so this overlong form is
    // refused.
    const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[count] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    length = count + 1;
    return cp;
}

}  // namespace

std::string toUtf16le(const std::string& narrow)
{
    std::string out;
    for (std::size_t i = 0; i < narrow.size();) {
        const auto lead = static_cast<unsigned char>(narrow[i]);
        std::size_t length = 1;
        std::uint32_t cp = lead;
        // A byte that begins no valid sequence becomes the code point of its value, so a lone 0xE9
        // gives the unit 0x00E9.
        if (lead >= 0x80) {
            cp = decodeUtf8(narrow, i, length);
            if (length == 0) {
                cp = lead;
                length = 1;
            }
        }
        // U+1F600 gives 0xF600 after the subtraction, then high 0xD800|0x3D = 0xD83D and low
        // 0xDC00|0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            putUnit(out, 0xD800 | (cp >> 10));
            putUnit(out, 0xDC00 | (cp & 0x3FF));
        } else {
            putUnit(out, cp);
        }
        i += length;
    }
    return out;
}

std::string fromUtf16le(const std::string& wide)
{
    std::string out;
    // A final odd byte is dropped, as each pass needs two bytes for one unit.
    for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
        std::uint32_t unit = static_cast<unsigned char>(wide[i]) | (static_cast<unsigned char>(wide[i + 1]) << 8);
        // The pair is joined only when a low surrogate follows; otherwise the high surrogate is
        // written alone.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < wide.size()) {
            const std::uint32_t low =
                static_cast<unsigned char>(wide[i + 2]) | (static_cast<unsigned char>(wide[i + 3]) << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        putUtf8(out, unit);
    }
    return out;
}

bool isUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        decodeUtf8(text, i, length);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string forMessage(const std::string& text, std::size_t most)
{
    std::string out;
    std::size_t i = 0;
    // Counts characters, not bytes: a well-formed multi-byte sequence counts as one and is copied
    // whole.
    for (std::size_t characters = 0; i < text.size() && characters < most; ++characters) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (byte >= 0x80)
            decodeUtf8(text, i, length);
        if (length > 1) {
            out += text.substr(i, length);
            i += length;
            continue;
        }
        ++i;
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += static_cast<char>(byte);
        }
    }
    // The "..." is added only when bytes remain after `most` characters.
    return i < text.size() ? out + "..." : out;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    // A prefix longer than the text is refused by the size test before any comparison.
    return text.size() >= prefix.size() && reg::sameName(text.substr(0, prefix.size()), prefix);
}

}  // namespace regtool
