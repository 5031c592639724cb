// How names compare and how long the platform counts them. The table of case
// pairs was checked against Wine's registry for every character of the Basic
// Multilingual Plane; these cases pin the kinds of pair it holds.

#include "registry/NameFold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Pair {
    const char* why;
    std::string a;
    std::string b;
    bool same;
};

TEST(NameFold, NamesAreOneWhereThePlatformsCasePairsAre)
{
    const Pair cases[] = {
        {"ASCII", "Width0", "WIDTH0", true},
        {"Latin-1", "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},             // Été, éTÉ
        {"Greek", "\xCE\xA3", "\xCF\x83", true},                                   // Σ σ
        {"final sigma is its own letter", "\xCF\x82", "\xCF\x83", false},          // ς σ
        {"a pair across byte lengths", "\xC8\xBA", "\xE2\xB1\xA5", true},          // Ⱥ ⱥ
        {"the Kelvin sign is not k", "\xE2\x84\xAA", "k", false},
        {"dotted capital I is not i", "\xC4\xB0", "i", false},
        {"capital sharp s is not sharp s", "\xE1\xBA\x9E", "\xC3\x9F", false},
        {"a title-case digraph is not its lower case", "\xC7\x85", "\xC7\x86", false},  // ǅ ǆ
        {"beyond the Basic Multilingual Plane nothing folds", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", false},
        {"bytes that are not UTF-8 are kept", "K\xFE", "k\xFE", true},
        {"a cut sequence is bytes, not a letter", "\xC3", "\xC3\xA9", false},
        {"an overlong form is bytes, not the letter", "\xC1\x81", "a", false},
    };
    for (const Pair& c : cases)
        EXPECT_EQ(reg::sameName(c.a, c.b), c.same) << c.why;
    EXPECT_EQ(reg::foldName("K\xFE\xC3\x89"), "k\xFE\xC3\xA9");
}

// Below U+0080 only the ASCII letters fold. The characters just beyond
// their ends ('@' and '[' beside the capitals, '`' and '{' beside the small
// letters) lie 32 apart as a letter and its pair do, and must not fold:
// each of the eight folds to the fold given here and is one name with
// exactly those of the others whose fold is the same. ASCII is folded apart
// from the characters that are decoded, so each is also checked inside an
// ASCII name and between letters beyond ASCII.
TEST(NameFold, TheAsciiLettersFoldAndTheCharactersBesideThemDoNot)
{
    const struct {
        char c;
        char folded;
    } characters[] = {
        {'@', '@'}, {'A', 'a'}, {'Z', 'z'}, {'[', '['}, {'`', '`'}, {'a', 'a'}, {'z', 'z'}, {'{', '{'},
    };
    const struct {
        const char* where;
        std::string before, after;
        std::string foldedBefore, foldedAfter;
    } places[] = {
        {"alone", "", "", "", ""},
        {"inside a name", "Top", "Left", "top", "left"},
        {"between letters beyond ASCII", "\xC3\x89", "\xCE\xA3", "\xC3\xA9", "\xCF\x83"},  // É Σ, é σ
    };
    for (const auto& place : places) {
        const auto within = [&](char c) { return place.before + c + place.after; };
        for (const auto& one : characters) {
            EXPECT_EQ(reg::foldName(within(one.c)), place.foldedBefore + one.folded + place.foldedAfter)
                << "'" << one.c << "' " << place.where;
            for (const auto& other : characters) {
                EXPECT_EQ(reg::sameName(within(one.c), within(other.c)), one.folded == other.folded)
                    << "'" << one.c << "' and '" << other.c << "' " << place.where;
            }
        }
    }
}

TEST(NameFold, LengthsCountUtf16CodeUnits)
{
    const struct {
        std::string text;
        std::size_t units;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},
        {"\xE2\x82\xAC", 1},
        {"\xF0\x9F\x98\x80", 2},
        {"\xFF\xFE", 2},
        {"\xED\xA0\x80", 3},  // an encoded surrogate is three bytes that are not UTF-8
        {std::string("a\0b", 3), 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reg::utf16Length(c.text), c.units) << c.text;
}

// What the wide calls are given for a narrow name or text, one unit for each
// that utf16Length counts, and that it comes back as the same bytes.
TEST(NameFold, NarrowTextCrossesToUtf16AndBackByteForByte)
{
    const struct {
        const char* why;
        std::string narrow;
        std::u16string wide;
    } cases[] = {
        {"ASCII", "Top", u"Top"},
        {"Latin-1", "\xC3\x89t\xC3\xA9", u"\u00C9t\u00E9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"beyond the Basic Multilingual Plane", "x\xF0\x9F\x98\x80", u"x\U0001F600"},
        {"a byte that is not UTF-8", "K\xFE", {u'K', 0xDCFE}},
        {"a cut sequence", "\xC3", {0xDCC3}},
        {"an encoded surrogate", "\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}},
        {"an overlong form", "\xC1\x81", {0xDCC1, 0xDC81}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
        {"a stray byte after a pair", "\xF0\x9F\x98\x80\x80", {0xD83D, 0xDE00, 0xDC80}},
        {"a NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(reg::toUtf16(c.narrow) == c.wide) << c.why;
        EXPECT_EQ(reg::fromUtf16(c.wide), c.narrow) << c.why;
        EXPECT_EQ(reg::utf16Length(c.narrow), c.wide.size()) << c.why;
    }
}

// Another program may keep a lone surrogate that stands for no byte; it
// reads as the replacement character.
TEST(NameFold, ALoneSurrogateOfAnotherProgramReadsAsTheReplacementCharacter)
{
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::u16string wide;
        std::string narrow;
    } cases[] = {
        {{0xD800}, replacement},
        {{u'a', 0xD83D}, "a" + replacement},
        {{0xD83D, u'a'}, replacement + "a"},
        {{0xDC7F}, replacement},
        {{0xDD00}, replacement},
        {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reg::fromUtf16(c.wide), c.narrow) << c.wide.size();
}

}  // namespace
