// The picture cache.
#include "decor/picture.h"

#include <X11/xpm.h>
#include <unistd.h>

#include "lib/findiconfile.h"

// Picture files become records in a singly linked list, matched by full path and counted by user.
// CachePicture resolves a name to a path, looks for it in the list, and only on a miss has
// LoadPicture read the file and puts the new record at the head. DestroyPicture undoes one such
// use. InitPictureCMap must run before the first XPM is loaded, because LoadPicture hands Xpm the
// colormap it stored.
Picture* PictureList = nullptr;
static Colormap PictureCMap = None;

void InitPictureCMap(Display* disp, Window root)
{
    XWindowAttributes attr{};
    XGetWindowAttributes(disp, root, &attr);
    PictureCMap = attr.colormap;
}

Picture* LoadPicture(Display* disp, Window win, const std::string& path)
{
    auto p = new Picture;
    p->name = path;

    XpmAttributes xpm{};
    xpm.valuemask = XpmColormap | XpmCloseness | XpmSize;
    xpm.colormap = PictureCMap;
    // Closeness lets Xpm settle for a similar colour when the exact one cannot be allocated.
    xpm.closeness = 40000;
    Pixmap pixmap = None, mask = None;
    if (XpmReadFileToPixmap(disp, win, path.c_str(), &pixmap, &mask, &xpm) == XpmSuccess) {
        p->pixmap = XPixmap(pixmap);
        p->mask = XPixmap(mask);
        p->width = static_cast<int>(xpm.width);
        p->height = static_cast<int>(xpm.height);
        p->depth = DefaultDepthOfScreen(DefaultScreenOfDisplay(disp));
        XpmFreeAttributes(&xpm);
        return p;
    }
    unsigned w = 0, h = 0;
    int hot_x, hot_y;
    if (XReadBitmapFile(disp, win, path.c_str(), &w, &h, &pixmap, &hot_x, &hot_y) ==
        BitmapSuccess) {
        p->pixmap = XPixmap(pixmap);
        p->width = static_cast<int>(w);
        p->height = static_cast<int>(h);
        p->depth = 0;
        return p;
    }
    delete p;
    return nullptr;
}

Picture* CachePicture(Display* disp, Window win, const char* icon_path, const char* pixmap_path,
                      const char* name)
{
    std::string path = findIconFile(name, pixmap_path, R_OK);
    if (path.empty())
        path = findIconFile(name, icon_path, R_OK);
    if (path.empty())
        return nullptr;
    for (Picture* p = PictureList; p; p = p->next) {
        if (p->name == path) {
            ++p->count;
            return p;
        }
    }
    // A failed load is not remembered, so the next request reads the file again.
    Picture* p = LoadPicture(disp, win, path);
    if (p) {
        p->next = PictureList;
        PictureList = p;
    }
    return p;
}

void DestroyPicture(Display*, Picture* p)
{
    if (!p || --p->count > 0)
        return;
    // Following the link rather than the record removes the head like any other entry. A record
    // that was never cached is simply not found, and is still deleted below.
    for (Picture** link = &PictureList; *link; link = &(*link)->next) {
        if (*link == p) {
            *link = p->next;
            break;
        }
    }
    delete p;
}
