// Mouse and key bindings: the Mouse and Key commands, the lookups the input
// handlers use, and the passive grabs a newly managed window gets.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "config/functions.h"

struct ManagedWindow;

// One binding; Scr.AllBindings holds them newest first, so a later line for
// the same button or key, context and modifiers wins the lookup.
struct Binding {
    bool is_mouse = false;
    int button_or_key = 0;  // button (0 = any of 1-3) or X key code
    std::string key_name;   // key bindings only; as written
    int context = 0;
    int modifiers = 0;
    std::string action;
    Binding* next = nullptr;
};

// A letter and its bits; tables end with a zero letter.
struct ContextLetter {
    char letter;
    int bits;
};
extern const ContextLetter win_contexts[];
extern const ContextLetter key_modifiers[];

// Modifier bits that take part in binding lookups: all but Caps Lock.
constexpr unsigned mods_used = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask |
                               Mod4Mask | Mod5Mask;

// Mouse button context modifiers command...   (command "-" or none removes)
CommandFn ParseMouseEntry;
// Key keyname context modifiers command...    (command "-" or none removes)
CommandFn ParseKeyEntry;

// ORs the bits of each letter of `word` (case folded) from `table`; an
// unknown letter is reported quoting `line` and skipped.
int find_context(const char* word, const ContextLetter* table, const char* line);

// Unlinks every binding with exactly these context and modifier bits for
// the button (mouse) or key symbol (key).
void remove_binding(int context, int modifiers, int button, KeySym keysym, bool is_mouse);

// First mouse binding for the button (or bound to any button) that shares a
// context bit and whose modifiers equal state & mods_used or are AnyModifier.
Binding* FindButtonBinding(int button, unsigned state, int context);
// The same for a key; the key code is normalised first (see NormalizeKeycode).
Binding* FindKeyBinding(int keycode, unsigned state, int context);
// The key code of the unshifted symbol of `keycode`, so that a key bound by
// name matches whatever symbol Shift gives it; the code itself when the key
// has no unshifted symbol.
int NormalizeKeycode(int keycode);

// Passive grabs for a newly managed window: window-context buttons on the
// client window, and keys bound in the window, title, side or button
// contexts on the frame; each also with Caps Lock, unless bound with
// AnyModifier. Call once the frame exists. Later bindings add no grabs.
void GrabButtons(ManagedWindow* tmp_win);
void GrabKeys(ManagedWindow* tmp_win);

// After a keyboard mapping change: binds each Key line's symbol to the key
// codes that now carry it unshifted, in the order the Key line would. A
// symbol no key carries any more keeps its binding, with key code 0, so
// that it comes back with the key. The grabs are the caller's.
void RebindKeys();

// Frees every binding (shutdown and tests).
void DestroyAllBindings();
