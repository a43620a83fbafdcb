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
}

XFont::~XFont() { XFreeFont(dpy_, font_); }

int XFont::Width(std::string_view text) const
{
    return XTextWidth(font_, text.data(), static_cast<int>(text.size()));
}

namespace {

// The code point at s[i] and its length in bytes; a byte that starts no
// valid UTF-8 sequence is one Latin-1 character.
unsigned long NextChar(std::string_view s, size_t i, size_t* len)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = n > 0 && i + n <= s.size();
    for (size_t k = 1; valid && k < n; ++k)
        valid = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
    if (!valid) {
        *len = 1;
        return c;
    }
    unsigned long cp = n == 1 ? c : c & (0x7f >> n);
    for (size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    *len = n;
    return cp;
}

}  // namespace

std::string ForCoreFont(std::string_view s, size_t max_chars)
{
    std::string out;
    for (size_t i = 0, len = 0; i < s.size() && out.size() < max_chars; i += len) {
        unsigned long cp = NextChar(s, i, &len);
        out += cp < 0x20 ? ' ' : cp < 0x100 ? static_cast<char>(cp) : '?';
    }
    return out;
}

std::string ValidUtf8(std::string_view s, size_t max_bytes)
{
    std::string out;
    for (size_t i = 0, len = 0; i < s.size(); i += len) {
        unsigned long cp = NextChar(s, i, &len);
        std::string_view piece = s.substr(i, len);
        char two[2] = {static_cast<char>(0xc0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3f))};
        // A lone byte of 0x80 and above was Latin-1.
        if (len == 1 && cp >= 0x80)
            piece = std::string_view(two, 2);
        if (out.size() + piece.size() > max_bytes)
            break;
        out += piece;
    }
    return out;
}

std::string FitText(const XFont& font, const std::string& text, int width)
{
    if (font.Width(text) <= width)
        return text;
    const std::string dots = "...";
    int room = width - font.Width(dots);
    // Binary search over the prefix length: titles can be long.
    size_t lo = 0, hi = text.size();
    while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        if (font.Width(std::string_view(text).substr(0, mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return room > 0 ? text.substr(0, lo) + dots : std::string();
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
        long n = percent >= 100 ? v + (65535L - v) * (percent - 100) / 100 : v * percent / 100L;
        return static_cast<unsigned short>(std::clamp(n, 0L, 65535L));
    };
    c.red = scale(c.red);
    c.green = scale(c.green);
    c.blue = scale(c.blue);
    c.flags = DoRed | DoGreen | DoBlue;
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
    g.width = std::max(g.width, 1);
    g.height = std::max(g.height, 1);
    if (mask & XValue)
        g.x = (mask & XNegative) ? sw + x - g.width : x;
    if (mask & YValue)
        g.y = (mask & YNegative) ? sh + y - g.height : y;
    return g;
}

void SetModuleWindowProperties(Display* dpy, Window w, const std::string& name,
                               const char* res_class, const Geometry& g)
{
    XStoreName(dpy, w, name.c_str());
    XSetIconName(dpy, w, name.c_str());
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

    long pid = getpid();
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
}

namespace {
const char* io_program = "module";
int OnIOError(Display*)
{
    fprintf(stderr, "%s: the X connection is gone; exiting\n", io_program);
    _exit(0);
}
}  // namespace

void ExitQuietlyOnXIOError(const char* program)
{
    io_program = program;
    XSetIOErrorHandler(OnIOError);
}

}  // namespace ortzmods
