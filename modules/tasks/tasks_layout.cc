// The task list's button layout.
#include "tasks_layout.h"

#include <algorithm>

namespace ortzmods {

// Splits the length of the bar evenly among the buttons, up to a limit, and finds the button under
// a point by going through the resulting rectangles. The early return for no buttons also guards
// the divisions by n.
std::vector<Rect> ButtonRects(int n, int width, int height, int max_length, int button_height)
{
    std::vector<Rect> out;
    if (n <= 0)
        return out;
    out.reserve(static_cast<size_t>(n));
    const int pad = kButtonGap;
    if (width >= height) {
        int room = width - pad - n * kButtonGap;
        // Width 200 and 10 buttons leave 178, so each is 17 long and they start at 2, 21, 40. With
        // too many buttons the length stays 1 and the last ones run past the end.
        int len = std::clamp(room / n, 1, std::max(max_length, 1));
        int h = std::max(height - 2 * pad, 1);
        for (int i = 0; i < n; ++i)
            out.push_back({pad + i * (len + kButtonGap), pad, len, h});
    } else {
        int room = height - pad - n * kButtonGap;
        int len = std::clamp(room / n, 1, std::max(button_height, 1));
        int w = std::max(width - 2 * pad, 1);
        for (int i = 0; i < n; ++i)
            out.push_back({pad, pad + i * (len + kButtonGap), w, len});
    }
    return out;
}

int ButtonAt(const std::vector<Rect>& buttons, int x, int y)
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].Contains(x, y))
            return static_cast<int>(i);
    return -1;
}

}  // namespace ortzmods
