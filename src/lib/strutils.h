// Tokens and arguments of the command language: the token reader with its
// quoting rules, trimming copies, the numeric argument readers and the
// program's own case-insensitive compare (folds A-Z only).
#pragma once

#include <string>

namespace ortz {
// 0 when equal ignoring the case of A-Z; 1 when the lengths differ.
int strcasecmp(const char* a, const char* b);
// 0 when the first n characters agree ignoring case.
int strncasecmp(const char* text, const char* word, int n);
}  // namespace ortz

// White space of the command language: blank, \t, \n, \v, \f, \r.
inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads the first token of `text` into `token` (quotes and backslash escapes
// removed) and returns the rest, which starts one separator after the token.
// A null text gives an empty token and a null rest.
const char* GetNextToken(const char* text, std::string& token);

// The text without leading and trailing white space.
std::string stripcpy(const char* text);

// The first line of text without leading and trailing white space.
std::string CopyString(const char* text);

// Two numbers with optional unit letters ("50p 20p"); units are the display
// width and height (percent of the screen) or 100 (pixels). Returns 2 or 0.
int GetTwoArguments(const char* text, int* val1, int* val2, int* val1_unit, int* val2_unit);

// One integer; anything after it is ignored. Returns 1 or 0.
int GetOneArgument(const char* text, long* val);
