// Module launch and the channel table.
#include "modules/module.h"

#include <vector>

#include "lib/hostname.h"

int npipes = 0;
int* readPipes = nullptr;
int* writePipes = nullptr;

static std::vector<int> read_fds, write_fds;

void initModules()
{
    npipes = GetFdWidth();
    read_fds.assign(static_cast<size_t>(npipes), -1);
    write_fds.assign(static_cast<size_t>(npipes), -1);
    readPipes = read_fds.data();
    writePipes = write_fds.data();
}

void ClosePipes() {}

bool ModuleHasQueuedOutput(int) { return false; }

void ModuleReadable(int) {}

void FlushQueue(int) {}
