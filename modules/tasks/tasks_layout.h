// Where the task list puts its buttons: side by side along a horizontal
// bar, one under the other in a vertical one.
#pragma once

#include <vector>

#include "../common/rect.h"

namespace ortzmods {

constexpr int kButtonGap = 2;

// n buttons in a bar of width x height: each at most max_length long along
// the bar (button_height tall in a vertical bar), sharing the room when
// there is not enough; at least 1 pixel each.
std::vector<Rect> ButtonRects(int n, int width, int height, int max_length, int button_height);

// The index of the button under a point of the bar, or -1.
int ButtonAt(const std::vector<Rect>& buttons, int x, int y);

}  // namespace ortzmods
