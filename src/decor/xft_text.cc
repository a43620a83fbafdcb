// Opening, measuring and drawing with Xft fonts.
#include "decor/xft_text.h"

#include <X11/Xft/Xft.h>

#include <bit>
#include <unordered_map>
#include <vector>

struct XftFace {
    XftFont* primary = nullptr;
    FcPattern* pattern = nullptr;                   // the request as matched, for stand-ins
    FcFontSet* sorted = nullptr;                    // every font by closeness, once one is needed
    std::vector<XftFont*> opened;                   // entries of sorted opened so far
    std::unordered_map<char32_t, XftFont*> chosen;  // the stand-in of each character
};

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

namespace {

// The font that draws c: the matched one when it has c, else the closest
// font fontconfig knows that has it, else the matched one (its missing-
// glyph box).
XftFont* FontFor(Display* d, XftFace* face, char32_t c)
{
    if (XftCharExists(d, face->primary, c))
        return face->primary;
    if (auto it = face->chosen.find(c); it != face->chosen.end())
        return it->second;
    XftFont* font = face->primary;
    if (!face->sorted) {
        FcResult result;
        face->sorted = FcFontSort(nullptr, face->pattern, FcTrue, nullptr, &result);
        if (face->sorted)
            face->opened.assign(static_cast<size_t>(face->sorted->nfont), nullptr);
    }
    for (int i = 0; face->sorted && i < face->sorted->nfont; ++i) {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(face->sorted->fonts[i], FC_CHARSET, 0, &charset) !=
                FcResultMatch ||
            !FcCharSetHasChar(charset, c))
            continue;
        XftFont*& slot = face->opened[static_cast<size_t>(i)];
        if (!slot) {
            FcPattern* p = FcFontRenderPrepare(nullptr, face->pattern, face->sorted->fonts[i]);
            slot = p ? XftFontOpenPattern(d, p) : nullptr;  // owns p when it opens
            if (p && !slot)
                FcPatternDestroy(p);
        }
        if (slot) {
            font = slot;
            break;
        }
    }
    face->chosen.emplace(c, font);
    return font;
}

// Calls fn(font, first, count) for each run of characters one font draws.
template <class Fn>
void ForRuns(Display* d, XftFace* face, const std::u32string& text, Fn fn)
{
    size_t start = 0;
    XftFont* current = nullptr;
    for (size_t i = 0; i < text.size(); ++i) {
        XftFont* f = FontFor(d, face, text[i]);
        if (f != current && i > start)
            fn(current, start, i - start);
        if (f != current)
            start = i;
        current = f;
    }
    if (current && start < text.size())
        fn(current, start, text.size() - start);
}

int Advance(Display* d, XftFont* font, const FcChar32* chars, size_t n)
{
    XGlyphInfo extents{};
    XftTextExtents32(d, font, chars, static_cast<int>(n), &extents);
    return extents.xOff;
}

}  // namespace

XftFace* XftOpenPattern(Display* d, int screen, const char* pattern, double dpi, double max_pixels)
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
    double px = 0;
    if (!match || (FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &px) == FcResultMatch &&
                   !(px > 0 && px <= max_pixels))) {
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pat);
        return nullptr;
    }
    XftFont* font = XftFontOpenPattern(d, match);  // owns match from here
    if (!font) {
        FcPatternDestroy(match);
        FcPatternDestroy(pat);
        return nullptr;
    }
    auto* face = new XftFace;
    face->primary = font;
    face->pattern = pat;
    return face;
}

void XftCloseFace(Display* d, XftFace* face)
{
    if (!face)
        return;
    for (XftFont* f : face->opened)
        if (f)
            XftFontClose(d, f);
    XftFontClose(d, face->primary);
    if (face->sorted)
        FcFontSetDestroy(face->sorted);
    FcPatternDestroy(face->pattern);
    delete face;
}

void XftFaceMetrics(const XftFace* face, int& ascent, int& descent)
{
    ascent = face->primary->ascent;
    descent = face->primary->descent;
}

int XftWidth(Display* d, XftFace* face, const std::u32string& text)
{
    int width = 0;
    ForRuns(d, face, text, [&](XftFont* font, size_t first, size_t n) {
        width += Advance(d, font, Chars(text) + first, n);
    });
    return width;
}

void XftDrawText(Display* d, int screen, Drawable target, unsigned long pixel, XftFace* face,
                 int x, int baseline, const std::u32string& text)
{
    XftColor color = ColorOf(d, screen, pixel);
    // A drawing context per call: one kept across windows would hold a
    // picture of a window that may be gone by the next call.
    XftDraw* draw = XftDrawCreate(d, target, DefaultVisual(d, screen), DefaultColormap(d, screen));
    if (!draw)
        return;
    ForRuns(d, face, text, [&](XftFont* font, size_t first, size_t n) {
        XftDrawString32(draw, &color, font, x, baseline, Chars(text) + first, static_cast<int>(n));
        x += Advance(d, font, Chars(text) + first, n);
    });
    XftDrawDestroy(draw);
}
