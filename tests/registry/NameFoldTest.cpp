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

}  // namespace
