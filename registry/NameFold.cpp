/*
 * Folds key and value names so that they compare without regard to case, and converts them between
 * UTF-8 and UTF-16 so that bytes which are not UTF-8 survive the trip. foldName, toUtf16 and
 * utf16Length all read the text through decode, so they agree on which bytes are malformed: each
 * such byte is kept as it is, escaped as one code unit, and counted as one. fold maps a single
 * code point through the sorted table of runs, and encode writes the results back as UTF-8.
 * fromUtf16 undoes toUtf16, turning each escape back into its byte.
 */
#include "registry/NameFold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace reg {

namespace {

// A run covers the code points from first to last, spaced by step, and each of them folds by
// adding offset. For example, a run with first 10, last 16, step 2 and offset 1 folds 10, 12, 14
// and 16 to 11, 13, 15 and 17, and leaves 11 as it is.
struct FoldRun {
    char32_t first;
    char32_t last;
    char32_t step;
    std::int32_t offset;
};

// upper_bound only finds the one run that can hold a code point if the runs are sorted by first
// and do not overlap.
constexpr FoldRun kRuns[] = {
#include "registry/NameFoldTable.inc"
};

// ASCII is folded directly. For other code points, upper_bound finds the first run that starts
// past the code; the run before it is the only candidate. A code below every run, past that run's
// last, or off its step is its own fold.
char32_t fold(char32_t code)
{
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
    const auto* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), code,
                                       [](char32_t c, const FoldRun& r) { return c < r.first; });
    if (run == std::begin(kRuns))
        return code;
    --run;
    if (code > run->last || (code - run->first) % run->step != 0)
        return code;
    // offset is signed, so a run may fold downward; the sum is taken in int32 before it is cast
    // back.
    return static_cast<char32_t>(static_cast<std::int32_t>(code) + run->offset);
}

// Decodes one well-formed UTF-8 sequence at `at` (no overlong forms, no
// surrogates, nothing past U+10FFFF); 0 when the bytes there are not one.
std::size_t decode(std::string_view text, std::size_t at, char32_t& code)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // Lead bytes C0 and C1 could only begin overlong two-byte forms, and F5 to FF go past
    // U+10FFFF, so they are refused at once. The min check catches overlong three- and four-byte
    // forms: E0 80 80 decodes to 0, which is below 0x800.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, and no byte past the end is read.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void encode(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The low surrogates that stand for the bytes of a name that are not UTF-8.
constexpr char16_t kByteEscape = 0xDC00;
// Only bytes 0x80 to 0xFF are ever escaped, because a byte below 0x80 is always a valid one-byte
// sequence.
constexpr char16_t kFirstEscapedByte = kByteEscape + 0x80;
constexpr char16_t kLastEscapedByte = kByteEscape + 0xFF;

}  // namespace

std::string foldName(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        // Most names are ASCII, and the re-layout pass folds one at every read:
        // an ASCII byte is its own code point, folded without decoding.
        if (const auto c = static_cast<unsigned char>(name[at]); c < 0x80) {
            folded += static_cast<char>(fold(c));
            ++at;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = decode(name, at, code);
        // A byte here is 0x80 or above and begins no sequence, so it is copied unfolded.
        if (length == 0) {
            folded += name[at++];
        } else if (length == 4) {
            folded.append(name.substr(at, 4));
            at += 4;
        } else {
            encode(fold(code), folded);
            at += length;
        }
    }
    return folded;
}

std::u16string toUtf16(std::string_view text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = decode(text, at, code);
        if (length == 0) {
            wide += static_cast<char16_t>(kByteEscape + static_cast<unsigned char>(text[at++]));
        } else if (code >= 0x10000) {
            wide += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            at += length;
        } else {
            wide += static_cast<char16_t>(code);
            at += length;
        }
    }
    return wide;
}

std::string fromUtf16(std::u16string_view text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        // Pairs are tested first and their low unit is consumed with ++at, so that a paired low
        // unit in DC80 to DCFF is never read as an escaped byte.
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF) {
            encode(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[at + 1] - 0xDC00), narrow);
            ++at;
        } else if (unit >= kFirstEscapedByte && unit <= kLastEscapedByte) {
            narrow += static_cast<char>(unit - kByteEscape);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            encode(0xFFFD, narrow);
        } else {
            encode(unit, narrow);
        }
    }
    return narrow;
}

// Both names are folded in full on every call.
bool sameName(std::string_view a, std::string_view b) { return foldName(a) == foldName(b); }

std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++units;
            ++at;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = decode(text, at, code);
        // A malformed byte counts one unit and advances one byte, matching its single escape in
        // toUtf16; a four-byte sequence counts two units, as its surrogate pair.
        units += length == 4 ? 2 : 1;
        at += length == 0 ? 1 : length;
    }
    return units;
}

}  // namespace reg
