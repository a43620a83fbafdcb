// Tokens and arguments of the command language.
#include "lib/strutils.h"

#include <cstdio>
#include <cstring>

#include "core/ortz.h"

namespace ortz {
static inline unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

int strcasecmp(const char* a, const char* b)
{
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
        int d = Fold(static_cast<unsigned char>(text[i])) - Fold(static_cast<unsigned char>(word[i]));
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
    while (*text && IsSpace(*text) && *text != '\n')
        ++text;
    const char* end = text;
    while (*end && *end != '\n')
        ++end;
    while (end > text && IsSpace(end[-1]))
        --end;
    return std::string(text, end);
}

int GetTwoArguments(const char* text, int* val1, int* val2, int* val1_unit, int* val2_unit)
{
    char unit1 = 's', unit2 = 's';
    *val1 = 0;
    *val2 = 0;
    *val1_unit = Scr.MyDisplayWidth;
    *val2_unit = Scr.MyDisplayHeight;
    if (std::sscanf(text, "%d %d", val1, val2) == 2)
        return 2;
    if (std::sscanf(text, "%d%c %d%c", val1, &unit1, val2, &unit2) == 4) {
        if (unit1 == 'p' || unit1 == 'P')
            *val1_unit = 100;
        if (unit2 == 'p' || unit2 == 'P')
            *val2_unit = 100;
        return 2;
    }
    *val1 = 0;
    *val2 = 0;
    return 0;
}

int GetOneArgument(const char* text, long* val)
{
    *val = 0;
    if (std::sscanf(text, "%ld", val) == 1)
        return 1;
    *val = 0;
    return 0;
}
