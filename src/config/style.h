// Window styles: Style lines build a list of entries, each a name pattern
// with style bits to set and to clear and a few values; LookInList folds
// every entry that matches a window into what that window gets.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>

#include "config/functions.h"

// Style bits. An entry holds two words of this layout: the bits it sets and
// the bits it clears; within one entry the clearing wins. The low 13 bits
// have the values of the window flags they become (STARTS_ICONIC ...
// SKIPS_MAPPING in core/ortz.h).
enum : uint32_t {
    STYLE_START_ICONIC = 0x1,
    STYLE_STAYS_ON_TOP = 0x2,
    STYLE_STICKY = 0x4,
    STYLE_WINDOW_LIST_SKIP = 0x8,
    STYLE_NO_ICON = 0x10,
    STYLE_NO_ICON_TITLE = 0x20,
    STYLE_LENIENCE = 0x40,
    STYLE_STICKY_ICON = 0x80,
    STYLE_CIRCULATE_SKIP_ICON = 0x100,
    STYLE_CIRCULATE_SKIP = 0x200,
    STYLE_CLICK_TO_FOCUS = 0x400,
    STYLE_SLOPPY_FOCUS = 0x800,
    STYLE_SKIP_MAPPING = 0x1000,
    STYLE_NO_TITLE = 0x2000,
    STYLE_NO_HANDLES = 0x4000,
    STYLE_ICON_FILE = 0x8000,        // the entry names an icon file
    STYLE_STARTS_ON_DESK = 0x10000,  // the entry names a desk
    STYLE_BORDER_WIDTH = 0x20000,    // the entry gives the border width
    STYLE_HANDLE_WIDTH = 0x40000,    // the entry gives the handle width
    STYLE_FORE_COLOR = 0x80000,      // the entry names a title text colour
    STYLE_BACK_COLOR = 0x100000,     // the entry names a title background
    STYLE_RANDOM_PLACEMENT = 0x200000,
    STYLE_SMART_PLACEMENT = 0x400000,
    STYLE_RESERVED = 0x800000,  // always set, read by nothing
    STYLE_MWM_DECOR = 0x1000000,
    STYLE_MWM_FUNCTIONS = 0x2000000,
    STYLE_HINT_OVERRIDE = 0x4000000,
    STYLE_NO_FRAME_LINE = 0x8000000,  // always set: no one-pixel X border
    STYLE_DECORATE_TRANSIENT = 0x10000000,
    STYLE_NO_PPOSITION = 0x20000000,
    STYLE_OL_DECOR = 0x40000000,
};

// One Style line. Strings are empty when the line gave none.
struct WindowStyle {
    WindowStyle* next = nullptr;
    std::string name;  // pattern matched against class, resource or title
    std::string icon_file;
    std::string mini_icon_file;
    int desk = 0;                      // with STYLE_STARTS_ON_DESK
    uint32_t off_bits = 0;             // style bits cleared
    uint32_t on_bits = 0;              // style bits set
    int border_width = 0;              // with STYLE_BORDER_WIDTH
    int handle_width = 0;              // with STYLE_HANDLE_WIDTH
    std::string fore_colour;           // with STYLE_FORE_COLOR
    std::string back_colour;           // with STYLE_BACK_COLOR
    int icon_box[4] = {-1, -1, 0, 0};  // left, top, right, bottom; left < 0: none
    uint32_t shown_buttons = 0;        // bit n-1: title button n shown
    uint32_t hidden_buttons = 0;       // bit n-1: title button n hidden
};

// What the matching styles give one window.
struct StyleLookup {
    uint32_t flags = 0;          // style bits; the low 13 are window flags
    std::string icon_file;       // empty: none
    std::string mini_icon_file;  // empty: none
    int desk = 0;
    int border_width = 0;
    int handle_width = 0;
    std::string fore_colour, back_colour;  // empty: none
    int no_button_mask = 0;                // bit n-1: title button n hidden
    int icon_box[4] = {-1, -1, 0, 0};      // right/bottom: the display size
};

// Folds every Style entry that applies to a window into one result, in
// definition order (later entries override earlier ones). With a class hint
// (resource name or class set) an entry applies when its pattern matches or
// equals the resource class or the resource name; without one, when it
// matches or equals style_name (the icon name, else the window name).
// Called at capture and by Raise/RaiseLower; class_hint may be null.
StyleLookup LookInList(const char* style_name, const XClassHint* class_hint);

// The Style command: pattern, then comma-separated keywords.
CommandFn ProcessNewStyle;

// Drops every entry (for tests; the running system never removes styles).
void ClearStyles();
