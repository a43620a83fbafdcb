// The RandR requests behind the monitor list; each reply is freed where it
// is read.
#include "desktop/randr.h"

#include <X11/extensions/Xrandr.h>

#include <climits>
#include <memory>

namespace {

// The monitor list is one allocation, so the whole array is freed once, through its first element.
struct MonitorsFree {
    void operator()(XRRMonitorInfo* m) const { XRRFreeMonitors(m); }
};
struct ResourcesFree {
    void operator()(XRRScreenResources* r) const { XRRFreeScreenResources(r); }
};
struct CrtcFree {
    void operator()(XRRCrtcInfo* c) const { XRRFreeCrtcInfo(c); }
};

// Monitor holds int: a CRTC size of 3000000000 becomes INT_MAX here instead of turning negative.
int Size(unsigned int v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

}  // namespace

bool RandRQuery(Display* d, int* event_base, bool* has_monitor_list)
{
    int error_base, major = 0, minor = 0;
    *has_monitor_list = false;
    // On failure the monitor-list flag is already false, so no caller reads it unset.
    if (!XRRQueryExtension(d, event_base, &error_base) || !XRRQueryVersion(d, &major, &minor))
        return false;
    *has_monitor_list = major > 1 || (major == 1 && minor >= 5);
    return true;
}

void RandRSelectInput(Display* d, Window root)
{
    XRRSelectInput(d, root,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

std::vector<Monitor> RandRMonitors(Display* d, Window root, bool has_monitor_list)
{
    std::vector<Monitor> raw;
    if (has_monitor_list) {
        int n = 0;
        std::unique_ptr<XRRMonitorInfo, MonitorsFree> list(XRRGetMonitors(d, root, True, &n));
        for (int i = 0; list && i < n; ++i) {
            const XRRMonitorInfo& m = list.get()[i];
            raw.push_back({m.x, m.y, m.width, m.height});
        }
        // An empty or null list falls through to the CRTCs, so a 1.5 server can still yield
        // monitors.
        if (!raw.empty())
            return raw;
    }
    // The Current variant returns what the server already knows, without the slow probe of the
    // outputs.
    std::unique_ptr<XRRScreenResources, ResourcesFree> res(XRRGetScreenResourcesCurrent(d, root));
    for (int i = 0; res && i < res->ncrtc; ++i) {
        std::unique_ptr<XRRCrtcInfo, CrtcFree> crtc(XRRGetCrtcInfo(d, res.get(), res->crtcs[i]));
        // A CRTC that is switched off has no mode and no outputs; a null reply skips just that
        // CRTC.
        if (crtc && crtc->mode != None && crtc->noutput > 0)
            raw.push_back({crtc->x, crtc->y, Size(crtc->width), Size(crtc->height)});
    }
    return raw;
}

// Refreshes the size Xlib caches for DisplayWidth and DisplayHeight, which stays stale otherwise.
void RandRUpdateConfiguration(XEvent* ev) { XRRUpdateConfiguration(ev); }
