// Which decorations a captured window gets: the Motif and OPEN LOOK hints a
// client publishes, weighed against its style, and the operations allowed.
#pragma once

#include <cstdint>

struct ManagedWindow;

// Motif hint words (_MOTIF_WM_HINTS, 32-bit items).
struct MwmHintWords {
    long flags;
    long functions;
    long decorations;
    long input_mode;
};
enum : long {
    MWM_HINTS_FUNCTIONS = 0x1,
    MWM_HINTS_DECORATIONS = 0x2,
};
// Function bits (also those of ManagedWindow::mwm_functions).
enum : int {
    MWM_FUNC_ALL = 0x1,
    MWM_FUNC_RESIZE = 0x2,
    MWM_FUNC_MOVE = 0x4,
    MWM_FUNC_MINIMIZE = 0x8,
    MWM_FUNC_MAXIMIZE = 0x10,
    MWM_FUNC_CLOSE = 0x20,
};
// Decoration bits; 0x80 (close button) is our own addition.
enum : int {
    MWM_DECOR_ALL = 0x1,
    MWM_DECOR_BORDER = 0x2,
    MWM_DECOR_RESIZEH = 0x4,
    MWM_DECOR_TITLE = 0x8,
    MWM_DECOR_MENU = 0x10,
    MWM_DECOR_MINIMIZE = 0x20,
    MWM_DECOR_MAXIMIZE = 0x40,
    MWM_DECOR_CLOSE = 0x80,
};
// OPEN LOOK decoration bits of ManagedWindow::ol_hints.
enum : int {
    OL_DECOR_CLOSE = 0x1,
    OL_DECOR_RESIZEH = 0x2,
    OL_DECOR_HEADER = 0x4,
    OL_DECOR_ICON_NAME = 0x8,
    OL_DECOR_ALL = 0xf,
};

// The window's Motif hints, or null when it has none (or too short a set).
const MwmHintWords* MwmHints(const ManagedWindow* tmp_win);

// Reads _MOTIF_WM_HINTS into tmp_win->mwm_hints; none unless all 4 words came.
void GetMwmHints(ManagedWindow* tmp_win);
// Reads the OPEN LOOK window type and decoration lists into tmp_win->ol_hints.
void GetOlHints(ManagedWindow* tmp_win);
// Decides title, handles, border widths, buttons and allowed functions from
// the style bits and the hints. border_width and handle_width count only
// when the style's border-width and handle-width bits are set.
void SelectDecor(ManagedWindow* tmp_win, uint32_t style_bits, int border_width, int handle_width);

// Whether a window command of type `function` may act on the window, given
// its Motif functions, its delete protocol and HintOverride.
bool check_allowed_function2(int function, const ManagedWindow* tmp_win);
