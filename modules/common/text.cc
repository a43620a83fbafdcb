// Decoding titles, with the window manager's own UTF-8 reader.
#include "text.h"

#include "utf8.h"

namespace ortzmods {

// Title bytes are read one character at a time, with NextChar moving the index on, and come out
// either as code points for drawing or as UTF-8 within a byte limit.
std::u32string DecodeTitle(std::string_view s, size_t max_chars)
{
    std::u32string out;
    for (size_t i = 0; i < s.size() && out.size() < max_chars;) {
        char32_t cp = NextChar(s, i);
        out += cp < 0x20 || cp == 0x7f ? U' ' : cp;
    }
    return out;
}

std::string ValidUtf8(std::string_view s, size_t max_bytes)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        std::string piece;
        AppendUtf8(piece, NextChar(s, i));
        // Tested before appending, so a character that doesn't fit whole is left out.
        if (out.size() + piece.size() > max_bytes)
            break;
        out += piece;
    }
    return out;
}

}  // namespace ortzmods
