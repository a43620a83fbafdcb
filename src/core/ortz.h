// The two records every subsystem shares: one ManagedWindow per captured
// client top-level window, and the single ScreenState `Scr` of the managed
// screen. Also the window flag bits (their values reach modules) and the
// process-wide globals of start-up.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decor/font.h"
#include "lib/xutil.h"

struct Picture;      // picture cache record (decor/picture.h)
struct Menu;         // popup menus and complex functions (menus/menus.h)
struct Binding;      // mouse and key bindings (config/bindings.h)
struct WindowStyle;  // one Style line (config/style.h)

// Window flag bits. The low 13 come from the style at capture.
enum : uint32_t {
    STARTS_ICONIC = 0x1,
    STAYS_ON_TOP = 0x2,
    IS_STICKY = 0x4,
    SKIPS_WINDOW_LIST = 0x8,
    HAS_NO_ICON = 0x10,
    HAS_NO_ICON_TITLE = 0x20,
    IS_LENIENT = 0x40,
    HAS_STICKY_ICON = 0x80,
    SKIPS_CIRCULATE_ICON = 0x100,
    SKIPS_CIRCULATE = 0x200,
    IS_CLICK_TO_FOCUS = 0x400,
    IS_SLOPPY_FOCUS = 0x800,
    SKIPS_MAPPING = 0x1000,
    HAS_HANDLES = 0x2000,
    HAS_TITLE = 0x4000,
    IS_MAPPED = 0x8000,
    IS_ICONIFIED = 0x10000,
    IS_TRANSIENT = 0x20000,
    SKIPPED_BY_TOP_PASS = 0x40000,
    IS_VISIBLE = 0x80000,
    OWNS_ICON_PIXMAP_WINDOW = 0x100000,
    OWNS_ICON_PIXMAP = 0x200000,
    HAS_SHAPED_ICON = 0x400000,
    IS_MAXIMIZED = 0x800000,
    HAS_TAKE_FOCUS = 0x1000000,
    HAS_DELETE_WINDOW = 0x2000000,
    IS_ICON_MOVED = 0x4000000,
    ICON_NOT_SHOWN = 0x8000000,
    IS_MAP_PENDING = 0x10000000,
    IGNORES_FUNCTION_HINTS = 0x20000000,
    HAS_WM_PING = 0x40000000,  // WM_PROTOCOLS lists _NET_WM_PING
};
constexpr uint32_t STYLE_FLAG_MASK = 0x1fff;

// Screen flags.
enum : uint32_t {
    WindowsCaptured = 0x1,
    EdgeWrapX = 0x40,
    EdgeWrapY = 0x80,
};

// Context bits of an event (where it happened).
enum : int {
    C_NO_CONTEXT = 0,
    C_WINDOW = 0x1,
    C_TITLE = 0x2,
    C_ICON = 0x4,
    C_ROOT = 0x8,
    C_FRAME = 0x10,    // corner
    C_SIDEBAR = 0x20,  // side
    C_L1 = 0x40,
    C_L2 = 0x80,
    C_L3 = 0x100,
    C_L4 = 0x200,
    C_L5 = 0x400,
    C_R1 = 0x800,
    C_R2 = 0x1000,
    C_R3 = 0x2000,
    C_R4 = 0x4000,
    C_R5 = 0x8000,
    C_RALL = C_R1 | C_R2 | C_R3 | C_R4 | C_R5,
    C_LALL = C_L1 | C_L2 | C_L3 | C_L4 | C_L5,
    C_ALL = 0xffff,
};

constexpr int MAX_BUTTONS = 5;  // title buttons per side

// Cursor table indices.
enum CursorIndex : int {
    POSITION = 0,
    TITLE_CURSOR = 1,
    DEFAULT = 2,
    SYS = 3,
    MOVE = 4,
    WAIT = 5,
    MENU = 6,
    SELECT = 7,
    DESTROY = 8,
    TOP = 9,
    RIGHT = 10,
    BOTTOM = 11,
    LEFT = 12,
    TOP_LEFT = 13,
    TOP_RIGHT = 14,
    BOTTOM_LEFT = 15,
    BOTTOM_RIGHT = 16,
    MAX_CURSORS = 17,
};

// One managed client top-level window.
struct ManagedWindow {
    ManagedWindow* next = nullptr;
    ManagedWindow* prev = nullptr;
    Window client_window = None;
    int old_border_width = 0;
    XWindow frame_window;  // owns every decoration window below it
    Window client_parent = None;
    Window title_window = None;
    Window side_windows[4] = {};
    Window corner_windows[4] = {};
    int left_button_count = 0;
    int right_button_count = 0;
    Window left_buttons[MAX_BUTTONS] = {};
    Window right_buttons[MAX_BUTTONS] = {};
    Window icon_window = None;
    Window icon_pixmap_window = None;
    int is_shaped = 0;
    int frame_x = 0, frame_y = 0;
    int frame_width = 0, frame_height = 0;
    int handle_width = 0;
    int corner_size = 0;
    int frame_border = 0;
    int title_x = 0, title_y = 0, title_width = 0, title_height = 0;
    std::string mini_icon_name;
    Picture* mini_icon = nullptr;
    int icon_x = 0;
    int icon_label_x = 0;
    int icon_y = 0;
    int icon_label_width = 0, icon_label_height = 0;
    int icon_text_width = 0;
    int icon_picture_width = 0, icon_picture_height = 0;
    Pixmap icon_pixmap = None;  // the client's (borrowed) or own_icon_pixmap
    int icon_depth = 0;
    Pixmap icon_mask = None;  // the client's (borrowed) or own_icon_mask
    // The icon picture Ortzen made: read from an Icon file or from
    // _NET_WM_ICON (OWNS_ICON_PIXMAP).
    XPixmap own_icon_pixmap, own_icon_mask;
    bool icon_yields_to_net = false;  // a new _NET_WM_ICON replaces the picture (or its lack)
    std::string name = "Untitled";
    std::string style_name;
    std::string icon_name;  // empty means none
    XWindowAttributes attributes{};
    XSizeHints size_hints{};
    XPtr<XWMHints> wm_hints;
    XPtr<char> res_name, res_class;
    int desk = 0;
    int focus_desk = 0;
    Window transient_for = None;
    uint32_t flags = 0;
    std::string icon_file;  // empty means none
    int normal_x = 0, normal_y = 0, normal_width = 0, normal_height = 0;
    int x_gravity_offset = 0, y_gravity_offset = 0;
    XPtr<void> mwm_hints;
    int ol_hints = 0;
    int mwm_functions = 0;
    XPtr<Window> colormap_windows;
    int colormap_window_count = 0;
    unsigned long text_pixel = 0, back_pixel = 0;
    int no_button_mask = 0;
    int icon_box[4] = {-1, -1, 0, 0};
    // Maximize's two values and their units (0: percent of the monitor),
    // kept to maximize the window again when the monitors change.
    int max_value[2] = {}, max_unit[2] = {};
    unsigned long painted_serial = 0;  // first request of the last full frame redraw
    unsigned long handle_back = 0;     // background the sides and corners were given last

    int& client_x() { return attributes.x; }
    int& client_y() { return attributes.y; }
    int& client_width() { return attributes.width; }
    int& client_height() { return attributes.height; }
};

struct PanFrame {
    Window win = None;
    bool isMapped = false;
};

// Everything that belongs to the one managed screen.
struct ScreenState {
    int screen = 0;
    int d_depth = 0;
    int NumberOfScreens = 1;
    int MyDisplayWidth = 0, MyDisplayHeight = 0;
    ManagedWindow OrtzRoot;  // head of the window list, never managed itself
    // Listed windows with STAYS_ON_TOP and with IS_TRANSIENT: when there are
    // none, raising and the stay-on-top pass need not walk the list.
    int OnTopCount = 0, TransientCount = 0;
    Window Root = None;
    Window SizeWindow = None;
    Window NoFocusWin = None;
    PanFrame PanFrameTop, PanFrameLeft, PanFrameRight, PanFrameBottom;
    // The screen's GCs, cursors and pixmaps are Ortzen's own: owners free
    // them (ReleaseScreenResources before the display closes).
    XPixmap gray_bitmap;
    XPixmap GrayStipple, LightGrayStipple, StickyStipple;
    Binding* AllBindings = nullptr;
    Menu* AllMenus = nullptr;
    int root_pushes = 0;
    ManagedWindow* pushed_window = nullptr;
    XCursorRes OrtzCursors[MAX_CURSORS];
    WindowStyle* TheList = nullptr;
    std::string DefaultIcon;
    // MenuColors: MenuSideFore and MenuSideBack are the selected item's colours,
    // MenuRelief and MenuShadow the edges derived from MenuBack.
    unsigned long MenuFore = 0, MenuBack = 0, MenuRelief = 0, MenuShadow = 0, MenuSideFore = 0,
                  MenuSideBack = 0;
    unsigned long DefaultFore = 0, DefaultBack = 0, DefaultHilite = 0, DefaultShadow = 0,
                  DefaultTitleFore = 0, DefaultTitleBack = 0;
    unsigned long HiColors_fore = 0, HiColors_back = 0, StickyColors_fore = 0,
                  StickyColors_back = 0;
    OrtzFont StdFont, WindowFont, IconFont;
    XGC MenuGC, MenuReliefGC, MenuShadowGC, MenuSelectedGC;
    XGC LightEdgeGC, DarkEdgeGC, StandardGC, BlackEdgeGC, WorkGC, DrawGC;
    // Icon frames of inactive icons: flat, foreground set before each use.
    XGC IconLightGC, IconDarkGC;
    int SizeStringWidth = 0;
    int BoundaryWidth = 7, NoBoundaryWidth = 1;
    int TitleHeight = 0;
    // Pixels per layout pixel on a high-resolution screen (at least 1), and
    // the resolution Xft point sizes are taken at.
    int Scale = 1;
    double Dpi = 96;
    ManagedWindow* Hilite = nullptr;
    ManagedWindow* Focus = nullptr;
    Window UnknownWinFocused = None;
    ManagedWindow* Ungrabbed = nullptr;
    ManagedWindow* PreviousFocus = nullptr;
    int EntryHeight = 0;
    int EdgeScrollX = 100, EdgeScrollY = 100;
    unsigned char buttons2grab = 7;
    uint32_t flags = 0;
    int randomx = 0, randomy = 0;
    ManagedWindow* LastWindowRaised = nullptr;
    int VxMax = 0, VyMax = 0;
    int Vx = 0, Vy = 0;
    int nr_left_buttons = 0, nr_right_buttons = 0;
    int ButtonWidth = 0, ButtonHeight = 0;
    XPixmap ButtonPictures[10];
    int ClickTime = 150;
    int ScrollResistance = 0, MoveResistance = 0;
    int OpaqueSize = 5;
    int CurrentDesk = 0;
    int ColormapFocus = 1;  // 1 follows the mouse, 2 follows the focus
};

constexpr int COLORMAP_FOLLOWS_MOUSE = 1;
constexpr int COLORMAP_FOLLOWS_FOCUS = 2;

extern ScreenState Scr;
extern Display* dpy;

// Context tables: X window id to ManagedWindow, and to Menu.
extern XContext OrtzContext;
extern XContext MenuContext;

// Look up the managed-window record of any X window; none when unmanaged.
ManagedWindow* FindWindowRecord(Window w);

// ReadTwoArguments (lib/strutils.h) with the display's size as the unit of
// plain numbers.
int GetTwoArguments(const char* text, int* val1, int* val2, int* val1_unit, int* val2_unit);

// Atoms, interned at start-up in this order. An underscore and a capital
// begin names the language reserves; no system header uses this prefix.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern Atom _XA_MIT_PRIORITY_COLORS, _XA_WM_CHANGE_STATE, _XA_WM_STATE, _XA_WM_COLORMAP_WINDOWS,
    _XA_WM_PROTOCOLS, _XA_WM_TAKE_FOCUS, _XA_WM_DELETE_WINDOW, _XA_WM_DESKTOP, _XA_MwmAtom,
    _XA_MOTIF_WM_INFO, _XA_OL_WIN_ATTR, _XA_OL_WT_BASE, _XA_OL_WT_CMD, _XA_OL_WT_HELP,
    _XA_OL_WT_NOTICE, _XA_OL_WT_OTHER, _XA_OL_DECOR_ADD, _XA_OL_DECOR_DEL, _XA_OL_DECOR_CLOSE,
    _XA_OL_DECOR_RESIZE, _XA_OL_DECOR_HEADER, _XA_OL_DECOR_ICON_NAME;
// NOLINTEND(bugprone-reserved-identifier)

// Start-up state shared with other subsystems.
extern char** g_argv;
extern int g_argc;
extern pid_t master_pid;
extern bool Restarting;
extern int isIconicState;
extern bool PPosOverride;
extern bool NeedToResizeToo;
extern Window BlackoutWin;
extern int x_fd;
extern int fd_width;
extern bool ShapesSupported;
extern int ShapeEventBase, ShapeErrorBase;
extern bool debugging;

// Version and build time, reported by -version and the usage text.
extern const char* const VERSION;

// Release every client and either exit or re-execute `command`.
void Done(bool restart, const char* command);
// True once Done has begun: its ExitFunction waits for no button.
bool ShuttingDown();
// Capture the existing windows, lay out menus and run the start-up function.
void StartupStuff();
void CaptureAllWindows();
// Runs the map-request path for a window as if the client had asked.
void FakeMapRequest(Window w);
// A black window over the screen while windows are captured, unless
// Blackout is off or Ortzen is being debugged; and its removal.
void BlackoutScreen();
void UnBlackoutScreen();
// Ring the bell the way every refusing command does (volume = screen number).
void RingBell();
