// The first free spot for a new frame, found by sweeping down the rows
// where the set of frames in the way changes, with the columns those frames
// block kept in a segment tree.
//
// Each frame blocks a box of spots: the columns [x - w, x + width] (the
// new frame would touch or overlap it) in the rows [y - h, y + height].
// Within a row the scan's jumps land on the leftmost column no frame
// blocks, whatever the frames' order: a jump from a blocked column goes
// just past one blocking frame, which cannot pass a free column. Between
// two rows where a frame starts or stops blocking every row has the same
// blocked columns, so only those rows and row 0 need a look.
#include "ops/free_spot.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Counts of the frames covering each of the columns 0..n-1, with the
// leftmost column at count zero at hand. Every node keeps the count added
// over its whole range and the least count in its range.
class ColumnCover {
public:
    explicit ColumnCover(int n) : n_(n), added_(4 * static_cast<size_t>(n)), least_(added_.size())
    {
    }

    void Add(int lo, int hi, int delta) { Add(1, 0, n_ - 1, lo, hi, delta); }

    // The leftmost column nothing covers, or -1.
    int FirstFree() const
    {
        if (least_[1] > 0)
            return -1;
        // Counts never go below zero, so a node whose least is zero has no
        // count of its own and a child whose least is zero.
        int node = 1, l = 0, r = n_ - 1;
        while (l < r) {
            const int m = l + (r - l) / 2;
            if (least_[2 * node] == 0) {
                node = 2 * node;
                r = m;
            } else {
                node = 2 * node + 1;
                l = m + 1;
            }
        }
        return l;
    }

private:
    void Add(int node, int l, int r, int lo, int hi, int delta)
    {
        if (hi < l || r < lo)
            return;
        if (lo <= l && r <= hi) {
            added_[node] += delta;
            least_[node] += delta;
            return;
        }
        const int m = l + (r - l) / 2;
        Add(2 * node, l, m, lo, hi, delta);
        Add(2 * node + 1, m + 1, r, lo, hi, delta);
        least_[node] = added_[node] + std::min(least_[2 * node], least_[2 * node + 1]);
    }

    int n_;
    std::vector<int> added_, least_;
};

// From row y on, the frame's columns [lo, hi] are blocked (+1) or free again (-1).
struct RowChange {
    int64_t y;
    int lo, hi, delta;
};

}  // namespace

Spot FirstFreeSpot(std::span<const SpotRect> frames, int w, int h, int screen_w, int screen_h)
{
    // The scan tests the columns 0..cols-1 of the rows 0..rows-1; 64 bits
    // keep frames far off the screen from overflowing.
    const int64_t cols = int64_t{screen_w} - w, rows = int64_t{screen_h} - h;
    if (cols <= 0 || rows <= 0)
        return {-1, -1};

    std::vector<RowChange> changes;
    changes.reserve(2 * frames.size());
    for (const SpotRect& f : frames) {
        const int64_t lo = std::max<int64_t>(int64_t{f.x} - w, 0);
        const int64_t hi = std::min<int64_t>(int64_t{f.x} + f.width, cols - 1);
        const int64_t top = std::max<int64_t>(int64_t{f.y} - h, 0);
        const int64_t bottom = int64_t{f.y} + f.height;
        if (lo > hi || top > bottom || top >= rows)
            continue;
        changes.push_back({top, static_cast<int>(lo), static_cast<int>(hi), +1});
        if (bottom + 1 < rows)
            changes.push_back({bottom + 1, static_cast<int>(lo), static_cast<int>(hi), -1});
    }
    std::sort(changes.begin(), changes.end(),
              [](const RowChange& a, const RowChange& b) { return a.y < b.y; });

    ColumnCover cover(static_cast<int>(cols));
    size_t next = 0;
    for (int64_t y = 0;; y = changes[next].y) {
        for (; next < changes.size() && changes[next].y == y; ++next)
            cover.Add(changes[next].lo, changes[next].hi, changes[next].delta);
        if (const int x = cover.FirstFree(); x >= 0)
            return {x + 1, static_cast<int>(y) + 1};  // where the scan's counters stop
        if (next == changes.size())
            return {-1, -1};
    }
}
