// Opening, measuring and drawing with Xft fonts.
#include "decor/xft_text.h"

#include <X11/Xft/Xft.h>
#include <dlfcn.h>

#include <bit>
#include <unordered_map>
#include <vector>

#include "lib/msg.h"

struct XftFace {
    XftFont* primary = nullptr;
    FcPattern* pattern = nullptr;                   // the request as matched, for stand-ins
    FcFontSet* sorted = nullptr;                    // every font by closeness, once one is needed
    std::vector<XftFont*> opened;                   // entries of sorted opened so far
    std::unordered_map<char32_t, XftFont*> chosen;  // the stand-in of each character
};

namespace {

// Xft and fontconfig are opened with the first Xft font: a session with core
// fonts only would otherwise carry them, freetype and the libraries under it
// in memory (about 0.7 MiB) for nothing.
#define ORTZ_XFT_CALLS(X)                                                                         \
    X(FcCharSetHasChar)                                                                           \
    X(FcConfigSubstitute)                                                                         \
    X(FcFontMatch)                                                                                \
    X(FcFontRenderPrepare)                                                                        \
    X(FcFontSetDestroy)                                                                           \
    X(FcFontSort)                                                                                 \
    X(FcNameParse)                                                                                \
    X(FcPatternAddDouble)                                                                         \
    X(FcPatternDestroy)                                                                           \
    X(FcPatternGetCharSet)                                                                        \
    X(FcPatternGetDouble)                                                                         \
    X(XftCharExists)                                                                              \
    X(XftDefaultSubstitute)                                                                       \
    X(XftDrawCreate)                                                                              \
    X(XftDrawDestroy)                                                                             \
    X(XftDrawString32)                                                                            \
    X(XftFontClose)                                                                               \
    X(XftFontOpenPattern)                                                                         \
    X(XftTextExtents32)

struct XftCalls {
// NOLINTNEXTLINE(bugprone-macro-parentheses): f is the name declared
#define ORTZ_XFT_MEMBER(f) decltype(&::f) f = nullptr;
    ORTZ_XFT_CALLS(ORTZ_XFT_MEMBER)
#undef ORTZ_XFT_MEMBER
};

// Filled once the library is loaded; only a face, which needs it, leads here.
XftCalls xft;

bool LoadXft()
{
    static const bool loaded = [] {
        // The runtime library of Debian's libxft2 (the soname of Xft 2).
        void* lib = dlopen("libXft.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            ortz_msg(ERR, "XftOpenPattern", "Xft fonts need libXft: %s", dlerror());
            return false;
        }
        bool found = true;
#define ORTZ_XFT_RESOLVE(f)                                                                       \
    found = found && (xft.f = reinterpret_cast<decltype(&::f)>(dlsym(lib, #f))) != nullptr;
        ORTZ_XFT_CALLS(ORTZ_XFT_RESOLVE)
#undef ORTZ_XFT_RESOLVE
        if (!found)
            ortz_msg(ERR, "XftOpenPattern", "libXft lacks a function Ortzen calls");
        return found;
    }();
    return loaded;
}

}  // namespace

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
    if (xft.XftCharExists(d, face->primary, c))
        return face->primary;
    if (auto it = face->chosen.find(c); it != face->chosen.end())
        return it->second;
    XftFont* font = face->primary;
    if (!face->sorted) {
        FcResult result;
        face->sorted = xft.FcFontSort(nullptr, face->pattern, FcTrue, nullptr, &result);
        if (face->sorted)
            face->opened.assign(static_cast<size_t>(face->sorted->nfont), nullptr);
    }
    for (int i = 0; face->sorted && i < face->sorted->nfont; ++i) {
        FcCharSet* charset = nullptr;
        if (xft.FcPatternGetCharSet(face->sorted->fonts[i], FC_CHARSET, 0, &charset) !=
                FcResultMatch ||
            !xft.FcCharSetHasChar(charset, c))
            continue;
        XftFont*& slot = face->opened[static_cast<size_t>(i)];
        if (!slot) {
            FcPattern* p = xft.FcFontRenderPrepare(nullptr, face->pattern, face->sorted->fonts[i]);
            slot = p ? xft.XftFontOpenPattern(d, p) : nullptr;  // owns p when it opens
            if (p && !slot)
                xft.FcPatternDestroy(p);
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
    xft.XftTextExtents32(d, font, chars, static_cast<int>(n), &extents);
    return extents.xOff;
}

}  // namespace

XftFace* XftOpenPattern(Display* d, int screen, const char* pattern, double dpi, double max_pixels)
{
    if (!pattern || !*pattern || !LoadXft())
        return nullptr;
    FcPattern* pat = xft.FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat)
        return nullptr;
    double given;
    if (xft.FcPatternGetDouble(pat, FC_DPI, 0, &given) != FcResultMatch)
        xft.FcPatternAddDouble(pat, FC_DPI, dpi);
    xft.FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    xft.XftDefaultSubstitute(d, screen, pat);
    FcResult result;
    FcPattern* match = xft.FcFontMatch(nullptr, pat, &result);
    double px = 0;
    if (!match || (xft.FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &px) == FcResultMatch &&
                   !(px > 0 && px <= max_pixels))) {
        if (match)
            xft.FcPatternDestroy(match);
        xft.FcPatternDestroy(pat);
        return nullptr;
    }
    XftFont* font = xft.XftFontOpenPattern(d, match);  // owns match from here
    if (!font) {
        xft.FcPatternDestroy(match);
        xft.FcPatternDestroy(pat);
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
            xft.XftFontClose(d, f);
    xft.XftFontClose(d, face->primary);
    if (face->sorted)
        xft.FcFontSetDestroy(face->sorted);
    xft.FcPatternDestroy(face->pattern);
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
    XftDraw* draw = xft.XftDrawCreate(d, target, DefaultVisual(d, screen),
                                      DefaultColormap(d, screen));
    if (!draw)
        return;
    ForRuns(d, face, text, [&](XftFont* font, size_t first, size_t n) {
        xft.XftDrawString32(draw, &color, font, x, baseline, Chars(text) + first,
                            static_cast<int>(n));
        x += Advance(d, font, Chars(text) + first, n);
    });
    xft.XftDrawDestroy(draw);
}
