// A client's ARGB icons (_NET_WM_ICON): the reader of the property, the
// choice of one image for a wanted size, and its conversion into pixmaps of
// the screen's depth for the icon picture and the mini icon.
#pragma once

#include <X11/Xlib.h>

#include "lib/xutil.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Picture;

// Images larger than this on either side are refused.
constexpr int kNetIconMaxSide = 512;

// One image of the property: its size and its pixels (0xAARRGGBB, row by
// row), which point into the items the reader was given.
struct NetIconImage {
    int width = 0, height = 0;
    const long* pixels = nullptr;
};

// The images of n items as Xlib hands out format-32 values (width, height,
// width * height pixels, again and again). An image that does not fit in
// what is left ends the list; one with a side of 0 or above kNetIconMaxSide
// is skipped. No pointer leaves items[0..n).
std::vector<NetIconImage> ParseNetWmIcon(const long* items, size_t n);

// The image for a square of `wanted` pixels: the one whose larger side is
// nearest to `wanted`, the larger of two as near; null when there is none.
const NetIconImage* ChooseNetIcon(const std::vector<NetIconImage>& images, int wanted);

// The image fitted into a square of `wanted` pixels: as it is when it fits,
// else scaled down (each pixel the alpha-weighted mean of the pixels it
// covers) keeping its aspect, each side at least 1. Gives the size in
// width and height and the pixels, 0xAARRGGBB.
std::vector<uint32_t> FitNetIcon(const NetIconImage& image, int wanted, int& width, int& height);

// Pixmaps made from a client's _NET_WM_ICON, owned by whoever asked.
struct NetIconPixmaps {
    XPixmap pixmap;
    XPixmap mask;  // only when asked for and some pixel is cut
    int width = 0, height = 0;
};

// Reads the window's _NET_WM_ICON and makes a pixmap of the screen's depth
// of the image for `wanted`. Alpha at or above half is opaque; with_mask
// cuts the pixels below half out through a one-plane mask, otherwise they
// are blended into `background` (a pixel of the default colormap). False,
// with nothing made, when the property gives no usable image.
bool MakeNetIconPixmaps(Window w, int wanted, bool with_mask, unsigned long background,
                        NetIconPixmaps& out);

// The mini icon from _NET_WM_ICON: a picture of its own (count 1, empty
// name, never in the cache, freed by DestroyPicture), or null.
Picture* NetIconPicture(Window w);
// Whether the picture is one NetIconPicture made.
bool IsNetIconPicture(const Picture* p);

// Wanted sizes: the icon picture, and the mini icon of the title bar.
int NetIconSize();
int NetMiniIconSize();
