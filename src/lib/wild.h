// Case-sensitive wildcard matching for window names, classes, styles and
// module names: `*` any run, `?` any one character, `\` quotes the next.
#pragma once

// A null string matches only "*"; a null pattern matches any string.
bool matchWildcards(const char* pattern, const char* string);
