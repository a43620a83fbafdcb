// Colour allocation in the root colormap and the relief colour arithmetic.
#include "decor/colors.h"

#include <algorithm>
#include <cstdint>

#include "core/ortz.h"
#include "lib/msg.h"

// Turns colour names into pixels and derives darker and lighter edge colours from a background
// pixel. GetShadow and GetHilite look the background up in the root window's current colormap,
// scale its channels and allocate the result there. GetColor works from the colormap stored in
// Scr.OrtzRoot instead, and GetHilite calls it to learn what white is.
static Colormap RootColormap()
{
    XWindowAttributes attr{};
    XGetWindowAttributes(dpy, Scr.Root, &attr);
    return attr.colormap;
}

unsigned long GetColor(const char* name)
{
    Colormap cmap = Scr.OrtzRoot.attributes.colormap;
    // With no colormap in the root's record, the screen's default one serves.
    if (cmap == None)
        cmap = DefaultColormap(dpy, Scr.screen);
    XColor color{};
    color.pixel = 0;
    if (!XParseColor(dpy, cmap, name, &color)) {
        ortz_msg(ERR, "GetColor", "can't parse color %s", name);
        return 0;
    }
    if (!XAllocColor(dpy, cmap, &color)) {
        ortz_msg(ERR, "GetColor", "can't allocate color %s", name);
        return 0;
    }
    return color.pixel;
}

unsigned long GetShadow(unsigned long background)
{
    Colormap cmap = RootColormap();
    XColor c{};
    c.pixel = background;
    XQueryColor(dpy, cmap, &c);
    // The product is computed as int, so 65535 * 60 does not wrap at 16 bits; 50000 becomes 30000.
    c.red = static_cast<unsigned short>(c.red * 60 / 100);
    c.green = static_cast<unsigned short>(c.green * 60 / 100);
    c.blue = static_cast<unsigned short>(c.blue * 60 / 100);
    if (!XAllocColor(dpy, cmap, &c)) {
        ortz_msg(ERR, "GetShadow", "can't allocate shadow color");
        return background;
    }
    return c.pixel;
}

unsigned long GetHilite(unsigned long background)
{
    Colormap cmap = RootColormap();
    XColor c{};
    c.pixel = background;
    XQueryColor(dpy, cmap, &c);
    XColor white{};
    white.pixel = GetColor("white");
    XQueryColor(dpy, cmap, &white);

    // Lift dark channels first so that black still gets a visible edge.
    auto lift = [](unsigned short channel, unsigned short white_channel) {
        // With white at 65535 the floor is 13107, so a black channel becomes 18349, while 60000
        // would reach 84000 and is clipped to 65535.
        uint32_t v = std::max<uint32_t>(channel, static_cast<unsigned short>(white_channel / 5));
        v = std::min<uint32_t>(white_channel, v * 140 / 100);
        return static_cast<unsigned short>(v);
    };
    c.red = lift(c.red, white.red);
    c.green = lift(c.green, white.green);
    c.blue = lift(c.blue, white.blue);
    if (!XAllocColor(dpy, cmap, &c)) {
        ortz_msg(ERR, "GetHilite", "can't allocate hilight color");
        return background;
    }
    return c.pixel;
}
