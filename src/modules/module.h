// The module table and the packet protocol: one slot per module program,
// with its channel descriptors, its filter mask and its queue of output not
// yet written; the senders every subsystem uses to tell modules about
// windows, desks and pages; and the commands that exist for modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "config/functions.h"
#include "lib/findiconfile.h"
#include "ortzen/protocol.h"

struct ManagedWindow;

// The packet types and sizes of the protocol (shared with the module library).
using ortzen::PacketType;
using enum ortzen::PacketType;
using ortzen::CONFIG_BODY_SIZE;
using ortzen::HEADER_SIZE;
using ortzen::MAX_BODY_SIZE;
using ortzen::MAX_MASK;
using ortzen::START_FLAG;

// A module that stops reading may not make Ortzen hold more than this for
// it; past it the module is ended.
// See HACKING.md, 'Rules of the speed-ups'.
constexpr size_t kMaxQueuedBytes = 4u << 20;
// A command line from a module is at most this long; the rest is skipped.
constexpr int kMaxModuleCommand = ortzen::MAX_COMMAND_LENGTH;

extern int npipes;              // number of slots (256)
extern std::string ModulePath;  // directories searched for module programs

// Creates the module table and the private socket directory; called once at
// start-up, before any child process is started.
void initModules();
// Closes every module channel and removes the socket directory (shutdown
// and restart).
void ClosePipes();
// Ends one module: closes its channel, drops its queue and its name.
void KillModule(int slot, int reason);
// Ends every module whose name matches the pattern.
void KillModuleByName(const char* pattern);
// The slot's channel, read and written both (the listening socket until its
// module connects); -1 when the slot is free.
int ModuleFd(int slot);
// True when the slot has output waiting for the channel to drain.
bool ModuleHasQueuedOutput(int slot);
// True while the slot waits for its module to connect.
bool ModuleListening(int slot);
// The slot's listening socket is readable: take the module's connection.
void AcceptModuleConnection(int slot);
// Runs one message whose window word has been read.
void HandleModuleInput(unsigned long window, int slot);

// The rest of a message after its window word, as read from a module.
struct ModuleMessage {
    enum Result { Complete, Cut, NegativeLength } result = Cut;
    int32_t length = 0;  // as the module gave it
    std::string text;    // its first kMaxModuleCommand bytes at most
    bool last = false;   // continue word 0: the module ends after this one
};
// Reads the length, the text and the continue word from fd without
// waiting; text beyond kMaxModuleCommand bytes is skipped, so the next
// message starts where it should.
ModuleMessage ReadModuleMessage(int fd);
// What a module's text asks for.
enum class ModuleTextUse { Ignore, Store, KillMe, RunAsPress, RunAsRelease };
ModuleTextUse ClassifyModuleText(const char* text);
// Writes as much queued output as the channel takes.
void FlushQueue(int slot);

// The common gate of every send: queues a copy of the packet for the slot
// when the slot has spoken and its mask wants the type.
void PositiveWrite(int slot, const uint32_t* words, size_t count);

// Plain packets of up to seven words, to every slot or to one.
void Broadcast(uint32_t type, std::initializer_list<unsigned long> body);
void SendPacket(int slot, uint32_t type, std::initializer_list<unsigned long> body);
// Window configuration packets (WindowAdded, WindowConfigured).
void BroadcastConfig(uint32_t type, const ManagedWindow* t);
void SendConfig(int slot, uint32_t type, const ManagedWindow* t);
// Text packets; nothing is sent for a null text.
void BroadcastName(uint32_t type, unsigned long w1, unsigned long w2, unsigned long w3,
                   const char* text);
void SendName(int slot, uint32_t type, unsigned long w1, unsigned long w2, unsigned long w3,
              const char* text);

// The slot number that stands for every module.
constexpr int kAllModules = -1;
// Tells one module (or kAllModules) all it knows of a window, in this order:
// the configuration packet of the given type (WindowAdded at capture,
// WindowConfigured in the window list), WindowTitle, IconTitle, IconFile
// (unless it is the default icon), ResourceClass, ResourceName,
// WindowIconified while iconified, and MiniIcon.
void AnnounceWindow(int slot, uint32_t config_type, const ManagedWindow* t);

// The opaque number modules know a window record by.
uint32_t RecordId(const ManagedWindow* t);

CommandFn executeModule;        // Module name [arguments...]
CommandFn kill_module_func;     // KillModule pattern
CommandFn send_list_func;       // Send_WindowList
CommandFn set_mask_function;    // set_mask value
CommandFn send_to_module_func;  // SendToModule pattern text
CommandFn setModulePath;        // ModulePath dir[:dir...]
