// Pictures loaded from files (XPM, else X bitmap), shared through a cache
// with use counts so that one file is loaded once however many users it has.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "lib/xutil.h"

struct Picture {
    Picture* next = nullptr;
    std::string name;  // full path; identifies the picture in the cache
    XPixmap pixmap;
    XPixmap mask;   // shape of an XPM with transparent pixels
    int depth = 0;  // root depth for XPM, 0 for a bitmap (one plane)
    int width = 0, height = 0;
    int count = 1;  // users
};

// Head of the cache list, newest first.
extern Picture* PictureList;

// Remembers the root colormap that XPM pictures are allocated in.
void InitPictureCMap(Display* disp, Window root);
// Loads `path` as XPM, else as X bitmap; a new record with count 1, not in
// the cache, or null when neither reads.
Picture* LoadPicture(Display* disp, Window win, const std::string& path);
// The picture of file `name`, found along pixmap_path then icon_path, from
// the cache (one more user) or newly loaded into it; null when not found.
Picture* CachePicture(Display* disp, Window win, const char* icon_path, const char* pixmap_path,
                      const char* name);
// Drops one user; the last one frees the record and with it the pixmaps.
void DestroyPicture(Display* disp, Picture* p);
