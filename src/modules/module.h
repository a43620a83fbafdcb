// The module table: one slot per module program, with its channel
// descriptors and its queue of output not yet written.
#pragma once

#include <string>

extern int npipes;       // number of slots (256)
extern int* readPipes;   // per slot: descriptor to read from, negative when free
extern int* writePipes;  // per slot: descriptor to write to

// Creates the module table; called once at start-up.
void initModules();
// Closes every module channel (shutdown and restart).
void ClosePipes();
// True when the slot has output waiting for the channel to drain.
bool ModuleHasQueuedOutput(int slot);
// The wait found the slot's read side ready: a connection to accept, or a
// message from the module.
void ModuleReadable(int slot);
// Writes as much queued output as the channel takes.
void FlushQueue(int slot);
