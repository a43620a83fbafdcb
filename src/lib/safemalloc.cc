// Allocation failure ends the process with status 1.
#include "lib/safemalloc.h"

#include <cstdio>
#include <cstdlib>
#include <new>

[[noreturn]] static void OutOfMemory(std::size_t length)
{
    std::fprintf(stderr, "malloc of %d bytes failed. Exiting\n", static_cast<int>(length));
    std::exit(1);
}

void* safemalloc(std::size_t length)
{
    if (length < 1)
        length = 1;
    void* p = std::malloc(length);
    if (!p)
        OutOfMemory(length);
    return p;
}

void InstallOutOfMemoryHandler()
{
    // The size of a failed `new` is not known here; 0 keeps the message's form.
    std::set_new_handler([] { OutOfMemory(0); });
}
