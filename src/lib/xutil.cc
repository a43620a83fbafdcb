// Out-of-line parts of the resource owners.
#include "lib/xutil.h"

#include <unistd.h>

Display* dpy = nullptr;

void UniqueFd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}
