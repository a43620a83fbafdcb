// Environment references in paths.
#include "lib/envvar.h"

#include <cctype>
#include <cstdlib>

// Copies path text in one left-to-right pass, replacing each reference with what getenv returns.
// Values go straight to the output, so a '$' inside one is plain text. A '$' that starts no
// complete reference is copied as it stands.
static bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
static bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string envDupExpand(const char* text)
{
    std::string out;
    const char* p = text;
    while (*p) {
        if (*p == '$') {
            const char* name = nullptr;
            size_t len = 0;
            const char* after = nullptr;
            if (p[1] == '{') {
                const char* q = p + 2;
                // The first character is not tested here: ${1A} is looked up, while $1A stays
                // literal.
                while (IsNameChar(*q))
                    ++q;
                if (*q == '}') {
                    name = p + 2;
                    len = static_cast<size_t>(q - name);
                    after = q + 1;
                }
            } else if (IsNameStart(p[1])) {
                const char* q = p + 1;
                while (IsNameChar(*q))
                    ++q;
                name = p + 1;
                len = static_cast<size_t>(q - name);
                after = q;
            }
            // An unclosed "${HOME" leaves name null, so only its '$' is copied and scanning
            // resumes at '{'.
            if (name) {
                const char* value = std::getenv(std::string(name, len).c_str());
                if (value)
                    out += value;
                p = after;
                continue;
            }
        }
        out += *p++;
    }
    return out;
}
