// The module table: one record per slot with everything Ortzen keeps for
// the module in it, shared by the launch and the packet code only.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "lib/xutil.h"
#include "modules/module.h"

struct ModuleSlot {
    // The listening socket until the module connects, then the connected
    // one, read and written both; none while the slot is free.
    UniqueFd fd;
    // -1: free, or launched and not heard from yet; 1: has sent a message.
    int state = -1;
    uint32_t mask = MAX_MASK;
    // Packets not yet written; `written` counts the bytes of the first one
    // already gone, `queued` all the bytes held. A list: the table has a slot
    // per descriptor, mostly unused, and an empty deque allocates.
    std::list<std::string> queue;
    size_t written = 0;
    size_t queued = 0;
    std::string name;
    bool has_name = false;
    // True while the descriptors hold the listening socket.
    bool listening = false;
    unsigned serial = 0;
};

extern std::vector<ModuleSlot> module_slots;

// A valid slot number that holds a module.
bool SlotInUse(int slot);
