// A rectangle in a module window's pixels.
#pragma once

namespace ortzmods {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
    bool Contains(int px, int py) const
    {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

}  // namespace ortzmods
