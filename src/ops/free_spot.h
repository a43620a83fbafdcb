// The search behind smart placement, free of X: the first spot of a screen
// where a w x h frame touches none of the given frames.
#pragma once

#include <span>

struct SpotRect {
    int x, y, width, height;
};

struct Spot {
    int x, y;
};

// The spot the row-by-row scan from the top-left finds for a w x h frame
// among `frames` (touching counts as overlapping; a spot needs
// x + w < screen_w and y + h < screen_h), returned one pixel right of and
// below it as that scan leaves it; (-1, -1) when there is none. The order
// of `frames` does not matter. Costs O(frames * log screen_w) where the
// scan costs up to rows * frames * frames.
Spot FirstFreeSpot(std::span<const SpotRect> frames, int w, int h, int screen_w, int screen_h);
