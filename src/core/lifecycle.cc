// Handlers that follow a client window through its life.
// Until windows are captured into frames, a map request is granted as asked
// and a configure request passes through unchanged.
#include <X11/Xlib.h>

#include "core/events.h"
#include "core/ortz.h"

void HandleMapRequest()
{
    XMapWindow(dpy, Event.xmaprequest.window);
}

void HandleConfigureRequest()
{
    const XConfigureRequestEvent& cre = Event.xconfigurerequest;
    XWindowChanges xwc{};
    xwc.x = cre.x;
    xwc.y = cre.y;
    xwc.width = cre.width;
    xwc.height = cre.height;
    xwc.border_width = cre.border_width;
    xwc.sibling = cre.above;
    xwc.stack_mode = cre.detail;
    XConfigureWindow(dpy, cre.window, static_cast<unsigned>(cre.value_mask), &xwc);
}
