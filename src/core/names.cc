// Reading window and icon names into UTF-8.
#include "core/names.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <clocale>
#include <cstring>
#include <iterator>

#include "core/add_window.h"
#include "core/client_props.h"
#include "core/ortz.h"
#include "lib/utf8.h"

NameAtoms name_atoms;

void InternNameAtoms()
{
    const char* names[] = {"UTF8_STRING", "COMPOUND_TEXT", "_NET_WM_NAME", "_NET_WM_ICON_NAME"};
    Atom atoms[std::size(names)];
    XInternAtoms(dpy, const_cast<char**>(names), std::size(names), False, atoms);
    name_atoms = {atoms[0], atoms[1], atoms[2], atoms[3]};
}

namespace {

// Compound text through Xlib's converter, which knows every charset of
// compound text only in a UTF-8 locale: one is taken for the call and the
// process's own locale put back. Empty when the converter refuses.
bool CompoundToUtf8(const unsigned char* bytes, unsigned long n, std::string& out)
{
    std::string saved = setlocale(LC_CTYPE, nullptr) ? setlocale(LC_CTYPE, nullptr) : "C";
    bool in_utf8 = false;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (setlocale(LC_CTYPE, name)) {
            in_utf8 = true;
            break;
        }
    bool ok = false;
    if (in_utf8 && XSupportsLocale()) {
        XTextProperty text{};
        text.value = const_cast<unsigned char*>(bytes);
        text.encoding = name_atoms.compound_text;
        text.format = 8;
        text.nitems = n;
        char** list = nullptr;
        int count = 0;
        // A positive answer counts characters it could not convert; they
        // are in the list as the default string.
        if (Xutf8TextPropertyToTextList(dpy, &text, &list, &count) >= 0 && list) {
            if (count > 0 && list[0]) {
                out = list[0];
                ok = true;
            }
            XFreeStringList(list);
        }
    }
    setlocale(LC_CTYPE, saved.c_str());
    return ok;
}

}  // namespace

std::string DecodeTextProperty(Atom type, const unsigned char* bytes, unsigned long n)
{
    const char* s = reinterpret_cast<const char*>(bytes);
    std::string_view text(s, strnlen(s, n));
    std::string utf8;
    if (type == XA_STRING)
        utf8 = Latin1ToUtf8(text);
    else if (type == name_atoms.compound_text && CompoundToUtf8(bytes, text.size(), utf8))
        ;
    else
        utf8 = std::string(text);  // UTF8_STRING, or compound text it could not read
    utf8 = CleanUtf8(utf8);
    // No title bar or module shows more; a longer name only makes requests
    // the server refuses.
    utf8.resize(CutUtf8(utf8, kMaxNameLength).size());
    return utf8;
}

bool ReadWindowName(Window w, bool icon, std::string& out)
{
    // An empty EWMH name says nothing: the ICCCM one may still.
    const Atom ewmh = icon ? name_atoms.net_wm_icon_name : name_atoms.net_wm_name;
    if (ewmh != None && ReadTextProperty(w, ewmh, out) && !out.empty())
        return true;
    return ReadTextProperty(w, icon ? XA_WM_ICON_NAME : XA_WM_NAME, out);
}

bool IsNameProperty(Atom property, bool icon)
{
    if (property == None)
        return false;
    return icon ? property == XA_WM_ICON_NAME || property == name_atoms.net_wm_icon_name
                : property == XA_WM_NAME || property == name_atoms.net_wm_name;
}
