// Tokens and arguments of the command language: the token reader with its
// quoting rules, trimming copies, the numeric argument readers and the
// program's own case-insensitive compare (folds A-Z only). Numbers from
// outside saturate at the ends of their type instead of wrapping.
#pragma once

#include <climits>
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

// Reads one decimal integer as a "%d" scan would (white space first, an
// optional sign) and moves p past it; a value beyond the int range is
// saturated to its end, never wrapped. False, p unmoved, when none is there.
bool ReadInt(const char*& p, int& value);

// Positions and sizes as the X protocol carries them (16 bits).
constexpr int kMinCoord = -32768;
constexpr int kMaxCoord = 32767;
constexpr int kMaxSize = 32767;

// v brought into [lo, hi].
constexpr int ClampTo(long long v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : static_cast<int>(v);
}
constexpr int ClampInt(long long v) { return ClampTo(v, INT_MIN, INT_MAX); }
constexpr int ClampCoord(long long v) { return ClampTo(v, kMinCoord, kMaxCoord); }
constexpr int ClampSize(long long v) { return ClampTo(v, 1, kMaxSize); }

// A numeric argument in pixels: value x unit / 100, wide enough for any
// pair of ints.
constexpr long long ArgPixels(int value, int unit)
{
    return static_cast<long long>(value) * unit / 100;
}

// Two numbers with optional unit letters ("50p 20p"); units are the screen
// width and height given (percent of the screen) or 100 (pixels). Returns 2
// or 0. Commands read them with GetTwoArguments (core/ortz.h).
int ReadTwoArguments(const char* text, int* val1, int* val2, int* val1_unit, int* val2_unit,
                     int screen_width, int screen_height);

// One integer (saturated to the long range); anything after it is ignored.
// Returns 1 or 0.
int GetOneArgument(const char* text, long* val);
