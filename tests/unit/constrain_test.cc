// Frame sizes constrained by the client's size hints.
#include <gtest/gtest.h>

#include "core/ortz.h"
#include "ops/resize.h"

namespace {

ManagedWindow Window(int min_w, int min_h, int max_w, int max_h, int base_w, int base_h, int inc_w,
                     int inc_h)
{
    ManagedWindow t;
    t.handle_width = 7;
    t.title_height = 22;
    t.size_hints.min_width = min_w;
    t.size_hints.min_height = min_h;
    t.size_hints.max_width = max_w;
    t.size_hints.max_height = max_h;
    t.size_hints.base_width = base_w;
    t.size_hints.base_height = base_h;
    t.size_hints.width_inc = inc_w;
    t.size_hints.height_inc = inc_h;
    return t;
}

struct SizeCase {
    const char* what;
    int in_w, in_h;    // frame size asked for
    int out_w, out_h;  // frame size granted
};

TEST(ConstrainSize, MinimumMaximumAndIncrements)
{
    // Client: base 5, increments 10x4, minimum 25x12, maximum 205x104.
    // Frame = client + 14 wide, + 14 + 22 high.
    ManagedWindow t = Window(25, 12, 205, 104, 5, 0, 10, 4);
    const SizeCase cases[] = {
        {"already fitting", 14 + 105, 36 + 40, 14 + 105, 36 + 40},
        {"rounded down to an increment", 14 + 109, 36 + 43, 14 + 105, 36 + 40},
        {"below the minimum", 14 + 1, 36 + 1, 14 + 25, 36 + 12},
        {"above the maximum", 14 + 999, 36 + 999, 14 + 205, 36 + 104},
        {"negative sizes", -50, -50, 14 + 25, 36 + 12},
    };
    for (const auto& c : cases) {
        int w = c.in_w, h = c.in_h;
        ConstrainSize(&t, &w, &h);
        EXPECT_EQ(w, c.out_w) << c.what;
        EXPECT_EQ(h, c.out_h) << c.what;
    }
}

TEST(ConstrainSize, WidthsAreBasePlusWholeIncrements)
{
    ManagedWindow t = Window(1, 1, 32767, 32767, 5, 0, 10, 1);
    for (int client = 5; client < 200; ++client) {
        int w = client + 14, h = 100;
        ConstrainSize(&t, &w, &h);
        EXPECT_EQ((w - 14 - 5) % 10, 0) << client;
        EXPECT_LE(w - 14, client) << client;
    }
}

TEST(ConstrainSize, AspectRatioIsKept)
{
    ManagedWindow t = Window(1, 1, 32767, 32767, 0, 0, 1, 1);
    t.size_hints.flags = PAspect;
    t.size_hints.min_aspect = {1, 1};  // at least square...
    t.size_hints.max_aspect = {1, 1};  // ...and at most square
    xmotion = ymotion = 0;
    int w = 14 + 200, h = 36 + 100;  // too wide: the height grows
    ConstrainSize(&t, &w, &h);
    EXPECT_EQ(w - 14, h - 36);
    w = 14 + 100, h = 36 + 300;  // too narrow: the width grows
    ConstrainSize(&t, &w, &h);
    EXPECT_EQ(w - 14, h - 36);
}

TEST(ConstrainSize, ZeroAspectAndZeroIncrementsNeverDivide)
{
    ManagedWindow t = Window(1, 1, 32767, 32767, 0, 0, 0, 0);
    t.size_hints.flags = PAspect;
    t.size_hints.min_aspect = {0, 0};
    t.size_hints.max_aspect = {3, 0};
    int w = 14 + 123, h = 36 + 45;
    ConstrainSize(&t, &w, &h);
    EXPECT_EQ(w, 14 + 123);
    EXPECT_EQ(h, 36 + 45);
}

}  // namespace
