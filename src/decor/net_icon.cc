// ARGB icons from _NET_WM_ICON. The property is a client's to write, so the
// reader trusts no length in it; the pixmaps are made on the client side
// (one XPutImage each) in the screen's depth and visual.
#include "decor/net_icon.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <map>

#include "core/add_window.h"
#include "core/client_props.h"
#include "core/ewmh.h"
#include "core/ortz.h"
#include "decor/picture.h"

namespace {

// Read at most this many items: every image up to the largest size taken
// fits several times over; a longer property is read up to here.
constexpr long kMaxItems = 1L << 20;

// Channels run from 0 to 255 but sit in 32 bits, so blending products and the widening to 16 bits
// do not overflow.
struct Rgb {
    uint32_t r, g, b;
};

Rgb RgbOf(uint32_t argb) { return {(argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff}; }

// Pixel values of the screen's visual: computed for true and direct
// colour, allocated (and kept) in the default colormap otherwise.
class PixelMaker {
public:
    PixelMaker() : visual_(DefaultVisual(dpy, Scr.screen)), cmap_(DefaultColormap(dpy, Scr.screen))
    {
        true_colour_ = visual_->c_class == TrueColor || visual_->c_class == DirectColor;
    }

    unsigned long Pixel(Rgb c)
    {
        if (true_colour_)
            return Channel(c.r, visual_->red_mask) | Channel(c.g, visual_->green_mask) |
                   Channel(c.b, visual_->blue_mask);
        // A few thousand colours at most, whatever the client drew.
        const uint32_t key = ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4);
        // The key keeps the top four bits of each channel, so there are at most 4096 entries, and
        // the first colour to reach a key settles the pixel for later ones: 0x123456 and 0x1f3f5f
        // share key 0x135.
        auto it = cache_.find(key);
        if (it != cache_.end())
            return it->second;
        XColor xc{};
        // Multiplying by 257 repeats the byte, so 255 becomes 65535 and 128 becomes 0x8080.
        xc.red = static_cast<unsigned short>(c.r * 257);
        xc.green = static_cast<unsigned short>(c.g * 257);
        xc.blue = static_cast<unsigned short>(c.b * 257);
        xc.flags = DoRed | DoGreen | DoBlue;
        const unsigned long pixel = XAllocColor(dpy, cmap_, &xc) ? xc.pixel
                                                                 : BlackPixel(dpy, Scr.screen);
        // A failed allocation is remembered as black too, so a full colormap is not asked again
        // for the same key.
        cache_.emplace(key, pixel);
        return pixel;
    }

    // The reverse of Pixel for an existing pixel value: the server answers with 16-bit channels
    // and the high byte of each is kept. Each call waits for a reply.
    Rgb Colour(unsigned long pixel)
    {
        XColor xc{};
        xc.pixel = pixel;
        XQueryColor(dpy, cmap_, &xc);
        return {static_cast<uint32_t>(xc.red >> 8), static_cast<uint32_t>(xc.green >> 8),
                static_cast<uint32_t>(xc.blue >> 8)};
    }

    Visual* visual() const { return visual_; }

private:
    static unsigned long Channel(uint32_t v, unsigned long mask)
    {
        if (!mask)
            return 0;
        // The value is scaled to the mask's own width, rounded, then moved into place. With mask
        // 0xf800 the shift is 11 and top is 31, so 128 gives 16 and the result is 0x8000. A zero
        // mask must leave earlier, since its shift would be the full word width.
        const int shift = std::countr_zero(mask);
        const unsigned long top = mask >> shift;
        return ((v * top + 127) / 255) << shift;
    }

    Visual* visual_;
    Colormap cmap_;
    bool true_colour_ = false;
    std::map<uint32_t, unsigned long> cache_;
};

// An XImage with its own buffer, freed with it.
struct ImageDeleter {
    // XDestroyImage frees the pixel buffer along with the structure, so the buffer has to come
    // from the malloc family.
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using OwnedImage = std::unique_ptr<XImage, ImageDeleter>;

OwnedImage NewImage(Visual* visual, unsigned depth, int format, int width, int height)
{
    // The image is made without data first, because Xlib works out bytes_per_line, which the
    // buffer size needs.
    XImage* image = XCreateImage(dpy, visual, depth, format, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                                 0);
    if (!image)
        return nullptr;
    // Zeroed memory matters: pixels that are cut out are never written to the colour image and
    // stay 0.
    image->data = static_cast<char*>(
        calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(height)));
    if (!image->data) {
        XDestroyImage(image);
        return nullptr;
    }
    return OwnedImage(image);
}

bool PutImage(Pixmap target, XImage* image, int width, int height)
{
    // A bitmap is drawn in the GC's colours: its ones as 1.
    XGCValues v{};
    v.foreground = 1;
    v.background = 0;
    // A GC fits only drawables of its own depth, so one is made for each target, be it the
    // one-plane mask or the full-depth pixmap.
    GC gc = XCreateGC(dpy, target, GCForeground | GCBackground, &v);
    if (!gc)
        return false;
    XPutImage(dpy, target, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(dpy, gc);
    return true;
}

}  // namespace

std::vector<NetIconImage> ParseNetWmIcon(const long* items, size_t n)
{
    std::vector<NetIconImage> out;
    size_t at = 0;
    // at never passes n, so the unsigned difference cannot wrap. With n = 7 and a first image of 2
    // x 2, at goes to 2 and then 6; the single item left cannot hold a header and the loop ends.
    while (n - at >= 2) {
        // The values are CARDINALs; Xlib widens them with their sign.
        const uint64_t w = static_cast<uint32_t>(items[at]);
        const uint64_t h = static_cast<uint32_t>(items[at + 1]);
        at += 2;
        const uint64_t count = w * h;  // at most 2^64 - 2^33 + 1: no overflow
        if (count > n - at)
            break;  // cut off, or a size no property can hold
        // A refused image is still stepped over by its full count, so the next header is found.
        // The side limit also keeps the int products in FitNetIcon small.
        if (w >= 1 && h >= 1 && w <= kNetIconMaxSide && h <= kNetIconMaxSide)
            out.push_back({static_cast<int>(w), static_cast<int>(h), items + at});
        at += static_cast<size_t>(count);
    }
    return out;
}

// The result points into images and is valid only while that vector is left unchanged.
const NetIconImage* ChooseNetIcon(const std::vector<NetIconImage>& images, int wanted)
{
    const NetIconImage* best = nullptr;
    int best_distance = 0, best_side = 0;
    for (const NetIconImage& image : images) {
        const int side = std::max(image.width, image.height);
        const int distance = std::abs(side - wanted);
        // For wanted 32, sides 24 and 40 are equally near and 40 wins in either order. On a full
        // tie the earlier image stays.
        if (!best || distance < best_distance || (distance == best_distance && side > best_side)) {
            best = &image;
            best_distance = distance;
            best_side = side;
        }
    }
    return best;
}

std::vector<uint32_t> FitNetIcon(const NetIconImage& image, int wanted, int& width, int& height)
{
    const int sw = image.width, sh = image.height;
    wanted = std::max(wanted, 1);
    width = sw;
    height = sh;
    // The longer side becomes wanted and the other follows, rounded: 100 x 30 for 16 gives 16 x 5.
    // A 512 x 1 strip would round to height 0, hence the minimum of 1.
    if (sw > wanted || sh > wanted) {
        if (sw >= sh) {
            width = wanted;
            height = std::max(1, static_cast<int>((static_cast<long>(sh) * wanted + sw / 2) / sw));
        } else {
            height = wanted;
            width = std::max(1, static_cast<int>((static_cast<long>(sw) * wanted + sh / 2) / sh));
        }
    }
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    auto source = [&](int x, int y) {
        return static_cast<uint32_t>(image.pixels[static_cast<size_t>(y) * sw + x]);
    };
    if (width == sw && height == sh) {
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                out[static_cast<size_t>(y) * sw + x] = source(x, y);
        return out;
    }
    // Each target pixel covers source columns [x*sw/width, (x+1)*sw/width).
    for (int y = 0; y < height; ++y) {
        // Integer bounds share out the rows without gap or overlap: 5 rows into 2 give rows 0 to 1
        // and 2 to 4. The lower limit of one row keeps the divisor pixels above 0.
        const int y0 = y * sh / height, y1 = std::max(y0 + 1, (y + 1) * sh / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * sw / width, x1 = std::max(x0 + 1, (x + 1) * sw / width);
            // The sums need 64 bits: 512 x 512 pixels times 255 times 255 exceeds 32.
            uint64_t a = 0, r = 0, g = 0, b = 0, pixels = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const uint32_t p = source(sx, sy);
                    const uint32_t pa = p >> 24;
                    a += pa;
                    r += pa * ((p >> 16) & 0xff);
                    g += pa * ((p >> 8) & 0xff);
                    b += pa * (p & 0xff);
                    ++pixels;
                }
            }
            // Alpha is averaged over all covered pixels, but colour is divided by the alpha sum,
            // so transparent pixels do not darken the edges. One opaque red and one clear pixel
            // give 0x80ff0000. When alpha sums to 0 the result stays 0, which also avoids dividing
            // by it.
            uint32_t mean = static_cast<uint32_t>((a + pixels / 2) / pixels) << 24;
            if (a > 0)
                mean |= static_cast<uint32_t>((r + a / 2) / a) << 16 |
                        static_cast<uint32_t>((g + a / 2) / a) << 8 |
                        static_cast<uint32_t>((b + a / 2) / a);
            out[static_cast<size_t>(y) * width + x] = mean;
        }
    }
    return out;
}

bool MakeNetIconPixmaps(Window w, int wanted, bool with_mask, unsigned long background,
                        NetIconPixmaps& out)
{
    out = NetIconPixmaps{};
    const Atom atom = NetAtom[NET_WM_ICON];
    if (!ClientHasProperty(atom))
        return false;
    unsigned long n = 0;
    const XPtr<long> data = Read32(w, atom, kMaxItems, XA_CARDINAL, 0, n);
    if (!data)
        return false;
    // These images point into data, which must outlive them; FitNetIcon makes the first copy of
    // the pixels.
    const std::vector<NetIconImage> images = ParseNetWmIcon(data.get(), n);
    const NetIconImage* chosen = ChooseNetIcon(images, wanted);
    if (!chosen)
        return false;
    int width = 0, height = 0;
    const std::vector<uint32_t> argb = FitNetIcon(*chosen, wanted, width, height);

    PixelMaker pixels;
    const unsigned depth = static_cast<unsigned>(Scr.d_depth);
    OwnedImage image = NewImage(pixels.visual(), depth, ZPixmap, width, height);
    OwnedImage cut = with_mask ? NewImage(pixels.visual(), 1, XYBitmap, width, height) : nullptr;
    if (!image || (with_mask && !cut))
        return false;
    // Only a picture without a mask is blended; asking costs a round trip.
    const Rgb back = with_mask ? Rgb{0, 0, 0} : pixels.Colour(background);
    bool any_cut = false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = argb[static_cast<size_t>(y) * width + x];
            const uint32_t alpha = p >> 24;
            Rgb c = RgbOf(p);
            // Pixels from 128 up are drawn in their own colour, unblended, in both modes.
            if (alpha < 128) {
                if (with_mask) {
                    any_cut = true;
                    XPutPixel(cut.get(), x, y, 0);
                    continue;
                }
                // Rounded mix of the two colours: alpha 64 with 255 over 0 gives 64.
                auto blend = [alpha](uint32_t fg, uint32_t bg) {
                    return (fg * alpha + bg * (255 - alpha) + 127) / 255;
                };
                c = {blend(c.r, back.r), blend(c.g, back.g), blend(c.b, back.b)};
            }
            if (with_mask)
                XPutPixel(cut.get(), x, y, 1);
            XPutPixel(image.get(), x, y, pixels.Pixel(c));
        }
    }

    // Both pixmaps stay in local owners until everything has succeeded, so an early return frees
    // them and leaves out empty.
    XPixmap pixmap(XCreatePixmap(dpy, Scr.Root, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), depth));
    if (!pixmap || !PutImage(pixmap.get(), image.get(), width, height))
        return false;
    XPixmap mask;
    // When no pixel was cut the mask stays empty, and the caller sees a plain rectangular picture.
    if (any_cut) {
        mask.reset(XCreatePixmap(dpy, Scr.Root, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 1));
        if (!mask || !PutImage(mask.get(), cut.get(), width, height))
            return false;
    }
    out.pixmap = std::move(pixmap);
    out.mask = std::move(mask);
    out.width = width;
    out.height = height;
    return true;
}

Picture* NetIconPicture(Window w)
{
    NetIconPixmaps made;
    // With a mask asked for, the background argument is not used.
    if (!MakeNetIconPixmaps(w, NetMiniIconSize(), true, Scr.DefaultBack, made))
        return nullptr;
    auto* p = new Picture;
    p->pixmap = std::move(made.pixmap);
    p->mask = std::move(made.mask);
    p->width = made.width;
    p->height = made.height;
    p->depth = Scr.d_depth;
    return p;
}

// The empty name is the mark: CachePicture turns away empty paths, so a cached picture has a name.
bool IsNetIconPicture(const Picture* p) { return p && p->name.empty(); }

int NetIconSize() { return 48 * Scr.Scale; }
int NetMiniIconSize() { return 16 * Scr.Scale; }
