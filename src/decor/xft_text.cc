// Opening, measuring and drawing with Xft fonts.
#include "decor/xft_text.h"

#include <X11/Xft/Xft.h>

#include <bit>
#include <unordered_map>

namespace {

// One channel of a TrueColor pixel, widened to 16 bits.
unsigned short Channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    const unsigned long v = (pixel & mask) >> std::countr_zero(mask);
    const unsigned long max = (1UL << std::popcount(mask)) - 1;
    return static_cast<unsigned short>(v * 65535 / max);
}

XftColor ColorOf(Display* d, int screen, unsigned long pixel)
{
    XftColor c{};
    c.pixel = pixel;
    c.color.alpha = 0xFFFF;
    Visual* v = DefaultVisual(d, screen);
    if (v->c_class == TrueColor || v->c_class == DirectColor) {
        c.color.red = Channel(pixel, v->red_mask);
        c.color.green = Channel(pixel, v->green_mask);
        c.color.blue = Channel(pixel, v->blue_mask);
        return c;
    }
    // Other visuals must ask the server; the few decoration colours repeat.
    static std::unordered_map<unsigned long, XRenderColor> known;
    auto it = known.find(pixel);
    if (it == known.end()) {
        XColor xc{};
        xc.pixel = pixel;
        XQueryColor(d, DefaultColormap(d, screen), &xc);
        it = known.emplace(pixel, XRenderColor{xc.red, xc.green, xc.blue, 0xFFFF}).first;
    }
    c.color = it->second;
    return c;
}

const FcChar32* Chars(const std::u32string& s)
{
    static_assert(sizeof(char32_t) == sizeof(FcChar32));
    return reinterpret_cast<const FcChar32*>(s.data());
}

}  // namespace

XftFont* XftOpenPattern(Display* d, int screen, const char* pattern, double dpi,
                        double max_pixels)
{
    if (!pattern || !*pattern)
        return nullptr;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat)
        return nullptr;
    double given;
    if (FcPatternGetDouble(pat, FC_DPI, 0, &given) != FcResultMatch)
        FcPatternAddDouble(pat, FC_DPI, dpi);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    XftDefaultSubstitute(d, screen, pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match)
        return nullptr;
    double px = 0;
    if (FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &px) == FcResultMatch &&
        !(px > 0 && px <= max_pixels)) {
        FcPatternDestroy(match);
        return nullptr;
    }
    XftFont* font = XftFontOpenPattern(d, match);  // owns match from here
    if (!font)
        FcPatternDestroy(match);
    return font;
}

void XftCloseFont(Display* d, XftFont* font)
{
    if (font)
        XftFontClose(d, font);
}

void XftFontMetrics(const XftFont* font, int& ascent, int& descent)
{
    ascent = font->ascent;
    descent = font->descent;
}

int XftWidth(Display* d, XftFont* font, const std::u32string& text)
{
    XGlyphInfo extents{};
    XftTextExtents32(d, font, Chars(text), static_cast<int>(text.size()), &extents);
    return extents.xOff;
}

void XftDrawText(Display* d, int screen, Drawable target, unsigned long pixel, XftFont* font,
                 int x, int baseline, const std::u32string& text)
{
    XftColor color = ColorOf(d, screen, pixel);
    // A drawing context per call: one kept across windows would hold a
    // picture of a window that may be gone by the next call.
    XftDraw* draw = XftDrawCreate(d, target, DefaultVisual(d, screen), DefaultColormap(d, screen));
    if (!draw)
        return;
    XftDrawString32(draw, &color, font, x, baseline, Chars(text), static_cast<int>(text.size()));
    XftDrawDestroy(draw);
}
