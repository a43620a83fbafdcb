// Keyboard mapping changes: refresh Xlib's keymap, bind every key binding's
// symbol to its new key codes, and grab the keys again on every frame and
// icon.
#include "core/keymap.h"

#include <X11/XKBlib.h>

#include "config/bindings.h"
#include "core/events.h"
#include "core/ortz.h"
#include "ops/icons.h"

int XkbEventBase = -1;

void InitKeyboardNotify()
{
    int opcode = 0, event_base = 0, error_base = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(dpy, &opcode, &event_base, &error_base, &major, &minor))
        return;
    XkbEventBase = event_base;
    XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbNewKeyboardNotify, XkbNKN_KeycodesMask,
                          XkbNKN_KeycodesMask);
}

namespace {

// Passive key grabs are per key code: the old ones go, the bindings'
// current codes are grabbed.
void RegrabKeys()
{
    for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next) {
        if (t->frame_window) {
            XUngrabKey(dpy, AnyKey, AnyModifier, t->frame_window.get());
            GrabKeys(t);
        }
        for (Window w : {t->icon_window, t->icon_pixmap_window}) {
            if (w == None)
                continue;
            XUngrabKey(dpy, AnyKey, AnyModifier, w);
            GrabIconKeys(w);
        }
    }
}

void KeymapChanged()
{
    RebindKeys();
    RegrabKeys();
}

}  // namespace

void HandleMappingNotify()
{
    XMappingEvent& ev = Event.xmapping;
    XRefreshKeyboardMapping(&ev);
    if (ev.request == MappingKeyboard || ev.request == MappingModifier)
        KeymapChanged();
}

void HandleXkbEvent()
{
    auto& xkb = reinterpret_cast<XkbAnyEvent&>(Event);
    if (xkb.xkb_type != XkbNewKeyboardNotify)
        return;
    // The new keyboard may have other key codes: reload the whole map the
    // way a core MappingNotify for every key would.
    int min_code = 0, max_code = 0;
    XDisplayKeycodes(dpy, &min_code, &max_code);
    XMappingEvent all{};
    all.type = MappingNotify;
    all.display = dpy;
    all.request = MappingKeyboard;
    all.first_keycode = min_code;
    all.count = max_code - min_code + 1;
    XRefreshKeyboardMapping(&all);
    KeymapChanged();
}
