// The path search for module programs, pictures and icons.
#include "lib/findiconfile.h"

#include <unistd.h>

std::string findIconFile(const char* name, const char* path_list, int mode)
{
    if (!name)
        return {};
    if (name[0] == '/' || !path_list || !*path_list)
        return name;
    const char* p = path_list;
    while (*p) {
        const char* end = p;
        while (*end && *end != ';' && *end != ':')
            ++end;
        if (end == p)
            break;  // an empty entry ends the search
        std::string candidate = std::string(p, end) + "/" + name;
        if (access(candidate.c_str(), mode) == 0)
            return candidate;
        candidate += ".exe";
        if (access(candidate.c_str(), mode) == 0)
            return candidate;
        p = *end ? end + 1 : end;
    }
    return {};
}
