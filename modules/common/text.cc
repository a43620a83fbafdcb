// Decoding titles.
#include "text.h"

namespace ortzmods {

namespace {

// The character at s[i] and its length in bytes.
char32_t NextChar(std::string_view s, size_t i, size_t* len)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = n > 0 && i + n <= s.size();
    for (size_t k = 1; valid && k < n; ++k)
        valid = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
    char32_t cp = c;
    if (valid && n > 1) {
        cp = c & (0x7f >> n);
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        // Over-long forms and surrogates are no characters.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || (cp >= 0xd800 && cp < 0xe000) || cp > 0x10ffff)
            valid = false;
    }
    if (!valid) {
        *len = 1;
        return c;
    }
    *len = n;
    return cp;
}

void Append(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

}  // namespace

std::u32string DecodeTitle(std::string_view s, size_t max_chars)
{
    std::u32string out;
    for (size_t i = 0, len = 0; i < s.size() && out.size() < max_chars; i += len) {
        char32_t cp = NextChar(s, i, &len);
        out += cp < 0x20 || cp == 0x7f ? U' ' : cp;
    }
    return out;
}

std::string ValidUtf8(std::string_view s, size_t max_bytes)
{
    std::string out;
    for (size_t i = 0, len = 0; i < s.size(); i += len) {
        std::string piece;
        Append(piece, NextChar(s, i, &len));
        if (out.size() + piece.size() > max_bytes)
            break;
        out += piece;
    }
    return out;
}

}  // namespace ortzmods
