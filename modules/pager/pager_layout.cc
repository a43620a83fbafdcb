// The pager's geometry.
#include "pager_layout.h"

#include <algorithm>

namespace ortzmods {

namespace {
// Division rounding towards minus infinity: windows left of or above the
// desktop have negative coordinates.
long FloorDiv(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

// Forces each field into a usable range and derives the cell and page sizes. The other methods
// divide by these without checking, so none may ever be zero, however small the window.
PagerLayout::PagerLayout(const PagerShape& shape) : s_(shape)
{
    s_.screen_width = std::max(s_.screen_width, 1);
    s_.screen_height = std::max(s_.screen_height, 1);
    s_.page_columns = std::clamp(s_.page_columns, 1, 1000);
    s_.page_rows = std::clamp(s_.page_rows, 1, 1000);
    s_.desks = std::clamp(s_.desks, 1, 1000);
    s_.desk_columns = std::clamp(s_.desk_columns, 1, s_.desks);
    s_.label_height = std::max(s_.label_height, 0);
    // Rounded up: 5 desks in 2 columns take 3 rows.
    rows_ = (s_.desks + s_.desk_columns - 1) / s_.desk_columns;
    cell_w_ = std::max(1, (s_.width - (s_.desk_columns - 1) * kDeskGap) / s_.desk_columns);
    cell_h_ = std::max(1, (s_.height - (rows_ - 1) * kDeskGap) / rows_);
    // Whole pixels per page, so that every page is drawn alike.
    page_w_ = std::max(1, cell_w_ / s_.page_columns);
    // The label's height comes off each cell before the rest is shared among the page rows.
    page_h_ = std::max(1, (cell_h_ - s_.label_height) / s_.page_rows);
}

// The reverse of the constructor: from a page size to a window size. It runs on a shape no
// constructor has clamped, so it guards its own values; a page is at least 4x3.
void PagerLayout::NaturalSize(PagerShape& s, int scale)
{
    scale = std::max(scale, 1);
    int pw = std::max(4, s.screen_width / scale), ph = std::max(3, s.screen_height / scale);
    int cols = std::clamp(s.desk_columns, 1, std::max(s.desks, 1));
    int rows = (std::max(s.desks, 1) + cols - 1) / cols;
    s.width = cols * pw * std::max(s.page_columns, 1) + (cols - 1) * kDeskGap;
    s.height = rows * (s.label_height + ph * std::max(s.page_rows, 1)) + (rows - 1) * kDeskGap;
}

// Desks fill the grid row by row: with 2 columns, the fourth desk is in column 1, row 1. The desk
// must be one shown, as nothing is checked here.
Rect PagerLayout::Label(int desk) const
{
    int i = desk - s_.first_desk;
    int cx = (i % s_.desk_columns) * (cell_w_ + kDeskGap);
    int cy = (i / s_.desk_columns) * (cell_h_ + kDeskGap);
    return {cx, cy, page_w_ * s_.page_columns, s_.label_height};
}

Rect PagerLayout::Pages(int desk) const
{
    Rect l = Label(desk);
    return {l.x, l.y + l.height, page_w_ * s_.page_columns, page_h_ * s_.page_rows};
}

Rect PagerLayout::Page(int desk, int column, int row) const
{
    Rect a = Pages(desk);
    return {a.x + column * page_w_, a.y + row * page_h_, page_w_, page_h_};
}

// Widened to long before multiplying. Rounds down, so -1 lands on pager pixel -1, not on 0 inside
// the desk.
int PagerLayout::ToPager(int v, int page_px, int screen_px) const
{
    return static_cast<int>(FloorDiv(static_cast<long>(v) * page_px, screen_px));
}

std::optional<Rect> PagerLayout::Miniature(int desk, int x, int y, int width, int height,
                                           int min_size) const
{
    if (!Shows(desk))
        return std::nullopt;
    Rect a = Pages(desk);
    int x0 = a.x + ToPager(x, page_w_, s_.screen_width);
    int y0 = a.y + ToPager(y, page_h_, s_.screen_height);
    int w = std::max(min_size, ToPager(width, page_w_, s_.screen_width));
    int h = std::max(min_size, ToPager(height, page_h_, s_.screen_height));
    // The far edge is taken before x0 is clipped. A window at -480, 960 wide, with 60 pixel pages
    // for 1920, spans -15 to 15 and is cut to 0 to 15.
    int x1 = std::min(x0 + w, a.x + a.width), y1 = std::min(y0 + h, a.y + a.height);
    x0 = std::max(x0, a.x);
    y0 = std::max(y0, a.y);
    if (x1 <= x0 || y1 <= y0)
        return std::nullopt;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

std::optional<PagerLayout::Hit> PagerLayout::At(int px, int py) const
{
    // Division would round -1 to 0 and take it for the first column.
    if (px < 0 || py < 0)
        return std::nullopt;
    int col = px / (cell_w_ + kDeskGap), row = py / (cell_h_ + kDeskGap);
    int desk = s_.first_desk + row * s_.desk_columns + col;
    // Without the column test, a point right of the grid would count as a desk of the next row.
    if (col >= s_.desk_columns || row >= rows_ || !Shows(desk))
        return std::nullopt;
    Rect a = Pages(desk);
    if (!a.Contains(px, py))
        return std::nullopt;
    Hit h;
    h.desk = desk;
    h.column = (px - a.x) / page_w_;
    h.row = (py - a.y) / page_h_;
    ToDesktop(desk, px, py, &h.x, &h.y);
    return h;
}

// Takes points outside the desk's pages too, as when a miniature is dropped partly over the edge;
// the result may then be negative.
void PagerLayout::ToDesktop(int desk, int px, int py, int* x, int* y) const
{
    Rect a = Pages(desk);
    *x = static_cast<int>(FloorDiv(static_cast<long>(px - a.x) * s_.screen_width, page_w_));
    *y = static_cast<int>(FloorDiv(static_cast<long>(py - a.y) * s_.screen_height, page_h_));
}

}  // namespace ortzmods
