// Keyboard steering of the pointer, shared by the modal loops.
#include "ops/move.h"

#include <X11/keysym.h>

#include "core/ortz.h"

void Keyboard_shortcuts(XEvent* ev, int finish_type)
{
    int step = Scr.EntryHeight;
    if (ev->xkey.state & ControlMask)
        step = 1;
    if (ev->xkey.state & ShiftMask)
        step = 100;

    int dx = 0, dy = 0;
    switch (XLookupKeysym(&ev->xkey, 0)) {
    case XK_Up: case XK_k: case XK_p: dy = -step; break;
    case XK_Down: case XK_j: case XK_n: dy = step; break;
    case XK_Left: case XK_h: case XK_b: dx = -step; break;
    case XK_Right: case XK_l: case XK_f: dx = step; break;
    case XK_Return: case XK_space: ev->type = finish_type; break;
    case XK_Escape:
        ev->type = KeyPress;
        ev->xkey.keycode = XKeysymToKeycode(dpy, XK_Escape);
        break;
    default: break;
    }

    Window root, child;
    int x_root, y_root, x, y;
    unsigned int mask;
    XQueryPointer(dpy, Scr.Root, &root, &child, &x_root, &y_root, &x, &y, &mask);
    ev->xany.window = child;
    if (dx == 0 && dy == 0)
        return;
    XWarpPointer(dpy, None, Scr.Root, 0, 0, 0, 0, x_root + dx, y_root + dy);
    ev->type = MotionNotify;
    ev->xmotion.x = x + dx;
    ev->xmotion.y = y + dy;
    ev->xmotion.x_root = x_root + dx;
    ev->xmotion.y_root = y_root + dy;
}
