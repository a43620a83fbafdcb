// Where the pager draws what: desks as cells of a grid, each a label strip
// over its pages, and the scale between the desktop and a desk's pages.
// Pure arithmetic, so that drawing and the pointer agree by construction.
#pragma once

#include <optional>

#include "../common/rect.h"

namespace ortzmods {

struct PagerShape {
    int screen_width = 1, screen_height = 1;  // one page
    int page_columns = 1, page_rows = 1;      // pages of a desk
    int desks = 1;                            // desks shown, from first_desk on
    int first_desk = 0;
    int desk_columns = 1;       // desks side by side
    int label_height = 0;       // 0: no desk labels
    int width = 1, height = 1;  // the pager window
};

constexpr int kDeskGap = 2;

class PagerLayout {
public:
    explicit PagerLayout(const PagerShape& s);

    // The size a pager of this shape takes when every page is
    // screen / scale large (the shape's own width and height are ignored).
    static void NaturalSize(PagerShape& s, int scale);

    const PagerShape& shape() const { return s_; }
    int page_width() const { return page_w_; }
    int page_height() const { return page_h_; }
    bool Shows(int desk) const { return desk >= s_.first_desk && desk < s_.first_desk + s_.desks; }

    // The label strip of a desk shown, and the area of its pages.
    Rect Label(int desk) const;
    Rect Pages(int desk) const;
    Rect Page(int desk, int column, int row) const;

    // A rectangle of a desk's desktop, scaled into its pages and cut to
    // them; nothing when none of it is left. Miniatures are at least
    // min_size pixels each way.
    std::optional<Rect> Miniature(int desk, int x, int y, int width, int height,
                                  int min_size = 2) const;

    // What lies under a point of the pager window.
    struct Hit {
        int desk = 0;
        int column = 0, row = 0;  // the page
        int x = 0, y = 0;         // the point in the desk's desktop
    };
    std::optional<Hit> At(int px, int py) const;
    // A point of the pager window in a desk's desktop, wherever it lies.
    void ToDesktop(int desk, int px, int py, int* x, int* y) const;

private:
    int ToPager(int v, int page_px, int screen_px) const;

    PagerShape s_;
    int rows_ = 1;  // rows of desks
    int cell_w_ = 1, cell_h_ = 1;
    int page_w_ = 1, page_h_ = 1;
};

}  // namespace ortzmods
