// Window titles for display. Ortzen passes titles on as the bytes the
// clients set: UTF-8 for new clients, Latin-1 for old ones. A byte that
// starts no valid UTF-8 sequence is taken as a Latin-1 character.
#pragma once

#include <string>
#include <string_view>

namespace ortzmods {

// The characters of a title, at most max_chars of them; control
// characters become blanks.
std::u32string DecodeTitle(std::string_view bytes, size_t max_chars);
// Valid UTF-8 of at most max_bytes, cut between characters.
std::string ValidUtf8(std::string_view bytes, size_t max_bytes);

}  // namespace ortzmods
