// Wildcard matching.
#include "lib/wild.h"

#include <cstring>

// Patterns and names come from configuration files and from clients, so the
// matcher must not backtrack exponentially: after a failed attempt only the
// last star takes one more character. That is enough, because whatever an
// earlier star could take instead, the last one can take as well.
bool matchWildcards(const char* pattern, const char* string)
{
    if (!string)
        return pattern && std::strcmp(pattern, "*") == 0;
    if (!pattern)
        return true;
    const char* star = nullptr;     // the pattern just after the last star
    const char* star_at = nullptr;  // where in the string that star's run ends
    while (*string) {
        if (*pattern == '*') {
            if (pattern[1] == '\0')
                return true;
            star = ++pattern;
            star_at = string;
            continue;
        }
        if (*pattern == '?') {
            ++pattern;
            ++string;
            continue;
        }
        if (*pattern) {
            const char* literal = pattern[0] == '\\' && pattern[1] ? pattern + 1 : pattern;
            if (*literal == *string) {
                pattern = literal + 1;
                ++string;
                continue;
            }
        }
        if (!star)
            return false;
        pattern = star;
        string = ++star_at;
    }
    // An empty rest of the string takes no pattern but one final star.
    return *pattern == '\0' || std::strcmp(pattern, "*") == 0;
}
