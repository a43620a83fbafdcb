// Modules: the slot table, starting a module program with its channel,
// reading its command lines, ending it, and the commands that exist for
// modules (Module, KillModule, set_mask, Send_WindowList, SendToModule).
#include "modules/module.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/select.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "config/read.h"
#include "core/events.h"
#include "core/input.h"
#include "core/ortz.h"
#include "lib/envvar.h"
#include "lib/hostname.h"
#include "lib/installdirs.h"
#include "lib/msg.h"
#include "lib/strutils.h"
#include "lib/wild.h"
#include "modules/channel.h"
#include "modules/slots.h"

extern char** environ;

// module_slots has this many entries once initModules has run, so a slot number from 0 to npipes -
// 1 is a valid index.
int npipes = 0;
std::string ModulePath = ModuleDir();
std::vector<ModuleSlot> module_slots;

static unsigned temp_pipe_index = 0;

namespace {

// The at most 14 words after the module name that reach argv[6..19].
constexpr int kMaxModuleArgs = 14;

void CopyErrorToModules(const std::string& text)
{
    BroadcastName(ErrorText, 0, 0, 0, text.c_str());
}

// Reads up to n bytes without waiting: a message must arrive in one piece,
// so what is not there now counts as missing.
size_t ReadNow(int fd, void* buf, size_t n)
{
    // End of file and EAGAIN both end the loop with a short count; the caller cannot tell them
    // apart. Only an interrupted read is retried.
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, static_cast<char*>(buf) + got, n - got);
        if (r > 0)
            got += static_cast<size_t>(r);
        else if (r < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return got;
}

// Discards n bytes of the stream; false when fewer were there.
bool SkipNow(int fd, size_t n)
{
    char sink[512];
    while (n > 0) {
        size_t chunk = n < sizeof sink ? n : sizeof sink;
        size_t got = ReadNow(fd, sink, chunk);
        n -= got;
        if (got < chunk)
            return n == 0;
    }
    return true;
}

int SlotOfOrigin(const int* Module)
{
    // A null pointer means no module sent the command, and the slot of a module that has just
    // ended is no longer in use; both give -1, and the callers then do nothing.
    if (!Module || *Module < 0 || *Module >= npipes || !SlotInUse(*Module))
        return -1;
    return *Module;
}

}  // namespace

bool SlotInUse(int slot)
{
    return slot >= 0 && slot < npipes && module_slots[static_cast<size_t>(slot)].fd.get() >= 0;
}

int ModuleFd(int slot)
{
    return SlotInUse(slot) ? module_slots[static_cast<size_t>(slot)].fd.get() : -1;
}

void initModules()
{
    npipes = GetFdWidth();
    module_slots.clear();
    module_slots.resize(static_cast<size_t>(npipes));
    CreatePipeDir();
    // Installed once the slot table exists, because CopyErrorToModules broadcasts each error text
    // to the modules.
    ErrorTextSink = CopyErrorToModules;
}

void executeModule(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context,
                   const char* action, int*)
{
    // A module started from a menu or a window pick must not inherit the
    // pointer grab; a key binding has none to give back.
    if (!eventp || eventp->type != KeyPress)
        UngrabEm();
    if (!action)
        return;
    std::string name;
    const char* rest = GetNextToken(action, name);
    if (name.empty())
        return;

    std::string path = findIconFile(name.c_str(), ModulePath.c_str(), X_OK);
    if (path.empty()) {
        ortz_msg(ERR, "executeModule", "No such module %s%s", ModulePath.c_str(), name.c_str());
        return;
    }

    int slot = 0;
    while (slot < npipes && SlotInUse(slot))
        ++slot;
    if (slot == npipes) {
        ortz_msg(ERR, "executeModule", "Too many Accessories!");
        return;
    }

    ++temp_pipe_index;
    UniqueFd fd = ortz_pipe(temp_pipe_index);
    if (fd.get() >= FD_SETSIZE) {
        // The wait could not watch it.
        fd.reset();
        // No slot holds this socket yet, so KillModule would not remove its file.
        unlink(PipeName(temp_pipe_index).c_str());
    }
    if (fd.get() < 0) {
        ortz_msg(ERR, "executeModule", "Failed to open pipe to module!");
        return;
    }

    ModuleSlot& m = module_slots[static_cast<size_t>(slot)];
    // Resetting first drops whatever the slot's previous module left, such as its mask. The slot
    // counts as in use only when m.fd is set further down.
    m = ModuleSlot{};
    m.name = stripcpy(name.c_str());
    m.has_name = true;
    m.listening = true;
    m.serial = temp_pipe_index;

    // The module gets its path, the serial twice, the configuration file, the window and the
    // context, then its own words. Serial 26 is passed as "26" while its socket is 0000001a.pip;
    // window and context are hexadecimal, and window is 0 without a managed window.
    char serial[16], window[32], ctx[32];
    snprintf(serial, sizeof serial, "%d", static_cast<int>(temp_pipe_index));
    snprintf(window, sizeof window, "%lx", tmp_win ? static_cast<unsigned long>(w) : 0UL);
    snprintf(ctx, sizeof ctx, "%lx", static_cast<unsigned long>(context));
    std::vector<std::string> words{
        path, serial, serial, ortz_file.empty() ? std::string("none") : ortz_file, window, ctx};
    for (int i = 0; i < kMaxModuleArgs; ++i) {
        std::string token;
        rest = GetNextToken(rest, token);
        if (token.empty())
            break;
        words.push_back(token);
    }
    // The pointers lead into the strings of `words`, so that vector must not change until the
    // spawn is done.
    std::vector<char*> argv;
    for (std::string& s : words)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    m.fd = std::move(fd);
    const int sock = m.fd.get();
    if (fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK) == -1)
        ortz_msg(ERR, "executeModule", "module close-on-exec failed");
    // Keeps the listener out of the module started below and out of later ones.
    if (fcntl(sock, F_SETFD, FD_CLOEXEC) == -1)
        ortz_msg(ERR, "executeModule", "module close-on-exec failed");

    pid_t pid;
    // posix_spawn returns the error number itself, hence strerror(rc) and not errno. `path` is
    // used as it is, without a PATH search.
    int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        // Nobody will ever connect: free the slot rather than keep it
        // listening for good.
        KillModule(slot, 3);
        ortz_msg(ERR, "executeModule", "cannot start module %s: %s", path.c_str(), strerror(rc));
    }
}

// Ends only the channel: the process is not signalled, it just finds its connection closed. The
// second argument is unused.
void KillModule(int slot, int)
{
    if (slot < 0 || slot >= npipes)
        return;
    ModuleSlot& m = module_slots[static_cast<size_t>(slot)];
    // Once a module has connected, its socket file is already gone; only a listening slot still
    // has one to remove.
    if (m.listening)
        unlink(PipeName(m.serial).c_str());
    m = ModuleSlot{};  // closes the channel
}

void KillModuleByName(const char* pattern)
{
    if (!pattern)
        return;
    // All matching modules are ended, not just the first. KillModule resets slots in place and
    // does not resize the table, so the loop and its reference stay valid.
    for (int i = 0; i < npipes; ++i) {
        const ModuleSlot& m = module_slots[static_cast<size_t>(i)];
        if (SlotInUse(i) && m.has_name && matchWildcards(pattern, m.name.c_str()))
            KillModule(i, 4);
    }
}

void ClosePipes()
{
    for (int i = 0; i < npipes; ++i)
        if (SlotInUse(i))
            KillModule(i, 0);
    RemovePipeDir();
}

bool ModuleListening(int slot)
{
    return SlotInUse(slot) && module_slots[static_cast<size_t>(slot)].listening;
}

void AcceptModuleConnection(int slot)
{
    if (!ModuleListening(slot))
        return;
    ModuleSlot& m = module_slots[static_cast<size_t>(slot)];
    UniqueFd conn = AcceptModule(m.fd.get());
    if (conn.get() < 0)
        return;
    // One launch takes one connection, so the name is removed at once. Clearing `listening` also
    // tells KillModule that there is no file left; moving the new descriptor in makes the slot a
    // data channel under the same number. When nobody acceptable came, the slot keeps listening.
    unlink(PipeName(m.serial).c_str());
    m.listening = false;
    m.fd = std::move(conn);  // closes the listener
}

ModuleMessage ReadModuleMessage(int fd)
{
    ModuleMessage m;
    // A message is a length, that many bytes of text and a 32-bit continuation word. A short read
    // at any of them returns without marking the message Complete, and HandleModuleInput then ends
    // the module, since the position in the stream is no longer known.
    if (ReadNow(fd, &m.length, sizeof m.length) < sizeof m.length) {
        m.length = 0;  // a cut-off length says nothing
        return m;
    }
    if (m.length < 0) {
        m.result = ModuleMessage::NegativeLength;
        return m;
    }
    // Only the first kMaxModuleCommand bytes are stored, which bounds the memory a message can
    // take. The rest is read and thrown away so that the continuation word is found in its place.
    const size_t keep = std::min(static_cast<size_t>(m.length), size_t{kMaxModuleCommand});
    const size_t skip = static_cast<size_t>(m.length) - keep;
    m.text.resize(keep);
    if (ReadNow(fd, m.text.data(), keep) < keep || !SkipNow(fd, skip))
        return m;
    uint32_t cont = 0;
    if (ReadNow(fd, &cont, sizeof cont) < sizeof cont)
        return m;
    m.last = cont == 0;
    m.result = ModuleMessage::Complete;
    return m;
}

ModuleTextUse ClassifyModuleText(const char* text)
{
    if (text[0] == '\0')
        return ModuleTextUse::Ignore;
    if (text[0] == '*')
        return ModuleTextUse::Store;
    // Only the beginning is compared, with case folded: "Popup Root" runs as a press, "Beep" as a
    // release.
    if (ortz::strncasecmp(text, "KillMe", 6) == 0)
        return ModuleTextUse::KillMe;
    return ortz::strncasecmp(text, "popup", 5) == 0 ? ModuleTextUse::RunAsPress
                                                    : ModuleTextUse::RunAsRelease;
}

void HandleModuleInput(unsigned long window, int slot)
{
    if (!SlotInUse(slot))
        return;
    const ModuleMessage m = ReadModuleMessage(ModuleFd(slot));
    if (m.result == ModuleMessage::NegativeLength)
        ortz_msg(ERR, "HandleModuleInput", "Module command has a negative length (%d)", m.length);
    else if (m.length > kMaxModuleCommand)
        ortz_msg(ERR, "HandleModuleInput", "Module command is too big (%d)", m.length);
    if (m.result != ModuleMessage::Complete) {
        KillModule(slot, 11);
        return;
    }
    module_slots[static_cast<size_t>(slot)].state = 1;
    // The slot is freed before the text is used, but `m` is a separate copy and the command still
    // runs. Commands that go through SlotOfOrigin, such as set_mask, then find the slot no longer
    // in use and do nothing.
    if (m.last)
        KillModule(slot, 15);

    // The text ends at its first NUL, as a C string does.
    const char* text = m.text.c_str();
    const ModuleTextUse use = ClassifyModuleText(text);
    if (use == ModuleTextUse::Ignore)
        return;
    if (use == ModuleTextUse::Store) {
        AddToModList(text);
        return;
    }
    if (use == ModuleTextUse::KillMe) {
        KillModule(slot, 16);
        return;
    }

    // Commands expect an event, so a Button1 event is made up for the module. Its place is the
    // window's frame corner, or (0, 0) when no record is found, because the rest was zeroed.
    XEvent ev{};
    ev.xbutton.type = use == ModuleTextUse::RunAsPress ? ButtonPress : ButtonRelease;
    ev.xbutton.display = dpy;
    ev.xbutton.window = static_cast<Window>(window);
    ev.xbutton.root = Scr.Root;
    ev.xbutton.subwindow = None;
    ev.xbutton.time = lastTimestamp;
    ev.xbutton.button = Button1;
    ev.xbutton.same_screen = True;
    ManagedWindow* t = FindWindowRecord(static_cast<Window>(window));
    if (t) {
        ev.xbutton.x_root = t->frame_x;
        ev.xbutton.y_root = t->frame_y;
    }
    Window where = None;
    Context = GetContext(t, &ev, where);
    ExecuteFunction(text, t, &ev, Context, slot);

    SendPacket(slot, CommandDone, {0});
}

// ---------------------------------------------------------------- commands

void kill_module_func(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string pattern;
    GetNextToken(action, pattern);
    if (!pattern.empty())
        KillModuleByName(pattern.c_str());
}

void set_mask_function(XEvent*, Window, ManagedWindow*, int, const char* action, int* Module)
{
    int slot = SlotOfOrigin(Module);
    if (slot < 0)
        return;
    long val = 0;
    // A null action is read as an empty string and so ends in the error message. The cast keeps
    // the low 32 bits, so -1 turns every bit of the mask on.
    if (!GetOneArgument(action ? action : "", &val)) {
        ortz_msg(ERR, "set_mask", "set_mask needs a number");
        return;
    }
    module_slots[static_cast<size_t>(slot)].mask = static_cast<uint32_t>(val);
}

void send_to_module_func(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string pattern;
    const char* rest = GetNextToken(action, pattern);
    if (pattern.empty() || !rest)
        return;
    // The text is what follows the pattern and its one separator, as given.
    const char* text = rest;
    for (int i = 0; i < npipes; ++i) {
        const ModuleSlot& m = module_slots[static_cast<size_t>(i)];
        if (SlotInUse(i) && m.has_name && matchWildcards(pattern.c_str(), m.name.c_str()))
            SendName(i, ModuleString, 0, 0, 0, text);
    }
}

void send_list_func(XEvent*, Window, ManagedWindow*, int, const char*, int* Module)
{
    int slot = SlotOfOrigin(Module);
    if (slot < 0)
        return;
    // State first, windows second, end mark last: the module can rely on desk, page and focus
    // before the first window arrives. Without a highlighted window the three focus ids are 0.
    ManagedWindow* hi = Scr.Hilite;
    SendPacket(slot, DeskChanged, {static_cast<unsigned long>(Scr.CurrentDesk)});
    SendPacket(slot, PageChanged,
               {static_cast<unsigned long>(Scr.Vx), static_cast<unsigned long>(Scr.Vy),
                static_cast<unsigned long>(Scr.CurrentDesk), static_cast<unsigned long>(Scr.VxMax),
                static_cast<unsigned long>(Scr.VyMax)});
    unsigned long hw = hi ? hi->client_window : 0, hf = hi ? hi->frame_window.get() : 0,
                  hid = hi ? RecordId(hi) : 0;
    SendPacket(slot, FocusChanged, {hw, hf, hid, Scr.HiColors_fore, Scr.HiColors_back});
    if (!Scr.DefaultIcon.empty())
        SendName(slot, DefaultIcon, 0, 0, 0, Scr.DefaultIcon.c_str());

    for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next)
        AnnounceWindow(slot, WindowConfigured, t);

    // Goes out through Broadcast, not to the asking slot alone, and after the windows, so the
    // asker knows their ids by then.
    Broadcast(FocusChanged, {hw, hf, hid, Scr.HiColors_fore, Scr.HiColors_back});
    SendPacket(slot, WindowListEnd, {});
}

void setModulePath(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    // Replaces the whole path. executeModule searches it at each launch, so only later launches
    // are affected.
    ModulePath = envDupExpand(stripcpy(action ? action : "").c_str());
}
