// UTF-8 text as Ortzen keeps it: window and icon names are UTF-8 inside,
// whatever encoding the client used. Pure functions, no X.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The UTF-8 bytes of character c, added to out.
void AppendUtf8(std::string& out, char32_t c);

// ISO 8859-1 bytes as UTF-8.
std::string Latin1ToUtf8(std::string_view latin1);

// Client text made safe to show: a byte that starts no valid UTF-8
// sequence (and an overlong form, a surrogate or a value above U+10FFFF)
// becomes U+FFFD, and control characters (C0, DEL, C1) become blanks.
std::string CleanUtf8(std::string_view text);

// `text` cut to at most max_bytes, never inside a character.
std::string_view CutUtf8(std::string_view text, size_t max_bytes);

// The next character of text from byte i, which moves past it. A byte that
// starts no valid sequence stands for itself (as ISO 8859-1), so that
// configuration text written in Latin-1 still shows as it did.
char32_t NextChar(std::string_view text, size_t& i);

// The decoded characters of text (with NextChar's rule for bad bytes).
std::u32string DecodeUtf8(std::string_view text);
