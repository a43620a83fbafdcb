// The first free spot for smart placement: hand cases, and the fast search
// against the plain scan on many random layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "free_spot_scan.h"
#include "ops/free_spot.h"

namespace {

struct HandCase {
    const char* what;
    std::vector<SpotRect> frames;
    int w, h;     // the new frame, on a 100x80 screen
    Spot expect;  // one pixel right of and below the free spot
};

TEST(FirstFreeSpot, HandCases)
{
    const HandCase cases[] = {
        {"empty screen", {}, 10, 10, {1, 1}},
        {"empty screen, zero size", {}, 0, 0, {1, 1}},
        {"one pixel narrower than the screen", {}, 99, 10, {1, 1}},
        {"as wide as the screen", {}, 100, 10, {-1, -1}},
        {"as high as the screen", {}, 10, 80, {-1, -1}},
        {"wider than the screen", {}, 500, 10, {-1, -1}},
        {"right of a frame, not touching it", {{0, 0, 20, 10}}, 10, 10, {22, 1}},
        {"left edge touching a frame counts", {{20, 0, 10, 10}}, 20, 10, {32, 1}},
        {"one pixel short of touching is free", {{21, 0, 10, 10}}, 20, 10, {1, 1}},
        {"below a full-width frame, not touching it", {{0, 0, 100, 10}}, 10, 10, {1, 12}},
        {"the last column that fits", {{0, 0, 88, 80}}, 10, 10, {90, 1}},
        {"the last column taken", {{0, 0, 89, 80}}, 10, 10, {-1, -1}},
        {"the last row that fits", {{0, 0, 100, 68}}, 10, 10, {1, 70}},
        {"the last row taken", {{0, 0, 100, 69}}, 10, 10, {-1, -1}},
        {"a gap wide enough", {{0, 0, 20, 10}, {35, 0, 20, 10}}, 10, 10, {22, 1}},
        {"a gap too narrow", {{0, 0, 20, 10}, {35, 0, 20, 10}}, 15, 10, {57, 1}},
        {"the longer of two frames in the same place decides",
         {{0, 0, 10, 10}, {0, 0, 50, 10}},
         10,
         10,
         {52, 1}},
        {"same, listed the other way", {{0, 0, 50, 10}, {0, 0, 10, 10}}, 10, 10, {52, 1}},
        {"a frame on the page to the left touching column 0", {{-30, 0, 30, 10}}, 10, 10, {2, 1}},
        {"frames on other pages",
         {{-200, 0, 150, 50}, {150, 0, 50, 50}, {0, 100, 50, 50}, {0, -90, 100, 70}},
         10,
         10,
         {1, 1}},
        {"a frame larger than the screen", {{-50, -50, 300, 300}}, 10, 10, {-1, -1}},
        {"a full screen", {{0, 0, 100, 80}}, 1, 1, {-1, -1}},
        {"free again below a frame that ends",
         {{0, 0, 100, 30}, {0, 0, 60, 50}},
         30,
         10,
         {62, 32}},
        {"a zero-sized frame still blocks", {{5, 5, 0, 0}}, 10, 10, {7, 1}},
    };
    for (const auto& c : cases) {
        const Spot fast = FirstFreeSpot(c.frames, c.w, c.h, 100, 80);
        const Spot scan = ScanFreeSpot(c.frames, c.w, c.h, 100, 80);
        EXPECT_EQ(fast.x, c.expect.x) << c.what;
        EXPECT_EQ(fast.y, c.expect.y) << c.what;
        EXPECT_EQ(scan.x, c.expect.x) << c.what << " (plain scan)";
        EXPECT_EQ(scan.y, c.expect.y) << c.what << " (plain scan)";
    }
}

// Random layouts on small screens (so the plain scan stays quick), with
// coordinates on a coarse lattice give or take a pixel so that frames often
// touch, overlap by one or leave one-pixel gaps; frames reach off the
// screen on every side, and the new frame is sometimes larger than it.
TEST(FirstFreeSpot, AgreesWithThePlainScan)
{
    std::mt19937 rng(20261224);
    auto uniform = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    auto lattice = [&](int lo, int hi) { return 5 * uniform(lo / 5, hi / 5) + uniform(-1, 1); };
    int found = 0, none = 0;
    for (int layout = 0; layout < 4000; ++layout) {
        const int sw = uniform(10, 160), sh = uniform(10, 120);
        std::vector<SpotRect> frames(uniform(0, 40));
        for (SpotRect& f : frames)
            f = {lattice(-sw / 2, sw + sw / 4), lattice(-sh / 2, sh + sh / 4), lattice(0, sw / 2),
                 lattice(0, sh / 2)};
        const int w = uniform(0, 4) == 0 ? uniform(sw - 2, sw + 2) : lattice(0, sw / 2);
        const int h = uniform(0, 4) == 0 ? uniform(sh - 2, sh + 2) : lattice(0, sh / 2);

        const Spot scan = ScanFreeSpot(frames, w, h, sw, sh);
        const Spot fast = FirstFreeSpot(frames, w, h, sw, sh);
        ASSERT_EQ(fast.x, scan.x) << "layout " << layout;
        ASSERT_EQ(fast.y, scan.y) << "layout " << layout;
        // The scan's jumps depend on the list order, its result must not.
        std::shuffle(frames.begin(), frames.end(), rng);
        const Spot shuffled = ScanFreeSpot(frames, w, h, sw, sh);
        ASSERT_EQ(shuffled.x, scan.x) << "layout " << layout << " shuffled";
        ASSERT_EQ(shuffled.y, scan.y) << "layout " << layout << " shuffled";
        ++(scan.x < 0 ? none : found);
    }
    // Both outcomes are well represented, or the layouts test little.
    EXPECT_GT(found, 1000);
    EXPECT_GT(none, 500);
}

// Full-size screens tiled with frames in rows, the bottom row first in the
// list (the scan's slowest order), with the new frame fitting only into
// the one gap left, or nowhere.
TEST(FirstFreeSpot, TiledScreens)
{
    struct Tiling {
        int sw, sh, columns, rows, w, h;
    };
    const Tiling tilings[] = {
        {1024, 768, 8, 6, 100, 100},
        {1024, 768, 20, 10, 30, 30},
        {3840, 2160, 16, 12, 200, 150},
    };
    std::mt19937 rng(7);
    for (const auto& t : tilings) {
        const int cw = t.sw / t.columns, ch = t.sh / t.rows;
        for (int gap = -1; gap < t.columns * t.rows; gap += 1 + static_cast<int>(rng() % 7)) {
            std::vector<SpotRect> frames;
            for (int r = t.rows - 1; r >= 0; --r)
                for (int c = t.columns - 1; c >= 0; --c)
                    if (r * t.columns + c != gap)
                        frames.push_back({c * cw, r * ch, cw - 1, ch - 1});
            const Spot scan = ScanFreeSpot(frames, t.w, t.h, t.sw, t.sh);
            const Spot fast = FirstFreeSpot(frames, t.w, t.h, t.sw, t.sh);
            EXPECT_EQ(fast.x, scan.x) << t.sw << "x" << t.sh << " gap " << gap;
            EXPECT_EQ(fast.y, scan.y) << t.sw << "x" << t.sh << " gap " << gap;
        }
    }
}

}  // namespace
