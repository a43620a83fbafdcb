// Platform facts used at start-up.
#include "lib/hostname.h"

#include <unistd.h>

#include <cstring>

// Supplies the host name, empty when gethostname fails, and a constant descriptor-table width.
std::string HostName()
{
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return {};
    return std::string(buf, strnlen(buf, sizeof buf - 1));
}

int GetFdWidth() { return 256; }
