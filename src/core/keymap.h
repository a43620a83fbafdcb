// Keyboard mapping changes (xmodmap, setxkbmap): the key bindings follow
// their key symbols to the new key codes.
#pragma once

// The XKB extension's event base, or -1 without it.
extern int XkbEventBase;

// Queries XKB and asks for its new-keyboard notifications (a new keymap
// with other key codes). Call once the display is open.
void InitKeyboardNotify();

// MappingNotify, and XKB's events at XkbEventBase: refresh the client-side
// keymap that key lookups (bindings, menus, move and resize keys) use,
// resolve every key binding's symbol again and grab the keys again.
void HandleMappingNotify();
void HandleXkbEvent();
