// The token reader, the argument readers and the case rules.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ortz.h"
#include "lib/envvar.h"
#include "lib/strutils.h"
#include "lib/wild.h"

namespace {

struct TokenCase {
    const char* text;
    const char* token;
    const char* rest;
};

TEST(GetNextToken, QuotingAndRest)
{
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
        ASSERT_NE(rest, nullptr);
        EXPECT_STREQ(rest, c.rest) << "text: " << c.text;
    }
}

TEST(GetNextToken, NullTextGivesNullRest)
{
    std::string token = "stale";
    EXPECT_EQ(GetNextToken(nullptr, token), nullptr);
    EXPECT_TRUE(token.empty());
}

TEST(StripAndCopy, WhiteSpaceAndLines)
{
    EXPECT_EQ(stripcpy("  a b \n"), "a b");
    EXPECT_EQ(stripcpy(" \t\n"), "");
    EXPECT_EQ(stripcpy(nullptr), "");
    EXPECT_EQ(CopyString("  name  \nsecond line"), "name");
    EXPECT_EQ(CopyString("\nafter"), "");
    EXPECT_EQ(CopyString(" x\t"), "x");
}

class ArgumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scr.MyDisplayWidth = 1024;
        Scr.MyDisplayHeight = 768;
    }
};

struct TwoArgCase {
    const char* text;
    int count, v1, v2, u1, u2;
};

TEST_F(ArgumentTest, TwoArguments)
{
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
    };
    for (const auto& c : cases) {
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
    EXPECT_EQ(v, 0);
}

TEST(CaseRules, CompareFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(ortz::strcasecmp("Menu", "menu"), 0);
    EXPECT_NE(ortz::strcasecmp("Menu", "MenuFont"), 0);
    EXPECT_EQ(ortz::strcasecmp("Menu", "MenuFont"), 1);  // lengths differ
    EXPECT_NE(ortz::strcasecmp("\xc4", "\xe4"), 0);      // no folding beyond A-Z
    EXPECT_EQ(ortz::strcasecmp("", ""), 0);
    EXPECT_EQ(ortz::strncasecmp("QuitScreen", "Quit", 4), 0);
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
    const WildCase cases[] = {
        {"x*", "xterm", true},
        {"*", "", true},
        {"a?", "a", false},
        {"X*", "xterm", false},
        {"*term", "xterm", true},
        {"x?erm", "xterm", true},
        {"x**", "x", false},  // two trailing stars need a character
        {"x*?", "x", false},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"abc", "ab", false},
        {"ab", "abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchWildcards(c.pattern, c.string), c.match)
            << c.pattern << " vs " << c.string;
}

TEST(Wildcards, NullArguments)
{
    EXPECT_TRUE(matchWildcards("*", nullptr));
    EXPECT_FALSE(matchWildcards("x*", nullptr));
    EXPECT_TRUE(matchWildcards(nullptr, "anything"));
}

TEST(EnvExpand, References)
{
    setenv("HOME", "/h", 1);
    unsetenv("X");
    setenv("ORTZ_T", "$HOME", 1);
    EXPECT_EQ(envDupExpand("$HOME/pix:${X}y"), "/h/pix:y");
    EXPECT_EQ(envDupExpand("a$1b"), "a$1b");        // a digit starts no name
    EXPECT_EQ(envDupExpand("${HOME"), "${HOME");    // no closing brace
    EXPECT_EQ(envDupExpand("$ORTZ_T/x"), "$HOME/x");  // values are not expanded again
    EXPECT_EQ(envDupExpand("$"), "$");
    EXPECT_EQ(envDupExpand("${HOME}${HOME}"), "/h/h");
}

}  // namespace
