// The path search for module programs, pictures and icons.
#pragma once

#include <string>

// The full path of `name` in the ';' or ':' separated directory list, or
// empty. A name beginning with '/' and an empty list give the name itself,
// unchecked; otherwise each directory's candidate, then the candidate with
// ".exe", is checked for the access(2) `mode`. An empty entry ends the search.
std::string findIconFile(const char* name, const char* path_list, int mode);
