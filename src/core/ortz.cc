// Start-up, the command line, the X error handlers and shutdown: the life of
// the process from main to the event loop, and from a shutdown or restart
// request to exit or re-execution.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/Xresource.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/complex.h"
#include "config/functions.h"
#include "core/button_pictures.h"
#include "core/client_props.h"
#include "core/events.h"
#include "core/ewmh.h"
#include "core/keymap.h"
#include "core/lifecycle.h"
#include "core/names.h"
#include "core/ortz.h"
#include "decor/borders.h"
#include "decor/colormaps.h"
#include "decor/font.h"
#include "decor/picture.h"
#include "desktop/monitors.h"
#include "desktop/virtual.h"
#include "lib/hostname.h"
#include "lib/msg.h"
#include "lib/safemalloc.h"
#include "lib/sleep.h"
#include "lib/strutils.h"
#include "menus/menus.h"
#include "modules/module.h"
#include "ops/focus.h"
#include "ops/icons.h"
#include "ops/misc.h"

#ifndef ORTZ_VERSION
// A build that defines ORTZ_VERSION itself overrides this fallback.
#define ORTZ_VERSION "0.1"
#endif

const char* const VERSION = ORTZ_VERSION;

ScreenState Scr;
XContext OrtzContext;
XContext MenuContext;

Atom _XA_MIT_PRIORITY_COLORS, _XA_WM_CHANGE_STATE, _XA_WM_STATE, _XA_WM_COLORMAP_WINDOWS,
    _XA_WM_PROTOCOLS, _XA_WM_TAKE_FOCUS, _XA_WM_DELETE_WINDOW, _XA_WM_DESKTOP, _XA_MwmAtom,
    _XA_MOTIF_WM_INFO, _XA_OL_WIN_ATTR, _XA_OL_WT_BASE, _XA_OL_WT_CMD, _XA_OL_WT_HELP,
    _XA_OL_WT_NOTICE, _XA_OL_WT_OTHER, _XA_OL_DECOR_ADD, _XA_OL_DECOR_DEL, _XA_OL_DECOR_CLOSE,
    _XA_OL_DECOR_RESIZE, _XA_OL_DECOR_HEADER, _XA_OL_DECOR_ICON_NAME;

// The argument vector as main received it. It is kept for the program name in usage and so that
// Done can build the restarted process's arguments from it.
char** g_argv = nullptr;
int g_argc = 0;
pid_t master_pid = 0;
// Set by InitVariables when the root carries the property SaveDesktopState leaves there.
// StartupStuff then runs RestartFunction instead of InitFunction.
bool Restarting = false;
// WM_STATE value of the window being captured, or 0 when it has none. MappedNotOverride sets it
// just before FakeMapRequest, and CaptureAllWindows clears it at the end so that later, genuine
// map requests do not inherit it.
int isIconicState = 0;
// True while CaptureAllWindows runs. Both ways out of that function put it back to false.
bool PPosOverride = false;
bool NeedToResizeToo = false;
Window BlackoutWin = None;
int x_fd = -1;
int fd_width = 256;
bool ShapesSupported = false;
int ShapeEventBase = 0, ShapeErrorBase = 0;
bool debugging = false;

static const char* display_name = nullptr;
// A full command line for ExecuteFunction, not a file name: "-f my.rc" makes it "Read my.rc",
// while "-cmd" replaces all of it. When several are given, the last one wins.
static std::string config_command = "Read .ortzOS2rc";
static bool Blackout = false;
// Set when the X connection is gone: shutdown must not talk to the server.
static bool x_connection_lost = false;

// Looks up the record stored for a window under OrtzContext, so it needs InitVariables to have
// created that context. XFindContext returns 0 for success, hence the test against nonzero. An
// unknown window or None gives null, which callers have to expect.
ManagedWindow* FindWindowRecord(Window w)
{
    XPointer p = nullptr;
    if (w == None || XFindContext(dpy, w, OrtzContext, &p) != 0)
        return nullptr;
    return reinterpret_cast<ManagedWindow*>(p);
}

int GetTwoArguments(const char* text, int* val1, int* val2, int* val1_unit, int* val2_unit)
{
    return ReadTwoArguments(text, val1, val2, val1_unit, val2_unit, Scr.MyDisplayWidth,
                            Scr.MyDisplayHeight);
}

void RingBell() { XBell(dpy, Scr.screen); }

static void usage(FILE* to = stderr)
{
    fprintf(to, "\nOrtzen Version %s Usage:\n\n", VERSION);
    fprintf(to, "  %s [-d dpy] [-debug] [-f config_cmd] [-s] [-blackout] [-version] [-h]\n\n",
            g_argv[0]);
}

// The long options every program answers; the short options keep their
// prefix matching, where "--help" would be unknown and "-h" prints the usage.
static bool LongOption(const char* arg)
{
    // The comparison is exact, so "--versions" falls through to the ordinary options. A true
    // result means the text has been printed and ParseCommandLine is to exit.
    if (strcmp(arg, "--version") == 0) {
        printf("Ortzen %s\n", VERSION);
    } else if (strcmp(arg, "--help") == 0) {
        usage(stdout);
        fputs("  -d dpy          manage display dpy instead of $DISPLAY\n"
              "  -f file         read file instead of .ortzOS2rc at start-up\n"
              "  -cmd command    run command instead of reading a file at start-up\n"
              "  -s              do not reduce the display to its first screen\n"
              "  -debug          synchronous X after start-up\n"
              "  -blackout       cover the screen with black while starting\n"
              "  -version        print the version and go on starting\n"
              "  -replace        take over from the running window manager\n"
              "  -h, --help      print this and exit\n"
              "  --version       print the version and exit\n"
              "\nOptions are matched by prefix and without regard to case, -replace exactly.\n"
              "See ortzen(1).\n",
              stdout);
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- signals

static void SigDone(int sig) { NoteSignal(sig); }
// Like SigDone, it only hands the number to NoteSignal. A handler can interrupt Xlib or the
// allocator at any point, so no shutdown work may be done from here.
static void Restart(int sig) { NoteSignal(sig); }
// SIGPIPE has a handler rather than SIG_IGN. A write to a closed pipe fails with EPIPE either way,
// but a handled signal returns to its default across exec, while an ignored one would stay ignored
// in every child program.
static void DeadPipe(int) {}  // a module that went away is noticed at its next read

// Installs SigDone unless the signal was already ignored when the process started, as nohup does
// with SIGHUP. In that case it stays ignored.
static void newhandler(int sig)
{
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    signal(sig, SIG_IGN);
    if (old.sa_handler != SIG_IGN) {
        // The structure is zeroed, so SA_RESTART is not set and a signal can interrupt a blocking
        // call with EINTR instead of having it resumed.
        struct sigaction sa {};
        sa.sa_handler = SigDone;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

static void InstallSignals()
{
    for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGTERM})
        newhandler(sig);
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = Restart;
    sigaction(SIGUSR1, &sa, nullptr);
    sa.sa_handler = DeadPipe;
    sigaction(SIGPIPE, &sa, nullptr);
}

// ---------------------------------------------------------------- X errors

static int CatchRedirectError(Display*, XErrorEvent*)
{
    // This handler is in place only around the root XSelectInput in OrtzMain. The server grants
    // SubstructureRedirectMask on a window to one client at a time, so a refusal there means
    // another manager holds it.
    ortz_msg(ERR, "CatchRedirectError", "another WM is running");
    exit(1);
}

static int CatchFatal(Display*)
{
    // The connection is gone: release what is ours and leave with status 0.
    x_connection_lost = true;
    // With x_connection_lost set, Done closes the module pipes, clears dpy and exits without
    // sending a request. Xlib does not allow an I/O error handler to carry on with the connection.
    Done(false, nullptr);
    exit(0);
}

// Only the presence of the variable counts, so an empty value turns the logging on too.
static bool LogAllXErrors() { return getenv("ORTZ_DEBUG_XERRORS") != nullptr; }

static int OrtzErrorHandler(Display*, XErrorEvent* event)
{
    // Clients vanish while being handled; these errors are expected then.
    bool expected = event->error_code == BadWindow || event->error_code == BadDrawable ||
                    event->request_code == X_ChangeWindowAttributes ||
                    event->request_code == X_GetGeometry || event->request_code == X_GrabButton ||
                    event->request_code == X_SetInputFocus ||
                    event->request_code == X_InstallColormap;
    // Requests are asynchronous, so a client may destroy its window after a request was sent but
    // before the server handles it. Returning 0 drops the error and lets the program continue,
    // where Xlib's default handler would exit.
    if (expected && !LogAllXErrors())
        return 0;
    ortz_msg(ERR, "OrtzErrorHandler", "*** internal error ***");
    ortz_msg(ERR, "OrtzErrorHandler", "Request %d, Error %d, EventType: %d", event->request_code,
             event->error_code, last_event_type);
    return 0;
}

// ---------------------------------------------------------------- start-up

static void InternUsefulAtoms()
{
    // Entry i here is stored through entry i of targets, so the two lists must keep the same
    // order. For example, index 8 puts _MOTIF_WM_HINTS into _XA_MwmAtom.
    static const char* const names[] = {
        "_MIT_PRIORITY_COLORS", "WM_CHANGE_STATE",     "WM_STATE",         "WM_COLORMAP_WINDOWS",
        "WM_PROTOCOLS",         "WM_TAKE_FOCUS",       "WM_DELETE_WINDOW", "WM_DESKTOP",
        "_MOTIF_WM_HINTS",      "_MOTIF_WM_INFO",      "_OL_WIN_ATTR",     "_OL_WT_BASE",
        "_OL_WT_CMD",           "_OL_WT_HELP",         "_OL_WT_NOTICE",    "_OL_WT_OTHER",
        "_OL_DECOR_ADD",        "_OL_DECOR_DEL",       "_OL_DECOR_CLOSE",  "_OL_DECOR_RESIZE",
        "_OL_DECOR_HEADER",     "_OL_DECOR_ICON_NAME",
    };
    Atom* const targets[] = {
        &_XA_MIT_PRIORITY_COLORS, &_XA_WM_CHANGE_STATE, &_XA_WM_STATE,
        &_XA_WM_COLORMAP_WINDOWS, &_XA_WM_PROTOCOLS,    &_XA_WM_TAKE_FOCUS,
        &_XA_WM_DELETE_WINDOW,    &_XA_WM_DESKTOP,      &_XA_MwmAtom,
        &_XA_MOTIF_WM_INFO,       &_XA_OL_WIN_ATTR,     &_XA_OL_WT_BASE,
        &_XA_OL_WT_CMD,           &_XA_OL_WT_HELP,      &_XA_OL_WT_NOTICE,
        &_XA_OL_WT_OTHER,         &_XA_OL_DECOR_ADD,    &_XA_OL_DECOR_DEL,
        &_XA_OL_DECOR_CLOSE,      &_XA_OL_DECOR_RESIZE, &_XA_OL_DECOR_HEADER,
        &_XA_OL_DECOR_ICON_NAME,
    };
    // This catches an entry added to only one list, but not two entries swapped. The count 22 also
    // appears in the array, the call and the loop below.
    static_assert(std::size(names) == 22 && std::size(targets) == 22);
    Atom atoms[22];
    // One round trip for all of them.
    XInternAtoms(dpy, const_cast<char**>(names), 22, False, atoms);
    for (int i = 0; i < 22; ++i)
        *targets[i] = atoms[i];
}

static void CreateCursors()
{
    // The position in this table is the cursor's index in Scr.OrtzCursors, so the order must match
    // the cursor constants. A constant added without a glyph here would silently get glyph 0,
    // because missing initialisers are zero.
    static constexpr unsigned int glyphs[MAX_CURSORS] = {
        XC_top_left_corner,
        XC_top_left_arrow,
        XC_top_left_arrow,
        XC_top_left_arrow,
        XC_fleur,
        XC_watch,
        XC_arrow,
        XC_dot,
        XC_pirate,
        XC_top_side,
        XC_right_side,
        XC_bottom_side,
        XC_left_side,
        XC_top_left_corner,
        XC_top_right_corner,
        XC_bottom_left_corner,
        XC_bottom_right_corner,
    };
    for (int i = 0; i < MAX_CURSORS; ++i)
        Scr.OrtzCursors[i] = XCursorRes(XCreateFontCursor(dpy, glyphs[i]));
}

// Fills in the screen state before the configuration runs. It needs the display open, Scr.Root set
// and the atoms interned, since it reads _XA_WM_DESKTOP from the root below.
static void InitVariables()
{
    OrtzContext = XUniqueContext();
    MenuContext = XUniqueContext();
    Scr.AllBindings = nullptr;
    Scr.AllMenus = nullptr;
    Scr.TheList = nullptr;
    Scr.DefaultIcon.clear();
    Scr.d_depth = DefaultDepth(dpy, Scr.screen);

    // OrtzRoot is the head of the client list and stands for the root window, not for a client.
    // Loops over clients therefore start at OrtzRoot.next, and null there means no clients.
    Scr.OrtzRoot.client_window = Scr.Root;
    Scr.OrtzRoot.next = nullptr;
    XGetWindowAttributes(dpy, Scr.Root, &Scr.OrtzRoot.attributes);
    Scr.root_pushes = 0;
    Scr.pushed_window = &Scr.OrtzRoot;
    colormap_win = &Scr.OrtzRoot;
    last_cmap = None;
    InitDecorationGCs();
    InitIconGCs();
    SetupButtons();

    Scr.MyDisplayWidth = DisplayWidth(dpy, Scr.screen);
    Scr.MyDisplayHeight = DisplayHeight(dpy, Scr.screen);

    Scr.StdFont.font = nullptr;
    Scr.Vx = Scr.Vy = 0;
    Scr.VxMax = 2 * Scr.MyDisplayWidth;
    Scr.VyMax = 2 * Scr.MyDisplayHeight;
    Scr.SizeWindow = None;
    Scr.CurrentDesk = 0;
    Scr.OrtzRoot.icon_box[2] = Scr.MyDisplayWidth;
    Scr.OrtzRoot.icon_box[3] = Scr.MyDisplayHeight;

    // A WM_DESKTOP on the root means the previous instance restarted us.
    Atom atype;
    int aformat;
    unsigned long nitems, bytes_remain;
    unsigned char* prop = nullptr;
    // The True argument deletes the property once it has been read whole with the expected type. A
    // later fresh start on the same server is then not mistaken for a restart.
    if (XGetWindowProperty(dpy, Scr.Root, _XA_WM_DESKTOP, 0L, 1L, True, _XA_WM_DESKTOP, &atype,
                           &aformat, &nitems, &bytes_remain, &prop) == Success) {
        XPtr<unsigned char> owned(prop);
        // Xlib delivers format 32 items as an array of long, even where long has 64 bits, which is
        // why the value is read through a long pointer.
        if (prop && nitems >= 1 && aformat == 32) {
            Restarting = true;
            Scr.CurrentDesk = static_cast<int>(*reinterpret_cast<long*>(prop));
        }
    }

    Scr.EdgeScrollX = Scr.EdgeScrollY = 100;
    Scr.ScrollResistance = Scr.MoveResistance = 0;
    Scr.OpaqueSize = 5;
    Scr.ClickTime = 150;
    Scr.ColormapFocus = COLORMAP_FOLLOWS_MOUSE;
    Scr.buttons2grab = 7;
}

static void SetRCDefaults()
{
    // These run before the user's configuration, so that it can override them. The order matters:
    // the "+" line adds its entry to the menu named by the AddToMenu line directly before it.
    static const char* const defaults[] = {
        "MenuFont fixed",
        "HilightColors white black",
        "StickyColors white grey",
        "DefaultColors black grey grey white",
        "MenuColors black grey white black",
        "XORValue 255",
        "IconFont fixed",
        "WindowFont fixed",
        "Style \"*\" ClickToFocus",
        "Style \"*\" DecorateTransient",
        "AddToMenu default_menu \"Default Menu\" Title",
        "+ \"Exit\" Quit",
        "Mouse 1 R N Popup default_menu",
    };
    for (const char* line : defaults)
        ExecuteFunction(line, nullptr, &Event, C_ROOT, -1);
}

void BlackoutScreen()
{
    // Does nothing without -blackout, when the window already exists, or with -debug. Repeated
    // calls therefore create no second window.
    if (!Blackout || BlackoutWin != None || debugging)
        return;
    XSetWindowAttributes attr{};
    attr.border_pixel = BlackPixel(dpy, Scr.screen);
    attr.background_pixel = BlackPixel(dpy, Scr.screen);
    attr.bit_gravity = NorthWestGravity;
    // The server maps an override-redirect window directly, without sending a map request, so it
    // never goes through client handling and gets no frame.
    attr.override_redirect = True;
    BlackoutWin = XCreateWindow(dpy, Scr.Root, 0, 0, Scr.MyDisplayWidth, Scr.MyDisplayHeight, 0,
                                CopyFromParent, CopyFromParent, CopyFromParent,
                                CWBorderPixel | CWBackPixel | CWBitGravity | CWOverrideRedirect,
                                &attr);
    XMapWindow(dpy, BlackoutWin);
    XSync(dpy, False);
}

void UnBlackoutScreen()
{
    if (!Blackout || BlackoutWin == None || debugging)
        return;
    XDestroyWindow(dpy, BlackoutWin);
    XSync(dpy, False);
    // Clearing the id makes a second call harmless and lets BlackoutScreen create the window
    // again.
    BlackoutWin = None;
}

// DISPLAY and HOSTDISPLAY for every child process.
static void ExportDisplay()
{
    // HOSTDISPLAY names this host explicitly, so that it can also be used from another machine. On
    // a host called box, ":0.0" becomes "box:0.0" and "unix:0.0" becomes "box:0.0" as well, while
    // a display string that already names a host is copied unchanged.
    std::string display = DisplayString(dpy);
    setenv("DISPLAY", display.c_str(), 1);
    std::string host;
    if (display.rfind(":", 0) == 0)
        host = HostName() + ":" + display.substr(1);
    else if (display.rfind("unix:", 0) == 0)
        host = HostName() + ":" + display.substr(5);
    else
        host = display;
    setenv("HOSTDISPLAY", host.c_str(), 1);
}

static void OpenDisplayOrExit(const char* name)
{
    // A null name makes Xlib use $DISPLAY. XDisplayName resolves it the same way, so the error
    // message shows the name that was really tried.
    dpy = XOpenDisplay(name);
    if (!dpy) {
        ortz_msg(ERR, "main", "can't open display %s", XDisplayName(name));
        exit(1);
    }
    // Done for each connection opened, because OrtzMain may close the first one and open another.
    InstallEventQueue();
}

static void CreateSizeWindow()
{
    // Without a font the text cannot be measured, and Scr.SizeWindow keeps the None that
    // InitVariables gave it.
    if (!Scr.StdFont.Loaded())
        return;  // comes once a menu font exists
    // The sample text fixes the width in advance, so the window need not change size as the
    // numbers do. With a measured 110 the window is 120 wide, and on a display 1000 wide it starts
    // at 500 - 60 = 440.
    Scr.SizeStringWidth = Scr.StdFont.TextWidth(" +8888 x +8888 ");
    int width = Scr.SizeStringWidth + 10;
    int height = Scr.StdFont.height + 6;
    XSetWindowAttributes attr{};
    attr.border_pixel = 0;
    attr.background_pixel = Scr.DefaultBack;
    attr.bit_gravity = NorthWestGravity;
    attr.save_under = True;
    Scr.SizeWindow = XCreateWindow(
        dpy, Scr.Root, Scr.MyDisplayWidth / 2 - width / 2, Scr.MyDisplayHeight / 2 - height / 2,
        static_cast<unsigned>(width), static_cast<unsigned>(height), 0, CopyFromParent,
        CopyFromParent, CopyFromParent, CWBorderPixel | CWBackPixel | CWBitGravity | CWSaveUnder,
        &attr);
}

static void ParseCommandLine(int argc, char** argv, bool& single_screen)
{
    bool unknown = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // True when the argument begins with opt, ignoring case: "-display" matches "-d". The
        // order of the tests below therefore matters, as "-debug" also begins with "-d" and has to
        // be tested first.
        auto is = [arg](const char* opt) {
            return ortz::strncasecmp(arg, opt, static_cast<int>(strlen(opt))) == 0;
        };
        // Takes the following argument as the option's value and advances i, so the loop does not
        // read it as an option. When there is none it prints the usage and returns false; the
        // option is then ignored and start-up goes on.
        auto next = [&](const char*& out) {
            if (i + 1 < argc) {
                out = argv[++i];
                return true;
            }
            usage();
            return false;
        };
        const char* value = nullptr;
        // The flush shows whether the text really got out, so output to a full disk ends with
        // status 1 rather than 0.
        if (LongOption(arg))
            exit(fflush(stdout) == 0 ? 0 : 1);
        if (strcmp(arg, "-replace") == 0)
            ReplaceRunningWM = true;
        else if (is("-debug"))
            debugging = true;
        else if (is("-s"))
            single_screen = true;
        else if (is("-d")) {
            if (next(value))
                display_name = value;
        } else if (is("-f")) {
            if (next(value))
                config_command = std::string("Read ") + value;
        } else if (is("-cmd")) {
            if (next(value))
                config_command = value;
        } else if (is("-h")) {
            usage();
            exit(0);
        } else if (is("-blackout"))
            Blackout = true;
        else if (is("-version"))
            ortz_msg(INFO, "main", "Ortzen Version %s compiled on %s at %s\n", VERSION, __DATE__,
                     __TIME__);
        else {
            // An unknown option does not stop the start. The usage is printed once after the loop,
            // however many there were.
            ortz_msg(ERR, "main", "Unknown option: `%s'\n", arg);
            unknown = true;
        }
    }
    if (unknown)
        usage();
}

int OrtzMain(int argc, char** argv)
{
    // Start-up in an order where most steps depend on earlier ones: the connection, then the
    // atoms, then the claim on the root, then the screen state, the configuration, and last the
    // event loop.
    InstallOutOfMemoryHandler();
    // Set before parsing, because usage prints g_argv[0].
    g_argv = argv;
    g_argc = argc;

    bool single_screen = false;
    ParseCommandLine(argc, argv, single_screen);
    InstallSignals();
    ReapChildren();

    OpenDisplayOrExit(display_name);
    Scr.screen = DefaultScreen(dpy);
    Scr.NumberOfScreens = ScreenCount(dpy);
    master_pid = getpid();

    // Reopens the display with its screen number forced to 0. The dot is searched for after the
    // colon, so dots in a host name survive: "my.host:0.1" is cut to "my.host:0" and becomes
    // "my.host:0.0". With -s the first connection is kept along with its default screen.
    if (!single_screen) {
        std::string name = DisplayString(dpy);
        XCloseDisplay(dpy);
        for (int i = 1; i < Scr.NumberOfScreens; ++i)
            ortz_msg(ERR, "main", "Ortz on OS/2 can only manage one screen");
        size_t colon = name.find(':');
        if (colon != std::string::npos) {
            size_t dot = name.find('.', colon);
            if (dot != std::string::npos)
                name.resize(dot);
        }
        name += ".0";
        OpenDisplayOrExit(name.c_str());
        Scr.screen = 0;
    }

    // Taken only now, since the reopening above may have replaced the connection.
    x_fd = XConnectionNumber(dpy);
    fd_width = GetFdWidth();
    // Programs started from here must not inherit the X socket. An inherited copy would keep the
    // connection open after this process closed its own.
    if (fcntl(x_fd, F_SETFD, FD_CLOEXEC) == -1) {
        ortz_msg(ERR, "main", "close-on-exec failed");
        exit(1);
    }
    ExportDisplay();

    Scr.Root = RootWindow(dpy, Scr.screen);
    if (Scr.Root == None) {
        ortz_msg(ERR, "main", "Screen %d is not a valid screen", Scr.screen);
        exit(1);
    }

    ShapesSupported = XShapeQueryExtension(dpy, &ShapeEventBase, &ShapeErrorBase);
    InitKeyboardNotify();
    InternUsefulAtoms();
    InternNameAtoms();
    InitDisplayScale();
    EwmhInternAtoms();
    if (ReplaceRunningWM)
        EwmhReplaceRunning();
    XChangeProperty(dpy, Scr.Root, _XA_MIT_PRIORITY_COLORS, XA_CARDINAL, 32, PropModeReplace,
                    nullptr, 0);

    // The strict handler covers the claim on the root. XSync makes the server answer before the
    // tolerant handler replaces it; without that wait a refusal would arrive late and be treated
    // as an ordinary error.
    XSetErrorHandler(CatchRedirectError);
    XSetIOErrorHandler(CatchFatal);
    XSelectInput(dpy, Scr.Root,
                 KeyPressMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                     LeaveWindowMask | SubstructureNotifyMask | SubstructureRedirectMask |
                     PropertyChangeMask | StructureNotifyMask);
    XSync(dpy, False);
    XSetErrorHandler(OrtzErrorHandler);
    EwmhStartup();

    BlackoutScreen();
    CreateCursors();
    InitVariables();
    InitMonitors();
    InitEventHandlerJumpTable();
    initModules();

    InitPictureCMap(dpy, Scr.Root);
    static const char gray_bits[] = {0x02, 0x01};
    Scr.gray_bitmap = XPixmap(XCreateBitmapFromData(dpy, Scr.Root, gray_bits, 2, 2));

    SetRCDefaults();
    // Runs after the defaults, so the user's settings win, and before the resources below that use
    // the chosen colours and fonts.
    ExecuteFunction(config_command.c_str(), nullptr, &Event, C_ROOT, -1);
    // Once more, now that the configuration has chosen DefaultBack.
    SetupButtons();

    // The stipples are built only for one-bit displays; on deeper ones both stay unset. They use
    // DefaultFore and DefaultBack, so they have to come after the configuration.
    if (Scr.d_depth <= 1) {
        static const char l_g_bits[] = {0x08, 0x02};
        Scr.GrayStipple = XPixmap(XCreatePixmapFromBitmapData(
            dpy, Scr.Root, const_cast<char*>(gray_bits), 2, 2, Scr.DefaultFore, Scr.DefaultBack,
            static_cast<unsigned>(Scr.d_depth)));
        Scr.LightGrayStipple = XPixmap(XCreatePixmapFromBitmapData(
            dpy, Scr.Root, const_cast<char*>(l_g_bits), 4, 2, Scr.DefaultFore, Scr.DefaultBack,
            static_cast<unsigned>(Scr.d_depth)));
    }

    XSetWindowAttributes attr{};
    // PropertyChangeMask: the focus code reads the server time through it.
    attr.event_mask = KeyPressMask | FocusChangeMask | PropertyChangeMask;
    attr.override_redirect = True;
    // From -10 with a size of 10 the window ends at pixel -1, wholly off the screen. It must still
    // be mapped, because the server refuses the focus to a window that is not viewable. InputOnly
    // windows need depth 0 and no border.
    Scr.NoFocusWin = XCreateWindow(dpy, Scr.Root, -10, -10, 10, 10, 0, 0, InputOnly,
                                   CopyFromParent, CWEventMask | CWOverrideRedirect, &attr);
    XMapWindow(dpy, Scr.NoFocusWin);
    XSetInputFocus(dpy, Scr.NoFocusWin, RevertToParent, CurrentTime);
    XSync(dpy, False);

    // Synchronous mode makes each request wait for its errors, which is slow. It is therefore
    // switched on only after the set-up requests.
    if (debugging)
        XSynchronize(dpy, True);

    CreateSizeWindow();
    initPanFrames();
    {
        // The braces limit the grab to checkPanFrames. The server is released before the event
        // loop starts.
        ServerGrab grab;
        checkPanFrames();
    }
    UnBlackoutScreen();
    HandleEvents();
}

// ---------------------------------------------------------------- shutdown

void StartupStuff()
{
    // Existing windows are captured first, so InitFunction or RestartFunction already finds them
    // managed.
    CaptureAllWindows();
    MakeMenus();
    // The user's own start-up: once per session, or once per restart.
    RunFunctionIfDefined(Restarting ? "RestartFunction" : "InitFunction");
}

// Whether an existing top-level window is to be captured: not ours, not
// override-redirect, and mapped or iconic. Notes its WM_STATE for the map
// request that follows.
static bool MappedNotOverride(Window w, const TopLevelState& s)
{
    // Cleared for each window, so one without WM_STATE does not take over the value of the window
    // before it.
    isIconicState = 0;
    if (w == Scr.NoFocusWin || !s.readable)
        return false;
    if (s.has_wm_state)
        isIconicState = static_cast<int>(s.wm_state);
    if (s.override_redirect) {
        XSelectInput(dpy, w, FocusChangeMask);
        return false;
    }
    // An iconified client's window is unmapped, so its map state alone would leave it out. A
    // window that is unmapped and not iconic is left alone.
    return isIconicState == IconicState || s.map_state != IsUnmapped;
}

void FakeMapRequest(Window w)
{
    // The handler takes its input from the global Event, so this overwrites whatever event was
    // there. Callers must not need the old one afterwards.
    Event = XEvent{};
    Event.xmaprequest.type = MapRequest;
    Event.xmaprequest.display = dpy;
    Event.xmaprequest.parent = Scr.Root;
    Event.xmaprequest.window = w;
    HandleMapRequestKeepRaised(BlackoutWin);
}

void CaptureAllWindows()
{
    PPosOverride = true;
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    // On failure nothing is captured and WindowsCaptured stays unset.
    if (!XQueryTree(dpy, Scr.Root, &root, &parent, &children, &count)) {
        PPosOverride = false;
        return;
    }
    XPtr<Window> owned(children);
    // Every window's hints, attributes and state, asked for at once.
    const std::vector<TopLevelState> state = ReadTopLevels(children, count);
    // A client's icon window is never managed as a window of its own.
    for (unsigned i = 0; i < count; ++i) {
        // Icon windows are blanked rather than removed, which keeps children[i] and state[i] in
        // step. If A names C as its icon, the list A, B, C becomes A, B, None and the next loop
        // skips the gap.
        if (children[i] == None || state[i].icon_window == None)
            continue;
        for (unsigned j = 0; j < count; ++j)
            if (children[j] == state[i].icon_window)
                children[j] = None;
    }
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] != None && MappedNotOverride(children[i], state[i])) {
            // The window is unmapped first, so that the handler starts from the state a genuine
            // map request would find.
            XUnmapWindow(dpy, children[i]);
            FakeMapRequest(children[i]);
        }
    }
    isIconicState = 0;
    PPosOverride = false;
    Scr.flags |= WindowsCaptured;
    KeepOnTop();
}

// Gives every client back to the root where it asked to be and drops the
// frames; the records stay (the process is about to end or re-execute).
static void Reborder()
{
    {
        // The grab keeps clients from changing or destroying windows while frames are being taken
        // away.
        ServerGrab grab;
        InstallWindowColormaps(&Scr.OrtzRoot);
        for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next) {
            // This has to come before the frame goes: destroying a window also destroys the
            // windows inside it, and the client would be lost with its frame. Passing true even
            // when quitting leaves off-screen positions as they are and avoids a server round trip
            // per window.
            RestoreWithdrawnLocation(t, true);
            XUnmapWindow(dpy, t->frame_window.get());
            t->frame_window.reset();
        }
    }
    // Focus follows the pointer from here on, so the keyboard stays usable while no manager runs.
    XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
}

static void SaveDesktopState()
{
    for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next) {
        // Xlib reads format 32 data as long, so the desk is copied into one. Passing the address
        // of a narrower integer would make Xlib read past it.
        long desk = t->desk;
        XChangeProperty(dpy, t->client_window, _XA_WM_DESKTOP, _XA_WM_DESKTOP, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&desk), 1);
    }
    // The same property on the root doubles as the restart marker that InitVariables looks for.
    long desk = Scr.CurrentDesk;
    XChangeProperty(dpy, Scr.Root, _XA_WM_DESKTOP, _XA_WM_DESKTOP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&desk), 1);
    XSync(dpy, False);
}

// The screen's GCs, cursors and pixmaps go back while the display is open;
// the owners of anything left then free nothing once dpy is null.
static void ReleaseScreenResources()
{
    for (XGC* gc : {&Scr.MenuGC, &Scr.MenuReliefGC, &Scr.MenuShadowGC, &Scr.MenuSelectedGC,
                    &Scr.LightEdgeGC, &Scr.DarkEdgeGC, &Scr.StandardGC, &Scr.BlackEdgeGC,
                    &Scr.WorkGC, &Scr.DrawGC, &Scr.IconLightGC, &Scr.IconDarkGC})
        gc->reset();
    for (XCursorRes& c : Scr.OrtzCursors)
        c.reset();
    for (XPixmap* p :
         {&Scr.gray_bitmap, &Scr.GrayStipple, &Scr.LightGrayStipple, &Scr.StickyStipple})
        p->reset();
    for (XPixmap& p : Scr.ButtonPictures)
        p.reset();
}

static void CloseDisplay()
{
    // The resources go first, because freeing them needs the open display that the next calls take
    // away.
    ReleaseScreenResources();
    XCloseDisplay(dpy);
    dpy = nullptr;  // owners destroyed at exit must not talk to a closed display
}

static bool shutting_down = false;
bool ShuttingDown() { return shutting_down; }

// Ends the process on every path and does not return. Quitting passes restart as false and command
// may then be null; a restart needs a real command, which is searched and executed below.
void Done(bool restart, const char* command)
{
    shutting_down = true;
    if (x_connection_lost) {
        ClosePipes();
        dpy = nullptr;  // nothing may talk to the broken connection at exit
        exit(0);
    }
    // Windows go back to the root at their desktop positions.
    MoveViewport(0, 0, false);
    // Once: an ExitFunction that quits or restarts ends in here again.
    static bool exit_function_ran = false;
    // The flag is set before the function runs, so a nested call to Done skips it and finishes the
    // shutdown instead of recursing.
    if (!exit_function_ran) {
        exit_function_ran = true;
        RunFunctionIfDefined("ExitFunction");
    }
    ClosePipes();
    Reborder();

    if (!restart) {
        CloseDisplay();
        exit(0);
    }

    SaveDesktopState();
    // Gives up the claim on the root, so the next manager's own request for
    // SubstructureRedirectMask is not refused.
    XSelectInput(dpy, Scr.Root, 0);
    XSync(dpy, False);
    CloseDisplay();

    // The old arguments in order without "-s"; "-s" again when restarting
    // ourselves, because the display string already names one screen.
    std::vector<char*> my_argv;
    // At most 8 old arguments are taken. With the added "-s" that makes 9, so resizing to 10
    // always leaves the null pointer that execvp needs at the end.
    for (int i = 0; i < g_argc && my_argv.size() < 8; ++i)
        if (strcmp(g_argv[i], "-s") != 0)
            my_argv.push_back(g_argv[i]);
    static char dash_s[] = "-s";
    if (strstr(command, "ortz"))
        my_argv.push_back(dash_s);
    my_argv.resize(10, nullptr);

    sleep(1);
    ReapChildren();
    // execvp returns only on failure. The fallback then starts this program again with its
    // original, unedited arguments, and status 1 is left for the case where that fails too.
    execvp(command, my_argv.data());
    ortz_msg(ERR, "Done", "Call of '%s' failed!!!!", command);
    execvp(g_argv[0], g_argv);
    ortz_msg(ERR, "Done", "Call of '%s' failed!!!!", g_argv[0]);
    exit(1);
}
