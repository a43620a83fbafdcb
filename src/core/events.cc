// The main loop: one wait on the X connection and the module channels,
// then dispatch through EventHandlerJumpTable.
#include "core/events.h"

#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/extensions/randr.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "core/event_queue.h"
#include "core/ewmh.h"
#include "core/input.h"
#include "core/keymap.h"
#include "core/lifecycle.h"
#include "decor/colormaps.h"
#include "desktop/monitors.h"
#include "core/ortz.h"
#include "ops/focus.h"
#include "modules/module.h"

XEvent Event;
ManagedWindow* Tmp_win = nullptr;
int last_event_type = 0;
Time lastTimestamp = CurrentTime;
ManagedWindow* FocusOnNextTimeStamp = nullptr;
EventHandler EventHandlerJumpTable[256];

// Signals only note the request; the main loop acts on it, because Xlib may
// not be called from a signal handler. The pipe wakes every wait at once:
// the main one and those of the modal loops, which then leave.
static volatile sig_atomic_t pending_signal = 0;
static int signal_pipe[2] = {-1, -1};

void NoteSignal(int sig)
{
    pending_signal = sig;
    if (signal_pipe[1] >= 0) {
        char c = 0;
        [[maybe_unused]] ssize_t n = write(signal_pipe[1], &c, 1);
    }
}

bool ShutdownPending() { return pending_signal != 0; }

static void DrainSignalPipe()
{
    char buf[16];
    while (read(signal_pipe[0], buf, sizeof buf) > 0) {
    }
}

// Runs Done for a noted signal. Only the main loop calls this: by then every
// modal loop has left and taken its grabs and drawings with it.
static void ActOnSignal()
{
    int sig = pending_signal;
    if (!sig)
        return;
    pending_signal = 0;
    if (sig == SIGUSR1)
        Done(true, g_argv[0]);
    else
        Done(false, nullptr);
}

bool GestureAbandoned = false;

bool MaskEventOrShutdown(long mask, XEvent* ev, const ManagedWindow* watched)
{
    auto ended = [watched] {
        if (!watched)
            return false;
        switch (GestureEndQueued(watched)) {
        case QueuedEnd::Released: GestureAbandoned = true; return true;
        case QueuedEnd::Cancelled: return true;
        case QueuedEnd::Nothing: break;
        }
        return false;
    };
    if (pending_signal || ended())
        return false;
    for (;;) {
        // Reads and flushes too, so all the server sent is in the queue
        // when nothing matches.
        if (QueueCheckMaskEvent(mask, ev))
            return true;
        // The check read what had come; the window may have gone with it.
        const int unmatched = QueueLength();
        if (pending_signal || ended())
            return false;
        // The look for the end reads the socket too: what it brought must
        // be matched before the wait, which only sees the socket.
        if (QueueLength() != unmatched)
            continue;
        fd_set in_fdset;
        FD_ZERO(&in_fdset);
        FD_SET(x_fd, &in_fdset);
        int width = x_fd + 1;
        if (signal_pipe[0] >= 0) {
            FD_SET(signal_pipe[0], &in_fdset);
            width = std::max(width, signal_pipe[0] + 1);
        }
        if (select(width, &in_fdset, nullptr, nullptr, nullptr) > 0 && signal_pipe[0] >= 0 &&
            FD_ISSET(signal_pipe[0], &in_fdset))
            DrainSignalPipe();
    }
}

void InitEventHandlerJumpTable()
{
    for (auto& h : EventHandlerJumpTable)
        h = nullptr;
    // A table, aligned to be read as one.
    // clang-format off
    EventHandlerJumpTable[KeyPress]         = HandleKeyPress;
    EventHandlerJumpTable[ButtonPress]      = HandleButtonPress;
    EventHandlerJumpTable[EnterNotify]      = HandleEnterNotify;
    EventHandlerJumpTable[LeaveNotify]      = HandleLeaveNotify;
    EventHandlerJumpTable[FocusIn]          = HandleFocusIn;
    EventHandlerJumpTable[Expose]           = HandleExpose;
    EventHandlerJumpTable[VisibilityNotify] = HandleVisibilityNotify;
    EventHandlerJumpTable[MapRequest]       = HandleMapRequest;
    EventHandlerJumpTable[ConfigureRequest] = HandleConfigureRequest;
    EventHandlerJumpTable[ColormapNotify]   = HandleColormapNotify;
    EventHandlerJumpTable[MapNotify]        = HandleMapNotify;
    EventHandlerJumpTable[UnmapNotify]      = HandleUnmapNotify;
    EventHandlerJumpTable[DestroyNotify]    = HandleDestroyNotify;
    EventHandlerJumpTable[PropertyNotify]   = HandlePropertyNotify;
    EventHandlerJumpTable[ClientMessage]    = HandleClientMessage;
    EventHandlerJumpTable[SelectionClear]   = HandleSelectionClear;
    EventHandlerJumpTable[MappingNotify]    = HandleMappingNotify;
    EventHandlerJumpTable[ConfigureNotify]  = HandleRandRNotify;  // the root's own only
    if (ShapesSupported)
        EventHandlerJumpTable[ShapeEventBase + ShapeNotify] = HandleShapeNotify;
    if (RandRSupported) {
        EventHandlerJumpTable[RandREventBase + RRScreenChangeNotify] = HandleRandRNotify;
        EventHandlerJumpTable[RandREventBase + RRNotify]             = HandleRandRNotify;
    }
    // clang-format on
    if (XkbEventBase >= 0)
        EventHandlerJumpTable[XkbEventBase] = HandleXkbEvent;
    DropUnhandledStructureEvents();

    if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signal_pipe[0] = signal_pipe[1] = -1;
}

void ReapChildren()
{
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

bool StashEventTime(XEvent* ev)
{
    Time t;
    switch (ev->type) {
    case KeyPress:
    case KeyRelease: t = ev->xkey.time; break;
    case ButtonPress:
    case ButtonRelease: t = ev->xbutton.time; break;
    case MotionNotify: t = ev->xmotion.time; break;
    case EnterNotify:
    case LeaveNotify: t = ev->xcrossing.time; break;
    case PropertyNotify: t = ev->xproperty.time; break;
    case SelectionClear: t = ev->xselectionclear.time; break;
    case SelectionRequest: t = ev->xselectionrequest.time; break;
    case SelectionNotify: t = ev->xselection.time; break;
    default: return false;
    }
    // Server time wraps; an older stamp counts only when it is far older.
    uint32_t now = static_cast<uint32_t>(t), last = static_cast<uint32_t>(lastTimestamp);
    if (static_cast<int32_t>(now - last) > 0 || static_cast<int32_t>(last - now) > 30000)
        lastTimestamp = t;
    if (ManagedWindow* next = FocusOnNextTimeStamp) {
        FocusOnNextTimeStamp = nullptr;
        SetFocus(next->client_window, next, true);
    }
    return true;
}

bool My_XNextEvent(XEvent* event)
{
    // A Wait command ends here; the main loop shuts down.
    if (pending_signal)
        return false;
    if (QueuePending()) {
        QueueNextEvent(event);
        StashEventTime(event);
        return true;
    }

    EwmhIdle();
    if (QueuePending()) {  // what the hints asked for may have brought events
        QueueNextEvent(event);
        StashEventTime(event);
        return true;
    }

    fd_set in_fdset, out_fdset;
    FD_ZERO(&in_fdset);
    FD_ZERO(&out_fdset);
    FD_SET(x_fd, &in_fdset);
    int width = x_fd + 1;
    auto watch = [&width](int fd, fd_set* set) {
        FD_SET(fd, set);
        if (fd >= width)
            width = fd + 1;
    };
    if (signal_pipe[0] >= 0)
        watch(signal_pipe[0], &in_fdset);
    for (int i = 0; i < npipes; ++i) {
        const int fd = ModuleFd(i);
        if (fd < 0)
            continue;
        watch(fd, &in_fdset);
        if (ModuleHasQueuedOutput(i))
            watch(fd, &out_fdset);
    }

    ReapChildren();
    // No time-out unless a ping waits for its deadline: idle means asleep.
    timeval timeout{};
    timeval* wait = nullptr;
    if (const int ms = EwmhWaitMs(); ms >= 0) {
        timeout.tv_sec = ms / 1000;
        timeout.tv_usec = (ms % 1000) * 1000;
        wait = &timeout;
    }
    // Module descriptors may lie above fd_width; the set is as wide as they need.
    int ready = select(width > fd_width ? width : fd_width, &in_fdset, &out_fdset, nullptr, wait);
    if (ready > 0) {
        if (signal_pipe[0] >= 0 && FD_ISSET(signal_pipe[0], &in_fdset))
            DrainSignalPipe();
        // Events that came together with a module's command are handled
        // first, as those already queued are: a command runs once the X
        // events before it are done. The module's input waits in its socket.
        if (FD_ISSET(x_fd, &in_fdset) && !pending_signal && QueuePending() > 0)
            return false;
        // After a signal no module's command runs any more.
        for (int i = 0; i < npipes && !pending_signal; ++i) {
            const int fd = ModuleFd(i);
            if (fd >= 0 && FD_ISSET(fd, &in_fdset)) {
                if (ModuleListening(i)) {
                    AcceptModuleConnection(i);
                } else {
                    uint32_t targetWindow = 0;
                    ssize_t n = read(fd, &targetWindow, sizeof targetWindow);
                    if (n == static_cast<ssize_t>(sizeof targetWindow))
                        HandleModuleInput(targetWindow, i);
                    else if (!(n < 0 && (errno == EAGAIN || errno == EINTR))) {
                        // End of file, an error, or a cut-off window word. A
                        // module that only closed its sending side still waits
                        // for the answers to what it sent: what the channel
                        // takes now goes out first.
                        FlushQueue(i);
                        KillModule(i, 10);
                    }
                    // EAGAIN: a wait nested in an earlier command took the input.
                }
            }
            // The input may have ended the module or connected it anew.
            if (ModuleFd(i) >= 0 && FD_ISSET(ModuleFd(i), &out_fdset))
                FlushQueue(i);
        }
    }
    return false;
}

void DispatchEvent()
{
    Window w = Event.xany.window;
    TakeReparents();
    StashEventTime(&Event);
    Tmp_win = FindWindowRecord(w);
    last_event_type = Event.type;
    if (Event.type >= 0 && Event.type < 256 && EventHandlerJumpTable[Event.type])
        EventHandlerJumpTable[Event.type]();
}

void HandleEvents()
{
    for (;;) {
        last_event_type = 0;
        GestureAbandoned = false;
        ActOnSignal();
        if (My_XNextEvent(&Event))
            DispatchEvent();
    }
}
