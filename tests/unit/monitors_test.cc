// The geometry behind several monitors: cleaning the server's list, the
// monitor of a point, rescuing windows no monitor shows, and page sizes.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "desktop/monitors.h"

namespace {

using Ms = std::vector<Monitor>;

// Two equal monitors that fill the 2048x768 screen used below. They share an edge without sharing
// a pixel: x 1023 is the last column of the first, 1024 the first column of the second.
const Ms kTwo = {{0, 0, 1024, 768}, {1024, 0, 1024, 768}};

// One list as reported and the list expected from it, both for a 2048x768 screen.
struct SaneCase {
    const char* what;
    Ms raw;
    Ms expected;
};

TEST(SaneMonitors, CleansWhatTheServerReports)
{
    // A clipped monitor loses what lies off the screen on each side: y -100 with height 768 ends
    // at 668, and 2048 - 1500 leaves 548 columns. When nothing survives, the whole screen stands
    // in, so callers still get a monitor. The last case has edges whose plain int sum would
    // overflow.
    const SaneCase cases[] = {
        {"none: the screen", {}, {{0, 0, 2048, 768}}},
        {"two side by side", kTwo, kTwo},
        {"zero and negative sizes dropped",
         {{0, 0, 0, 0}, {5, 5, -10, 20}, {0, 0, 1024, 768}},
         {{0, 0, 1024, 768}}},
        {"clipped to the screen", {{1500, -100, 1024, 768}}, {{1500, 0, 548, 668}}},
        {"wholly outside dropped", {{5000, 5000, 10, 10}, {-50, 0, 50, 768}}, {{0, 0, 2048, 768}}},
        {"duplicates once", {{0, 0, 1024, 768}, {0, 0, 1024, 768}}, {{0, 0, 1024, 768}}},
        {"overlapping kept",
         {{0, 0, 1400, 768}, {600, 0, 1448, 768}},
         {{0, 0, 1400, 768}, {600, 0, 1448, 768}}},
        {"no overflow at the limits",
         {{INT_MAX - 5, 0, INT_MAX, 768}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
         {{0, 0, 2048, 768}}},
    };
    for (const SaneCase& c : cases)
        EXPECT_EQ(SaneMonitors(c.raw, 2048, 768), c.expected) << c.what;
}

TEST(SaneMonitors, SixteenStaySixteen)
{
    Ms raw;
    // Sixteen strips of 128 columns fill 2048 exactly, so none is clipped or dropped.
    for (int i = 0; i < 16; ++i)
        raw.push_back({128 * i, 0, 128, 768});
    EXPECT_EQ(SaneMonitors(raw, 2048, 768).size(), 16u);
}

TEST(NearestMonitor, HoldingElseClosest)
{
    // Columns 800 to 1199 belong to no monitor. Point (900, 10) is about 100 from the left one and
    // 300 from the right; (100, 700) lies below the shorter left one.
    const Ms gap = {{0, 0, 800, 600}, {1200, 0, 800, 768}};
    struct Case {
        int x, y;
        const Ms& ms;
        int expected;
    } cases[] = {
        {10, 10, kTwo, 0},    {1023, 767, kTwo, 0}, {1024, 0, kTwo, 1},
        {5000, 300, kTwo, 1}, {-50, -50, kTwo, 0},  {900, 10, gap, 0},
        {1100, 10, gap, 1},   {100, 700, gap, 0},   {1900, 700, gap, 1},
    };
    // Addresses are compared, so the result must refer to an element of the list passed in, not to
    // a copy.
    for (const Case& c : cases)
        EXPECT_EQ(&NearestMonitor(c.ms, c.x, c.y), &c.ms[c.expected]) << c.x << "," << c.y;
}

struct PullCase {
    const char* what;
    int x, y, w, h;
    int ex, ey;
};

TEST(PullOntoMonitor, MovesOnlyWhatNoMonitorShows)
{
    const Ms left = {{0, 0, 1024, 768}};
    // At x 900 there are 124 columns showing and the window stays; at 1010 only 14 show, so it
    // moves to 1024 - 300 = 724. A window too large to fit is aligned with the monitor's top-left
    // corner.
    const PullCase cases[] = {
        {"wholly on it", 100, 100, 300, 200, 100, 100},
        {"partly off, enough showing", 900, 100, 300, 200, 900, 100},
        {"a sliver showing", 1010, 100, 300, 200, 724, 100},
        {"where the right monitor was", 1300, 100, 300, 200, 724, 100},
        {"far below", 100, 5000, 300, 200, 100, 568},
        {"above and left", -900, -900, 300, 200, 0, 0},
        {"larger than the monitor: its top-left shows", 3000, 0, 1500, 900, 0, 0},
        {"small and off", 1030, 10, 10, 10, 1014, 10},
    };
    for (const PullCase& c : cases) {
        int x = c.x, y = c.y;
        PullOntoMonitor(left, x, y, c.w, c.h);
        EXPECT_EQ(x, c.ex) << c.what;
        EXPECT_EQ(y, c.ey) << c.what;
        // Moved or not, the window must end up where RectReachable accepts it, so the two
        // functions have to agree on what counts as showing.
        EXPECT_TRUE(RectReachable(left, x, y, c.w, c.h)) << c.what;
    }
}

TEST(PullOntoMonitor, GoesToTheNearestOfSeveral)
{
    const Ms gap = {{0, 0, 800, 600}, {1200, 0, 800, 768}};
    int x = 1050, y = 100;  // in the gap, nearer the right one
    PullOntoMonitor(gap, x, y, 100, 100);
    EXPECT_EQ(x, 1200);
    // Now 20 columns past the left monitor, so its right edge is the closer one: 800 - 100 = 700.
    x = 820;
    PullOntoMonitor(gap, x, y, 100, 100);
    EXPECT_EQ(x, 700);
}

TEST(SamePageOffset, KeepsThePageAndTheOffsetWithin)
{
    // 2148 is page 1 plus 100, giving 1024 + 100. An offset too big for the new page is capped at
    // its size: 1500 becomes 1024, and -1, which is page -1 plus 2047, becomes -1024 + 1024 = 0.
    // An old size of 0 leaves the coordinate alone, and a result beyond int saturates.
    struct Case {
        int coord, old_size, new_size, expected;
    } cases[] = {
        {0, 2048, 1024, 0},       {4096, 2048, 1024, 2048},   {2048 + 100, 2048, 1024, 1124},
        {1500, 2048, 1024, 1024}, {-2048, 2048, 1024, -1024}, {-1, 2048, 1024, 0},
        {300, 1024, 2048, 300},   {1024, 1024, 2048, 2048},   {7, 0, 1024, 7},
        {INT_MAX, 1, 2, INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SamePageOffset(c.coord, c.old_size, c.new_size), c.expected)
            << c.coord << " " << c.old_size << "->" << c.new_size;
}

}  // namespace
