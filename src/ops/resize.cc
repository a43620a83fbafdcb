// Size constraints from the client's ICCCM size hints.
#include "ops/resize.h"

#include "core/ortz.h"

int xmotion = 0, ymotion = 0;

// A multiple of inc not above a (inc 1 leaves a as it is).
static int mult(int a, int inc) { return inc == 1 ? a : (a / inc) * inc; }

void ConstrainSize(const ManagedWindow* tmp_win, int* widthp, int* heightp)
{
    const XSizeHints& h = tmp_win->size_hints;
    const int hl = tmp_win->handle_width, th = tmp_win->title_height;
    // Capture normalises the hints; stay safe if a caller did not.
    const int width_inc = h.width_inc > 0 ? h.width_inc : 1;
    const int height_inc = h.height_inc > 0 ? h.height_inc : 1;

    int dw = *widthp - 2 * hl;
    int dh = *heightp - 2 * hl - th;
    if (dw < h.min_width)
        dw = h.min_width;
    if (dh < h.min_height)
        dh = h.min_height;
    if (dw > h.max_width)
        dw = h.max_width;
    if (dh > h.max_height)
        dh = h.max_height;
    dw = ((dw - h.base_width) / width_inc) * width_inc + h.base_width;
    dh = ((dh - h.base_height) / height_inc) * height_inc + h.base_height;

    // Aspect values of 0 or below would divide by zero: such a ratio means nothing.
    const bool aspect = (h.flags & PAspect) && h.min_aspect.x > 0 && h.min_aspect.y > 0 &&
                        h.max_aspect.x > 0 && h.max_aspect.y > 0;
    if (aspect) {
        const int minax = h.min_aspect.x, minay = h.min_aspect.y;
        const int maxax = h.max_aspect.x, maxay = h.max_aspect.y;
        if (minax * dh > minay * dw) {  // too narrow
            if (xmotion == 0) {
                int delta = mult(minax * dh / minay - dw, width_inc);
                if (dw + delta <= h.max_width)
                    dw += delta;
            }
            if (minax * dh > minay * dw) {
                int delta = mult(dh - minay * dw / minax, height_inc);
                if (dh - delta >= h.min_height) {
                    dh -= delta;
                } else {
                    delta = mult(minax * dh / minay - dw, width_inc);
                    if (dw + delta <= h.max_width)
                        dw += delta;
                }
            }
        }
        if (maxax * dh < maxay * dw) {  // too wide
            if (ymotion == 0) {
                int delta = mult(maxay * dw / maxax - dh, height_inc);
                if (dh + delta <= h.max_height)
                    dh += delta;
            }
            if (maxax * dh < maxay * dw) {
                int delta = mult(dw - maxax * dh / maxay, width_inc);
                if (dw - delta >= h.min_width) {
                    dw -= delta;
                } else {
                    delta = mult(maxay * dw / maxax - dh, height_inc);
                    if (dh + delta <= h.max_height)
                        dh += delta;
                }
            }
        }
    }
    *widthp = dw + 2 * hl;
    *heightp = dh + th + 2 * hl;
}
