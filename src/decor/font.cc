// Core and Xft fonts behind one record. Text is UTF-8; a core font gets it
// in its own encoding (16-bit Unicode or an 8-bit charset), an Xft font as
// code points.
#include "decor/font.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/ortz.h"
#include "decor/getfont.h"
#include "decor/xft_text.h"
#include "lib/utf8.h"

namespace {

// Larger glyphs cost the server and Ortzen memory for nothing a title needs.
constexpr double kMaxPixelSize = 256;

// Whether a core font has a glyph at (row, column): inside its ranges, and
// not all-zero metrics (how X marks a missing glyph).
bool HasGlyph(const XFontStruct* f, unsigned row, unsigned col)
{
    if (row < f->min_byte1 || row > f->max_byte1 || col < f->min_char_or_byte2 ||
        col > f->max_char_or_byte2)
        return false;
    if (!f->per_char)
        return true;
    const unsigned cols = f->max_char_or_byte2 - f->min_char_or_byte2 + 1;
    const XCharStruct& cs =
        f->per_char[(row - f->min_byte1) * cols + (col - f->min_char_or_byte2)];
    return cs.width || cs.ascent || cs.descent || cs.lbearing || cs.rbearing;
}

// Text in a core font's encoding: bytes for an 8-bit font, pairs for a
// Unicode one.
struct CoreText {
    std::string bytes;
    std::vector<XChar2b> wide;
};

CoreText ToCore(const OrtzFont& f, std::string_view utf8)
{
    CoreText out;
    const XFontStruct* xf = f.font;
    if (f.unicode) {
        const char32_t substitute = HasGlyph(xf, 0xFF, 0xFD) ? 0xFFFD : '?';
        for (size_t i = 0; i < utf8.size();) {
            char32_t c = NextChar(utf8, i);
            if (c > 0xFFFF || !HasGlyph(xf, c >> 8, c & 0xFF))
                c = substitute;
            out.wide.push_back(
                {static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c)});
        }
        return out;
    }
    out.bytes.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = NextChar(utf8, i);
        int b = -1;
        if (!f.charset) {
            if (c < 0x100)
                b = static_cast<int>(c);
        } else if (auto it = f.charset->find(c); it != f.charset->end()) {
            b = it->second;
        }
        if (b < 0 || !HasGlyph(xf, 0, static_cast<unsigned>(b)))
            b = '?';
        out.bytes += static_cast<char>(b);
    }
    return out;
}

// The charset of a core font from its FONT property (the full XLFD name,
// whose last two fields are registry and encoding); empty when unknown.
std::string CoreCharset(XFontStruct* f)
{
    unsigned long atom = 0;
    if (!XGetFontProperty(f, XA_FONT, &atom) || !atom)
        return {};
    XPtr<char> name(XGetAtomName(dpy, static_cast<Atom>(atom)));
    if (!name)
        return {};
    std::string xlfd = name.get();
    size_t dash = xlfd.rfind('-');
    if (dash == std::string::npos || dash == 0)
        return {};
    size_t dash2 = xlfd.rfind('-', dash - 1);
    if (dash2 == std::string::npos)
        return {};
    std::string cs = xlfd.substr(dash2 + 1);
    std::transform(cs.begin(), cs.end(), cs.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return cs;
}

// Code point to byte for an 8-bit charset iconv knows; null for ISO 8859-1
// and for charsets it does not know (their ASCII half is what shows).
std::shared_ptr<const std::unordered_map<char32_t, unsigned char>> CharsetMap(
    const std::string& charset)
{
    if (charset.empty() || charset == "ISO8859-1")
        return nullptr;
    iconv_t cd = iconv_open("UTF-32LE", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    auto map = std::make_shared<std::unordered_map<char32_t, unsigned char>>();
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[4];
        char* ip = &in;
        char* op = reinterpret_cast<char*>(out);
        size_t il = 1, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == 0) {
            char32_t c = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
            map->emplace(c, static_cast<unsigned char>(b));
        }
    }
    iconv_close(cd);
    return map;
}

OrtzFont FromCore(XFontStruct* f)
{
    OrtzFont out;
    out.font = f;
    out.height = f->ascent + f->descent;
    out.y = f->ascent;
    const std::string charset = CoreCharset(f);
    out.unicode = charset == "ISO10646-1";
    if (!out.unicode)
        out.charset = CharsetMap(charset);
    return out;
}

}  // namespace

int OrtzFont::TextWidth(std::string_view utf8) const
{
    if (utf8.empty())
        return 0;
    if (xft)
        return XftWidth(dpy, xft, DecodeUtf8(utf8));
    if (!font)
        return 0;
    CoreText t = ToCore(*this, utf8);
    if (unicode)
        return XTextWidth16(font, t.wide.data(), static_cast<int>(t.wide.size()));
    return XTextWidth(font, t.bytes.data(), static_cast<int>(t.bytes.size()));
}

void OrtzFont::Draw(Drawable d, GC gc, int x, int baseline, std::string_view utf8) const
{
    if (utf8.empty())
        return;
    if (xft) {
        XGCValues v{};
        XGetGCValues(dpy, gc, GCForeground, &v);  // from Xlib's copy, no round trip
        XftDrawText(dpy, Scr.screen, d, v.foreground, xft, x, baseline, DecodeUtf8(utf8));
        return;
    }
    if (!font)
        return;
    CoreText t = ToCore(*this, utf8);
    if (unicode)
        XDrawString16(dpy, d, gc, x, baseline, t.wide.data(), static_cast<int>(t.wide.size()));
    else
        XDrawString(dpy, d, gc, x, baseline, t.bytes.data(), static_cast<int>(t.bytes.size()));
}

bool OpenFontOrFixed(const char* name, OrtzFont& out)
{
    OrtzFont opened;
    if (name && std::string_view(name).starts_with(kXftPrefix)) {
        if (XftFace* f = XftOpenPattern(dpy, Scr.screen, name + kXftPrefix.size(), Scr.Dpi,
                                        kMaxPixelSize * Scr.Scale)) {
            int ascent, descent;
            XftFaceMetrics(f, ascent, descent);
            opened.xft = f;
            opened.height = ascent + descent;
            opened.y = ascent;
        }
    }
    if (!opened.Loaded()) {
        // A pattern that opened nothing takes the road of a bad XLFD name:
        // the warning and "fixed".
        XFontStruct* f = GetFontOrFixed(dpy, name);
        if (!f)
            return false;
        opened = FromCore(f);
    }
    CloseFont(out);
    out = std::move(opened);
    return true;
}

void CloseFont(OrtzFont& font)
{
    if (font.font)
        XFreeFont(dpy, font.font);
    XftCloseFace(dpy, font.xft);
    font = OrtzFont{};
}

int ScaleForDpi(double dpi)
{
    // A screen that reports a size of a millimetre or two would otherwise
    // ask for frames larger than itself.
    if (!(dpi < 16 * 96.0))
        return 16;
    return std::max(1, static_cast<int>(std::lround(dpi / 96.0)));
}

void InitDisplayScale()
{
    double dpi = 0;
    if (const char* forced = getenv("ORTZ_SCALE"); forced && *forced) {
        char* end = nullptr;
        long n = strtol(forced, &end, 10);
        if (*end == '\0' && n >= 1 && n <= 16) {
            Scr.Scale = static_cast<int>(n);
            Scr.Dpi = 96.0 * static_cast<double>(n);
            return;
        }
    }
    if (const char* resources = XResourceManagerString(dpy)) {
        XrmInitialize();
        XrmDatabase db = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value{};
        if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
            dpi = strtod(value.addr, nullptr);
        if (db)
            XrmDestroyDatabase(db);
    }
    if (!(dpi > 0 && dpi < 10000)) {
        const int mm = DisplayHeightMM(dpy, Scr.screen);
        dpi = mm > 0 ? DisplayHeight(dpy, Scr.screen) * 25.4 / mm : 96.0;
    }
    Scr.Dpi = dpi;
    Scr.Scale = ScaleForDpi(dpi);
}
