// The plain scan smart placement is defined by, pixel row by pixel row and
// column by column, walking the frames in list order at every spot tested.
// The unit test and the benchmark hold the fast search against it.
#pragma once

#include <span>

#include "ops/free_spot.h"

inline Spot ScanFreeSpot(std::span<const SpotRect> frames, int w, int h, int screen_w,
                         int screen_h)
{
    int test_x = 0, test_y = 0;
    bool found = false;
    for (test_y = 0; test_y + h < screen_h && !found; ++test_y) {
        for (test_x = 0; test_x + w < screen_w && !found; ++test_x) {
            found = true;
            for (const SpotRect& f : frames) {
                // Touching counts as overlapping; the first such frame in
                // the list says how far to jump.
                if (f.x <= test_x + w && f.x + f.width >= test_x && f.y <= test_y + h &&
                    f.y + f.height >= test_y) {
                    found = false;
                    test_x = f.x + f.width;
                    break;
                }
            }
        }
    }
    // Both counters have stepped once more past the free spot.
    if (!found)
        return {-1, -1};
    return {test_x, test_y};
}
