// Small owners for memory and resources that come from Xlib.
// Ortzen owns what it creates (frames, GCs, pixmaps, cursors) through these;
// client windows stay plain Window ids and are only borrowed.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <utility>

// The one connection to the X server, opened at start-up; the owners
// release through it.
extern Display* dpy;

// Memory that Xlib hands back must go back through XFree.
struct XFreer {
    void operator()(void* p) const noexcept
    {
        if (p)
            XFree(p);
    }
};
template <class T>
using XPtr = std::unique_ptr<T, XFreer>;

// A move-only owner of one X resource id; Release is called with the global
// display when the owner dies or is reset. It reads as the id it holds, so
// drawing calls take it as they took the bare id. Once the display is closed
// (dpy null) nothing is released: the server freed it all with the
// connection. Destructors never throw.
template <class Id, int (*Release)(Display*, Id)>
class XResource {
public:
    XResource() = default;
    explicit XResource(Id id) : id_(id) {}
    XResource(const XResource&) = delete;
    XResource& operator=(const XResource&) = delete;
    XResource(XResource&& o) noexcept : id_(std::exchange(o.id_, Id{})) {}
    XResource& operator=(XResource&& o) noexcept
    {
        if (this != &o)
            reset(std::exchange(o.id_, Id{}));
        return *this;
    }
    ~XResource() { reset(); }

    Id get() const { return id_; }
    operator Id() const { return id_; }
    explicit operator bool() const { return id_ != Id{}; }
    // Hand the id over without destroying it (the server already did).
    Id release() { return std::exchange(id_, Id{}); }
    void reset(Id id = Id{})
    {
        if (id_ != Id{} && dpy)
            Release(dpy, id_);
        id_ = id;
    }

private:
    Id id_{};
};

using XWindow = XResource<Window, XDestroyWindow>;
using XPixmap = XResource<Pixmap, XFreePixmap>;
using XCursorRes = XResource<Cursor, XFreeCursor>;
inline int FreeGCWrapper(Display* d, GC gc) { return XFreeGC(d, gc); }
using XGC = XResource<GC, FreeGCWrapper>;

// XSync, skipped when it has nothing to wait for: every request sent so far
// has been answered or covered by an earlier sync already.
inline void SyncIfPending()
{
    if (LastKnownRequestProcessed(dpy) != NextRequest(dpy) - 1)
        XSync(dpy, False);
}

// Scoped server grab: an early return can never leave the server grabbed.
// Grabs nest: the server does not count them, so only the outermost one
// talks to it.
// See HACKING.md, 'Rules of the speed-ups'.
class ServerGrab {
public:
    ServerGrab()
    {
        if (depth_++ == 0)
            XGrabServer(dpy);
    }
    ~ServerGrab()
    {
        if (--depth_ == 0 && dpy)
            XUngrabServer(dpy);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    static inline int depth_ = 0;
};

// A file descriptor that closes itself.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept
    {
        if (this != &o)
            reset(std::exchange(o.fd_, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};
