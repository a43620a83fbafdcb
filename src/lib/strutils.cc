// Tokens and arguments of the command language.
#include "lib/strutils.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace ortz {
// Splits command text into tokens, trims it and reads its numbers. The numeric readers all rest on
// ScanSaturated, which moves the caller's pointer only on success, so reads can be chained along
// one text. ReadTwoArguments uses this to try plain numbers first and then start again for numbers
// with units.
static inline unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

int strcasecmp(const char* a, const char* b)
{
    // Equal lengths let the loop test only a's end. The result tells equality, not order: "b"
    // against "ab" gives 1.
    if (std::strlen(a) != std::strlen(b))
        return 1;
    for (; *a; ++a, ++b) {
        int d = Fold(static_cast<unsigned char>(*a)) - Fold(static_cast<unsigned char>(*b));
        if (d != 0)
            return d;
    }
    return 0;
}

int strncasecmp(const char* text, const char* word, int n)
{
    for (int i = 0; i < n; ++i) {
        int d = Fold(static_cast<unsigned char>(text[i])) -
                Fold(static_cast<unsigned char>(word[i]));
        // Stopping at either terminator keeps a short string from being read past its end.
        if (d != 0 || text[i] == '\0' || word[i] == '\0')
            return d;
    }
    return 0;
}
}  // namespace ortz

const char* GetNextToken(const char* text, std::string& token)
{
    token.clear();
    if (!text)
        return nullptr;
    const char* p = text;
    while (*p && IsSpace(*p))
        ++p;
    // Scan and unquote in one pass: the copy is what the scan consumed,
    // minus quote characters and escaping backslashes.
    while (*p && !IsSpace(*p)) {
        // Quotes may open inside a token: a"b c"d gives ab cd. An unclosed quote runs to the end
        // of the text.
        if (*p == '"') {
            if (p[1] == '"') {
                p += 2;
                continue;
            }
            ++p;
            while (*p && *p != '"') {
                if (*p == '\\' && p[1]) {
                    token += p[1];
                    p += 2;
                } else {
                    token += *p++;
                }
            }
            if (*p == '"')
                ++p;
        } else if (*p == '\\' && p[1]) {
            token += p[1];
            p += 2;
        } else {
            token += *p++;
        }
    }
    if (*p && IsSpace(*p))
        ++p;
    return p;
}

std::string stripcpy(const char* text)
{
    if (!text)
        return {};
    while (*text && IsSpace(*text))
        ++text;
    size_t n = std::strlen(text);
    while (n > 0 && IsSpace(text[n - 1]))
        --n;
    return std::string(text, n);
}

std::string CopyString(const char* text)
{
    // IsSpace counts '\n' as white space, so without the extra test a blank first line would yield
    // the second line's text.
    while (*text && IsSpace(*text) && *text != '\n')
        ++text;
    const char* end = text;
    while (*end && *end != '\n')
        ++end;
    while (end > text && IsSpace(end[-1]))
        --end;
    return std::string(text, end);
}

namespace {

// The digits of a "%d" or "%ld" scan, saturated into [lo, hi].
bool ScanSaturated(const char*& p, long long lo, long long hi, long long& value)
{
    const char* q = p;
    while (IsSpace(*q))
        ++q;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+')
        ++q;
    if (*q < '0' || *q > '9')
        return false;
    long long magnitude = 0;
    bool huge = false;  // beyond every limit: the value is the range's end
    for (; *q >= '0' && *q <= '9'; ++q) {
        // The limit leaves room for one more digit, so the multiplication cannot overflow. Digits
        // beyond it are still consumed, which puts p past the whole number.
        if (magnitude > (LLONG_MAX - 9) / 10)
            huge = true;
        else
            magnitude = magnitude * 10 + (*q - '0');
    }
    const long long v = negative ? -magnitude : magnitude;
    if (huge)
        value = negative ? lo : hi;
    else
        value = v < lo ? lo : v > hi ? hi : v;
    p = q;
    return true;
}

}  // namespace

bool ReadInt(const char*& p, int& value)
{
    long long v = 0;
    if (!ScanSaturated(p, INT_MIN, INT_MAX, v))
        return false;
    value = static_cast<int>(v);
    return true;
}

int ReadTwoArguments(const char* text, int* val1, int* val2, int* val1_unit, int* val2_unit,
                     int screen_width, int screen_height)
{
    *val1 = 0;
    *val2 = 0;
    *val1_unit = screen_width;
    *val2_unit = screen_height;
    // "%d %d": two integers, blanks between them optional.
    const char* p = text;
    int a = 0, b = 0;
    // Text after the second number is ignored. "50p 20p" fails here at the first 'p', with the
    // outputs still at their defaults.
    if (ReadInt(p, a) && ReadInt(p, b)) {
        *val1 = a;
        *val2 = b;
        return 2;
    }
    // "%d%c %d%c": each integer must be followed by one character, whatever
    // it is; p or P makes that value pixels.
    p = text;
    if (!ReadInt(p, a) || !*p)
        return 0;
    const char unit1 = *p++;
    // The second unit character is required too: "50p 20" returns 0.
    if (!ReadInt(p, b) || !*p)
        return 0;
    const char unit2 = *p;
    *val1 = a;
    *val2 = b;
    // A unit of 100 cancels the division in ArgPixels: 50p gives 50, while a plain 50 on a
    // 1920-pixel width gives 960.
    if (unit1 == 'p' || unit1 == 'P')
        *val1_unit = 100;
    if (unit2 == 'p' || unit2 == 'P')
        *val2_unit = 100;
    return 2;
}

int GetOneArgument(const char* text, long* val)
{
    *val = 0;
    long long v = 0;
    if (!ScanSaturated(text, LONG_MIN, LONG_MAX, v))
        return 0;
    *val = static_cast<long>(v);
    return 1;
}
