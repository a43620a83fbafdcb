// Small X helpers for the bundled modules: owners of the X resources a
// module creates, colours, fonts, text and the properties of a module's
// own top-level window.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "text.h"

namespace ortzmods {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A window this module created; destroyed with its owner.
class XWindow {
public:
    XWindow() = default;
    XWindow(Display* dpy, Window w) : dpy_(dpy), w_(w) {}
    XWindow(XWindow&& o) noexcept : dpy_(o.dpy_), w_(std::exchange(o.w_, None)) {}
    XWindow& operator=(XWindow&& o) noexcept
    {
        if (this != &o) {
            reset();
            dpy_ = o.dpy_;
            w_ = std::exchange(o.w_, None);
        }
        return *this;
    }
    ~XWindow() { reset(); }
    void reset()
    {
        if (w_ != None)
            XDestroyWindow(dpy_, w_);
        w_ = None;
    }
    Window get() const { return w_; }
    explicit operator bool() const { return w_ != None; }

private:
    Display* dpy_ = nullptr;
    Window w_ = None;
};

class XGC {
public:
    XGC(Display* dpy, Drawable d) : dpy_(dpy), gc_(XCreateGC(dpy, d, 0, nullptr)) {}
    XGC(const XGC&) = delete;
    XGC& operator=(const XGC&) = delete;
    ~XGC() { XFreeGC(dpy_, gc_); }
    GC get() const { return gc_; }

private:
    Display* dpy_;
    GC gc_;
};

// A core font: the one named, else "fixed". Text is drawn as characters:
// all of them with a font of ISO 10646 (two bytes a character), Latin-1
// with others, and '?' for a character the font cannot encode.
class XFont {
public:
    XFont(Display* dpy, const std::string& name);
    XFont(const XFont&) = delete;
    XFont& operator=(const XFont&) = delete;
    ~XFont();
    int ascent() const { return font_->ascent; }
    int height() const { return font_->ascent + font_->descent; }
    int Width(std::u32string_view text) const;
    void Draw(Display* dpy, Drawable d, GC gc, int x, int y, std::u32string_view text) const;
    // The longest start of text that fits in width pixels, with "..." at
    // the end when it had to be cut; empty when not even that fits.
    std::u32string Fit(const std::u32string& text, int width) const;

private:
    Display* dpy_;
    XFontStruct* font_;
    bool wide_;  // two-byte characters
};

// A colour by name ("red", "#rrggbb"); the fallback pixel when it cannot be
// had.
unsigned long Pixel(Display* dpy, const std::string& name, unsigned long fallback);
// A lighter and a darker shade of a pixel, for raised and sunken relief.
unsigned long Shade(Display* dpy, unsigned long pixel, int percent);

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};
// An X geometry string ("WxH+X+Y", negative offsets from the right and the
// bottom) with the defaults given for what it leaves out; positions are
// kept on the screen.
Geometry ParseGeometry(const std::string& text, Geometry fallback, int screen_width,
                       int screen_height);

// Whether a ConfigureNotify tells of a new size of window w; g takes it.
bool TakeResize(const XConfigureEvent& e, Window w, Geometry* g);

// Names, class, a user-given position and size (Ortzen places such a window
// where it asks), no keyboard focus wanted, and the process id: what a
// module's own top-level window tells the window manager.
void SetModuleWindowProperties(Display* dpy, Window w, const std::string& name,
                               const char* res_class, const Geometry& g);

// Ends the program with status 0 and a message when the X connection
// breaks: a module is not worth a core dump when its display goes.
void ExitQuietlyOnXIOError(const char* program);

}  // namespace ortzmods
