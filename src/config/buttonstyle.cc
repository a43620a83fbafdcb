// ButtonStyle replaces one entry of the title-button picture table with a
// picture read from an XPM file along the pixmap path.
#include "config/buttonstyle.h"

#include <X11/xpm.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "config/settings.h"
#include "core/button_pictures.h"
#include "core/ortz.h"
#include "lib/findiconfile.h"
#include "lib/msg.h"
#include "lib/strutils.h"

// Reads a button number and file name, finds the file along PixmapPath and loads it as a pixmap
// using the root window's colormap. Each failed check reports and returns before
// ReplaceButtonPicture is reached, so a bad line leaves the table as it was.
void SetButtonStyle(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    int number = 0;
    // The 255 in the scan format leaves one byte for the terminating zero; change both together.
    char file[256] = "";
    const char* p = action;
    if (!p || !ReadInt(p, number) || sscanf(p, "%255s", file) != 1) {
        ortz_msg(ERR, "ButtonStyle", "Syntax error");
        return;
    }
    if (number < 1 || number > 10) {
        ortz_msg(ERR, "ButtonStyle", "Button number must be 1..10");
        return;
    }
    std::string path = findIconFile(file, PixmapPath.c_str(), R_OK);
    if (path.empty()) {
        ortz_msg(ERR, "ButtonStyle", "XPM file not found");
        return;
    }

    XWindowAttributes root_attr{};
    XGetWindowAttributes(dpy, Scr.Root, &root_attr);
    XpmAttributes xpm{};
    xpm.valuemask = XpmColormap | XpmCloseness | XpmReturnPixels | XpmSize;
    xpm.colormap = root_attr.colormap;
    // Lets Xpm settle for a near colour when the exact one cannot be allocated.
    xpm.closeness = 40000;
    Pixmap pixmap = None, mask = None;
    if (XpmReadFileToPixmap(dpy, Scr.Root, path.c_str(), &pixmap, &mask, &xpm) != XpmSuccess) {
        ortz_msg(ERR, "ButtonStyle", "Couldn't load XPM file");
        return;
    }
    // Only the picture goes into the table, so the shape mask is freed here.
    if (mask != None)
        XFreePixmap(dpy, mask);
    ReplaceButtonPicture(number, XPixmap(pixmap));
    // Other sizes are shown cut to the button's size.
    if (xpm.width != 13 || xpm.height != 11)
        ortz_msg(ERR, "ButtonStyle", "Warning: XPM file isn't the right size");
    XpmFreeAttributes(&xpm);
}
