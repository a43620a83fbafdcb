// Icons and the ICCCM window state of managed clients.
#include "ops/icons.h"

#include "core/ortz.h"

void SetMapStateProp(ManagedWindow* t, int state)
{
    long data[2] = {state, static_cast<long>(t->icon_window)};
    XChangeProperty(dpy, t->client_window, _XA_WM_STATE, _XA_WM_STATE, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
}
