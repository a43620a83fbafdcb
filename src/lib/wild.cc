// Wildcard matching.
#include "lib/wild.h"

#include <cstring>

bool matchWildcards(const char* pattern, const char* string)
{
    if (!string)
        return pattern && std::strcmp(pattern, "*") == 0;
    if (!pattern)
        return true;
    while (*string) {
        if (!*pattern)
            return false;
        if (*pattern == '?') {
            ++pattern;
            ++string;
        } else if (*pattern == '*') {
            if (pattern[1] == '\0')
                return true;
            for (const char* s = string; *s; ++s)
                if (matchWildcards(pattern + 1, s))
                    return true;
            return false;
        } else {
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
