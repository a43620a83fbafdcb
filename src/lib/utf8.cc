// Decoding, cleaning and cutting UTF-8 text.
#include "lib/utf8.h"

// Encodes c as it is, with no range or surrogate check; the callers here pass Latin-1 bytes,
// results of Decode or kReplacement.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9; the longer forms also put six
        // bits in each continuation byte.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The character of a well-formed sequence at i and its length; length 0
// when the bytes at i form none.
char32_t Decode(std::string_view s, size_t i, size_t& length)
{
    length = 0;
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        length = 1;
        return b0;
    }
    size_t n;
    // min is the smallest value that needs n bytes: C0 80 decodes to 0, below 0x80, and is refused
    // as overlong.
    char32_t c, min;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text fails here, which also keeps the loop's reads
    // inside s.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    length = n;
    return c;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string Latin1ToUtf8(std::string_view latin1)
{
    std::string out;
    out.reserve(latin1.size());
    for (char ch : latin1)
        AppendUtf8(out, static_cast<unsigned char>(ch));
    return out;
}

std::string CleanUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n;
        char32_t c = Decode(text, i, n);
        if (n == 0) {
            // Only one byte is skipped, so decoding resumes at the very next one: E2 82 41 gives
            // two U+FFFD and then 'A'.
            c = kReplacement;
            n = 1;
        } else if (IsControl(c)) {
            c = ' ';
        }
        AppendUtf8(out, c);
        i += n;
    }
    return out;
}

std::string_view CutUtf8(std::string_view text, size_t max_bytes)
{
    if (text.size() <= max_bytes)
        return text;
    size_t n = max_bytes;
    // text[n] is the first byte left out; while it is a continuation byte, the cut would split a
    // character. For 61 C3 A9 and a limit of 2, n drops to 1 and only 61 stays.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

// i must be below text.size(), because Decode reads that byte unchecked.
char32_t NextChar(std::string_view text, size_t& i)
{
    size_t n;
    char32_t c = Decode(text, i, n);
    if (n == 0) {
        c = static_cast<unsigned char>(text[i]);
        n = 1;
    }
    i += n;
    return c;
}

std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string out;
    // Each character takes at least one byte, so this reservation is always enough.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        out += NextChar(text, i);
    return out;
}
