// X helpers shared by the bundled modules.
#include "xkit.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ortzmods {

// Fonts, colours, geometry and window set-up are wrapped here so that bad settings fall back to
// something usable. A font that can't be loaded gives way to "fixed", and the program exits if
// that is missing too, so the other XFont methods can count on font_. Width and Draw convert text
// the same way, chosen by wide_, which keeps measured and drawn text in step; Fit relies on Width.
XFont::XFont(Display* dpy, const std::string& name) : dpy_(dpy), font_(nullptr)
{
    if (!name.empty())
        font_ = XLoadQueryFont(dpy, name.c_str());
    if (!font_)
        font_ = XLoadQueryFont(dpy, "fixed");
    if (!font_) {
        fprintf(stderr, "no font \"%s\" and no \"fixed\" on this display\n", name.c_str());
        exit(1);
    }
    // Rows beyond 0 mean the font is indexed by two bytes, so text must go through the 16-bit
    // calls.
    wide_ = font_->min_byte1 != 0 || font_->max_byte1 != 0;
}

XFont::~XFont() { XFreeFont(dpy_, font_); }

namespace {

std::vector<XChar2b> TwoByte(std::u32string_view text)
{
    std::vector<XChar2b> out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Two bytes reach no further than U+FFFF. Below that the code is split high byte first:
        // U+0416 becomes 0x04, 0x16.
        if (c > 0xffff)
            c = U'?';
        out.push_back({static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c & 0xff)});
    }
    return out;
}

std::string OneByte(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        out += c < 0x100 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

int XFont::Width(std::u32string_view text) const
{
    if (wide_) {
        std::vector<XChar2b> t = TwoByte(text);
        return XTextWidth16(font_, t.data(), static_cast<int>(t.size()));
    }
    std::string t = OneByte(text);
    return XTextWidth(font_, t.data(), static_cast<int>(t.size()));
}

void XFont::Draw(Display* dpy, Drawable d, GC gc, int x, int y, std::u32string_view text) const
{
    // Set on every draw, as the GC comes from the caller and may hold another font. y is the
    // baseline, not the top of the text.
    XSetFont(dpy, gc, font_->fid);
    if (wide_) {
        std::vector<XChar2b> t = TwoByte(text);
        XDrawString16(dpy, d, gc, x, y, t.data(), static_cast<int>(t.size()));
    } else {
        std::string t = OneByte(text);
        XDrawString(dpy, d, gc, x, y, t.data(), static_cast<int>(t.size()));
    }
}

std::u32string XFont::Fit(const std::u32string& text, int width) const
{
    if (Width(text) <= width)
        return text;
    const std::u32string dots = U"...";
    int room = width - Width(dots);
    // With no space beyond the dots nothing is shown, not even the dots.
    if (room <= 0)
        return {};
    // Binary search over the length: titles can be long.
    size_t lo = 0, hi = text.size();
    while (lo < hi) {
        // Rounded up so that the search ends: with lo 0 and hi 1, rounding down would try 0 and
        // set lo to 0 again for ever.
        size_t mid = (lo + hi + 1) / 2;
        if (Width(std::u32string_view(text).substr(0, mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.substr(0, lo) + dots;
}

unsigned long Pixel(Display* dpy, const std::string& name, unsigned long fallback)
{
    if (name.empty())
        return fallback;
    XColor c{}, exact{};
    Colormap cmap = DefaultColormap(dpy, DefaultScreen(dpy));
    if (!XAllocNamedColor(dpy, cmap, name.c_str(), &c, &exact))
        return fallback;
    return c.pixel;
}

unsigned long Shade(Display* dpy, unsigned long pixel, int percent)
{
    Colormap cmap = DefaultColormap(dpy, DefaultScreen(dpy));
    XColor c{};
    c.pixel = pixel;
    XQueryColor(dpy, cmap, &c);
    auto scale = [percent](unsigned short v) -> unsigned short {
        // 100 keeps the colour, 0 gives black and 200 white. A channel of 10000 becomes 6000 at 60
        // percent, and at 140 it goes 40 percent of the way to 65535, which is 32214.
        long n = percent >= 100 ? v + (65535L - v) * (percent - 100) / 100 : v * percent / 100L;
        return static_cast<unsigned short>(std::clamp(n, 0L, 65535L));
    };
    c.red = scale(c.red);
    c.green = scale(c.green);
    c.blue = scale(c.blue);
    c.flags = DoRed | DoGreen | DoBlue;
    // If the colour can't be allocated, the unshaded pixel is used.
    return XAllocColor(dpy, cmap, &c) ? c.pixel : pixel;
}

Geometry ParseGeometry(const std::string& text, Geometry g, int sw, int sh)
{
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
    int mask = text.empty() ? 0 : XParseGeometry(text.c_str(), &x, &y, &w, &h);
    if (mask & WidthValue)
        g.width = static_cast<int>(std::min(w, 1u << 15));
    if (mask & HeightValue)
        g.height = static_cast<int>(std::min(h, 1u << 15));
    // The size is settled before the position, because offsets from the right or bottom edge need
    // it. At least 1 is kept, as X refuses windows of zero size.
    g.width = std::max(g.width, 1);
    g.height = std::max(g.height, 1);
    if (mask & XValue)
        g.x = (mask & XNegative) ? sw + x - g.width : x;
    if (mask & YValue)
        g.y = (mask & YNegative) ? sh + y - g.height : y;
    return g;
}

bool TakeResize(const XConfigureEvent& e, Window w, Geometry* g)
{
    // Mere moves and repeats of a known size return false; a new size is stored, so it is reported
    // once.
    if (e.window != w || (e.width == g->width && e.height == g->height))
        return false;
    g->width = e.width;
    g->height = e.height;
    return true;
}

void SetModuleWindowProperties(Display* dpy, Window w, const std::string& name,
                               const char* res_class, const Geometry& g)
{
    XStoreName(dpy, w, name.c_str());
    XSetIconName(dpy, w, name.c_str());
    // XClassHint takes non-const char pointers, so both strings are copied into writable buffers
    // with their closing zero.
    std::vector<char> res_name(name.begin(), name.end());
    res_name.push_back('\0');
    std::vector<char> cls(res_class, res_class + strlen(res_class) + 1);
    XClassHint ch{res_name.data(), cls.data()};
    XSetClassHint(dpy, w, &ch);

    XSizeHints size{};
    size.flags = USPosition | USSize | PMinSize;
    size.x = g.x;
    size.y = g.y;
    size.width = g.width;
    size.height = g.height;
    size.min_width = 1;
    size.min_height = 1;
    XSetWMNormalHints(dpy, w, &size);

    // Clicks act on other windows; the keyboard focus stays where it is.
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = False;
    wm.initial_state = NormalState;
    XSetWMHints(dpy, w, &wm);

    // Xlib reads format 32 data as an array of long, even where long has 64 bits, so a plain int
    // would not do.
    long pid = getpid();
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
}

namespace {
const char* io_program = "module";
int OnIOError(Display*)
{
    fprintf(stderr, "%s: the X connection is gone; exiting\n", io_program);
    // Xlib doesn't expect this handler to return. _exit also skips static destructors and exit
    // handlers, which might still use the lost display.
    _exit(0);
}
}  // namespace

void ExitQuietlyOnXIOError(const char* program)
{
    io_program = program;
    XSetIOErrorHandler(OnIOError);
}

}  // namespace ortzmods
