// The allocator that ends the program when memory runs out, so no caller
// ever checks for a null result.
#pragma once

#include <cstddef>

void* safemalloc(std::size_t length);
// Makes failing `new` (every container) end the program the same way.
void InstallOutOfMemoryHandler();
