// Window and icon names, read as UTF-8 whatever the client wrote: the EWMH
// names when set, else WM_NAME and WM_ICON_NAME decoded by their type.
#pragma once

#include <X11/Xlib.h>

#include <string>

// The atoms of names, interned once at start-up.
struct NameAtoms {
    Atom utf8_string = None, compound_text = None, net_wm_name = None, net_wm_icon_name = None;
};
extern NameAtoms name_atoms;
void InternNameAtoms();

// The window's name (icon false) or icon name (icon true): _NET_WM_NAME or
// _NET_WM_ICON_NAME when the client has it, else WM_NAME or WM_ICON_NAME.
// False when the client has neither (or they cannot be read).
bool ReadWindowName(Window w, bool icon, std::string& out);

// Whether a property change can change the name (icon false) or icon name.
bool IsNameProperty(Atom property, bool icon);

// Text property bytes as clean UTF-8, by their type: STRING is ISO 8859-1,
// COMPOUND_TEXT goes through Xlib's converter, UTF8_STRING (and any other
// type) is taken as UTF-8. The first zero byte ends the text.
std::string DecodeTextProperty(Atom type, const unsigned char* bytes, unsigned long n);
