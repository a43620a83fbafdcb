// The token reader, the argument readers and the case rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/ortz.h"
#include "lib/envvar.h"
#include "lib/strutils.h"
#include "lib/wild.h"

namespace {

// A text, the first token without its quotes and escapes, and what is left to read.
struct TokenCase {
    const char* text;
    const char* token;
    const char* rest;
};

TEST(GetNextToken, QuotingAndRest)
{
    // Quotes may open and close inside a word without ending it, so ab"c d"e is one token. A
    // backslash takes the next character literally, inside quotes too. A missing closing quote
    // ends at the end of the text.
    const TokenCase cases[] = {
        {"   ", "", ""},
        {"\"a b\"c d", "a bc", "d"},
        {"\"\"", "", ""},
        {"x\\ y z", "x y", "z"},
        {"ab\"c d\"e rest", "abc de", "rest"},
        {"Raise  two", "Raise", " two"},  // only one separator is skipped
        {"a\\\"b", "a\"b", ""},
        {"\"in \\\"q\\\" side\"", "in \"q\" side", ""},
        {"\"unterminated run", "unterminated run", ""},
        {"trail\\", "trail\\", ""},  // a lone backslash at the end is literal
        {"word\n", "word", ""},
        {"\t lead tail", "lead", "tail"},
    };
    for (const auto& c : cases) {
        std::string token;
        const char* rest = GetNextToken(c.text, token);
        EXPECT_EQ(token, c.token) << "text: " << c.text;
        // At the end of the text the rest is an empty string, not null, so callers can go on
        // reading.
        ASSERT_NE(rest, nullptr);
        EXPECT_STREQ(rest, c.rest) << "text: " << c.text;
    }
}

TEST(GetNextToken, NullTextGivesNullRest)
{
    // Old contents show that the token is cleared even when there is no text.
    std::string token = "stale";
    EXPECT_EQ(GetNextToken(nullptr, token), nullptr);
    EXPECT_TRUE(token.empty());
}

TEST(StripAndCopy, WhiteSpaceAndLines)
{
    // stripcpy trims both ends and takes null as empty; CopyString also stops at the first
    // newline, so a text starting with one gives nothing.
    EXPECT_EQ(stripcpy("  a b \n"), "a b");
    EXPECT_EQ(stripcpy(" \t\n"), "");
    EXPECT_EQ(stripcpy(nullptr), "");
    EXPECT_EQ(CopyString("  name  \nsecond line"), "name");
    EXPECT_EQ(CopyString("\nafter"), "");
    EXPECT_EQ(CopyString(" x\t"), "x");
}

// Sets the screen size in the global Scr, since a number without a unit is measured against it.
class ArgumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scr.MyDisplayWidth = 1024;
        Scr.MyDisplayHeight = 768;
    }
};

// The number of arguments read, their values, and the unit of each: 100 after a p, otherwise the
// screen's width or height.
struct TwoArgCase {
    const char* text;
    int count, v1, v2, u1, u2;
};

TEST_F(ArgumentTest, TwoArguments)
{
    // The plain form of two numbers is tried first and ignores what follows, so in "50 20p" the p
    // has no effect. With a unit after the first number the second needs one too: "3x3" fails for
    // want of a character, and a newline will do.
    const TwoArgCase cases[] = {
        {"10 20", 2, 10, 20, 1024, 768},
        {"50p 20p", 2, 50, 20, 100, 100},
        {"50 20p", 2, 50, 20, 1024, 768},  // the plain form already succeeds
        {"50P 20x", 2, 50, 20, 100, 768},
        {"3x3", 0, 0, 0, 1024, 768},
        {"3x3\n", 2, 3, 3, 1024, 768},  // the kept newline is the second unit
        {"  -5p +7p", 2, -5, 7, 100, 100},
        {"abc", 0, 0, 0, 1024, 768},
        {"", 0, 0, 0, 1024, 768},
        // Beyond the int range a number saturates; it never wraps.
        {"99999999999 -99999999999", 2, INT_MAX, INT_MIN, 1024, 768},
        {"2147483647 -2147483648", 2, INT_MAX, INT_MIN, 1024, 768},
        {"2147483648p -2147483649p", 2, INT_MAX, INT_MIN, 100, 100},
        {"123456789012345678901234567890 0", 2, INT_MAX, 0, 1024, 768},
        {"3000000 5", 2, 3000000, 5, 1024, 768},
        {"- 5", 0, 0, 0, 1024, 768},
        {"5 +", 0, 0, 0, 1024, 768},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows which outputs were written. The units are checked for failed reads
        // too, as they must then hold the screen size; the values count only when both were read.
        int v1 = -1, v2 = -1, u1 = -1, u2 = -1;
        int n = GetTwoArguments(c.text, &v1, &v2, &u1, &u2);
        EXPECT_EQ(n, c.count) << c.text;
        if (n == 2) {
            EXPECT_EQ(v1, c.v1) << c.text;
            EXPECT_EQ(v2, c.v2) << c.text;
        }
        EXPECT_EQ(u1, c.u1) << c.text;
        EXPECT_EQ(u2, c.u2) << c.text;
    }
}

TEST_F(ArgumentTest, OneArgument)
{
    long v = -1;
    EXPECT_EQ(GetOneArgument("5p", &v), 1);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(GetOneArgument("  -12 rest", &v), 1);
    EXPECT_EQ(v, -12);
    EXPECT_EQ(GetOneArgument("x5", &v), 0);
    // A failed read sets the value to 0 instead of leaving the -12 from before.
    EXPECT_EQ(v, 0);
    EXPECT_EQ(GetOneArgument("-99999999999", &v), 1);
    // Fits a 64-bit long, so it is kept whole where an int would saturate.
    EXPECT_EQ(v, -99999999999L);
    EXPECT_EQ(GetOneArgument("99999999999999999999999", &v), 1);
    EXPECT_EQ(v, LONG_MAX);
    EXPECT_EQ(GetOneArgument("-99999999999999999999999", &v), 1);
    EXPECT_EQ(v, LONG_MIN);
}

TEST(ReadIntTest, SaturatesAndMovesPastTheNumber)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
        const char* rest;
    } const cases[] = {
        {"  42 x", true, 42, " x"},
        {"-99999999999", true, INT_MIN, ""},
        {"+4294967297", true, INT_MAX, ""},  // would wrap to 1 in 32 bits
        {"0x10", true, 0, "x10"},
        {"+", false, 0, "+"},
        {"", false, 0, ""},
    };
    for (const auto& c : cases) {
        // ReadInt moves p behind the number it took. When there is no digit p stays put, so a lone
        // sign is still there to read. Only decimal is read: 0x10 gives 0 and leaves x10.
        const char* p = c.text;
        int v = 0;
        EXPECT_EQ(ReadInt(p, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_STREQ(p, c.rest) << c.text;
    }
}

TEST(CaseRules, CompareFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(ortz::strcasecmp("Menu", "menu"), 0);
    EXPECT_NE(ortz::strcasecmp("Menu", "MenuFont"), 0);
    EXPECT_EQ(ortz::strcasecmp("Menu", "MenuFont"), 1);  // lengths differ
    // These bytes are an upper and lower case pair in Latin-1, yet they must differ.
    EXPECT_NE(ortz::strcasecmp("\xc4", "\xe4"), 0);      // no folding beyond A-Z
    EXPECT_EQ(ortz::strcasecmp("", ""), 0);
    EXPECT_EQ(ortz::strncasecmp("QuitScreen", "Quit", 4), 0);
    // The first string ends before four characters, so it is not a match for the longer one.
    EXPECT_NE(ortz::strncasecmp("Qu", "Quit", 4), 0);
    EXPECT_EQ(ortz::strncasecmp("RAISE now", "raise", 5), 0);
}

struct WildCase {
    const char* pattern;
    const char* string;
    bool match;
};

TEST(Wildcards, Table)
{
    // A backslash makes the next character literal. Once the string has run out, what is left of
    // the pattern must be empty or exactly one star: for "x**" against "x" the rest is "**", which
    // fails, and so does the "*?" of "x*?".
    const WildCase cases[] = {
        {"x*", "xterm", true},    {"*", "", true},          {"a?", "a", false},
        {"X*", "xterm", false},   {"*term", "xterm", true}, {"x?erm", "xterm", true},
        {"x**", "x", false},  // two trailing stars need a character
        {"x*?", "x", false},      {"\\*", "*", true},       {"\\*", "a", false},
        {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false}, {"abc", "ab", false},
        {"ab", "abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchWildcards(c.pattern, c.string), c.match) << c.pattern << " vs " << c.string;
}

// The matcher as first written, recursing at every star: the rules the
// linear matcher must keep.
bool ReferenceMatch(const char* pattern, const char* string)
{
    while (*string) {
        // Characters are left but no pattern, so the match must reach the whole string.
        if (!*pattern)
            return false;
        if (*pattern == '?') {
            ++pattern;
            ++string;
        } else if (*pattern == '*') {
            // A star at the end takes whatever remains. It needs its own case, as the loop below
            // would try an empty pattern against text that is not empty, and fail every time.
            if (pattern[1] == '\0')
                return true;
            // Tries the rest of the pattern at each position, beginning with the star taking
            // nothing. It stops before the closing null, so what follows a star is only tried with
            // a character left.
            for (const char* s = string; *s; ++s)
                if (ReferenceMatch(pattern + 1, s))
                    return true;
            return false;
        } else {
            // Steps over an escape to the character it protects; a backslash ending the pattern
            // stands for itself.
            if (*pattern == '\\' && pattern[1])
                ++pattern;
            if (*pattern != *string)
                return false;
            ++pattern;
            ++string;
        }
    }
    return *pattern == '\0' || std::strcmp(pattern, "*") == 0;
}

TEST(Wildcards, AgreesWithTheRecursiveRules)
{
    // A small alphabet makes matches, near misses and escapes common.
    std::mt19937 rng(20240611);
    const char pattern_chars[] = "ab*?\\";
    const char string_chars[] = "ab*?\\";
    // Builds a string of 0 to max_len characters from the first size characters of the alphabet.
    // Callers pass sizeof less one, to keep the closing null out.
    auto draw = [&rng](const char* alphabet, size_t size, size_t max_len) {
        std::string s(std::uniform_int_distribution<size_t>(0, max_len)(rng), ' ');
        for (char& c : s)
            c = alphabet[std::uniform_int_distribution<size_t>(0, size - 1)(rng)];
        return s;
    };
    int matches = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string p = draw(pattern_chars, sizeof pattern_chars - 1, 8);
        // Odd rounds use only a and b, which makes matches likelier; even rounds also put stars,
        // question marks and backslashes in the string, so escaped ones have something to match.
        std::string s = draw(string_chars, i % 2 ? 2 : sizeof string_chars - 1, 10);
        bool expected = ReferenceMatch(p.c_str(), s.c_str());
        matches += expected;
        ASSERT_EQ(matchWildcards(p.c_str(), s.c_str()), expected) << p << " vs " << s;
    }
    EXPECT_GT(matches, 1000);  // the cases were not all misses
}

TEST(Wildcards, ManyStarsFinish)
{
    // Backtracking at every star would take minutes here.
    std::string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += "*a";
    pattern += "*b";
    // There is no b to find, so a matcher that retries every star would go through all the ways to
    // share 4000 characters among 30 of them. With a b added the same pattern matches.
    const std::string title(4000, 'a');
    EXPECT_FALSE(matchWildcards(pattern.c_str(), title.c_str()));
    EXPECT_TRUE(matchWildcards(pattern.c_str(), (title + "b").c_str()));
}

TEST(Wildcards, NullArguments)
{
    // A null string counts as empty, so only a pattern that accepts the empty string matches it; a
    // null pattern matches.
    EXPECT_TRUE(matchWildcards("*", nullptr));
    EXPECT_FALSE(matchWildcards("x*", nullptr));
    EXPECT_TRUE(matchWildcards(nullptr, "anything"));
}

TEST(EnvExpand, References)
{
    // X is removed so that it expands to nothing, and the braces in ${X}y keep the y out of the
    // name. ORTZ_T holds a reference itself, to show that expansion makes a single pass.
    setenv("HOME", "/h", 1);
    unsetenv("X");
    setenv("ORTZ_T", "$HOME", 1);
    EXPECT_EQ(envDupExpand("$HOME/pix:${X}y"), "/h/pix:y");
    EXPECT_EQ(envDupExpand("a$1b"), "a$1b");          // a digit starts no name
    EXPECT_EQ(envDupExpand("${HOME"), "${HOME");      // no closing brace
    EXPECT_EQ(envDupExpand("$ORTZ_T/x"), "$HOME/x");  // values are not expanded again
    EXPECT_EQ(envDupExpand("$"), "$");
    EXPECT_EQ(envDupExpand("${HOME}${HOME}"), "/h/h");
}

}  // namespace
