// Frame and client geometry: the decorations' extents, the conversions
// between a frame's rectangle and its client area, and capture's gravity.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <iterator>

#include "decor/geometry.h"

namespace {

struct Decoration {
    const char* what;
    Decor d;
};

// Borders 0, 1 and 6, with and without a title; a frame line of 1 only
// where a window matched no style.
constexpr Decoration kDecorations[] = {
    {"nothing", {0, 0, 0}},
    {"frame line alone", {0, 0, 1}},
    {"border 1", {1, 0, 0}},
    {"border 6", {6, 0, 0}},
    {"handles 6 and a frame line", {6, 0, 1}},
    {"title alone", {0, 22, 0}},
    {"title and border 1", {1, 22, 0}},
    {"title, handles 6 and a frame line", {6, 23, 1}},
};

TEST(Geometry, TheDecorationsSurroundTheClientArea)
{
    // The client area of a frame at (100, 50), 300 x 200, by hand: inside
    // the X border, the handles, and the title above.
    struct Want {
        Extents sides;
        Rect client;
    };
    const Want want[] = {
        {{0, 0, 0, 0}, {100, 50, 300, 200}},  {{1, 1, 1, 1}, {101, 51, 300, 200}},
        {{1, 1, 1, 1}, {101, 51, 298, 198}},  {{6, 6, 6, 6}, {106, 56, 288, 188}},
        {{7, 7, 7, 7}, {107, 57, 288, 188}},  {{0, 0, 22, 0}, {100, 72, 300, 178}},
        {{1, 1, 23, 1}, {101, 73, 298, 176}}, {{7, 7, 30, 7}, {107, 80, 288, 165}},
    };
    static_assert(std::size(want) == std::size(kDecorations));
    const Rect frame{100, 50, 300, 200};
    for (size_t i = 0; i < std::size(want); ++i) {
        const Decor& d = kDecorations[i].d;
        const Extents e = d.Sides();
        const Want& w = want[i];
        SCOPED_TRACE(kDecorations[i].what);
        EXPECT_EQ(e.left, w.sides.left);
        EXPECT_EQ(e.right, w.sides.right);
        EXPECT_EQ(e.top, w.sides.top);
        EXPECT_EQ(e.bottom, w.sides.bottom);
        const Rect c = d.ClientIn(frame);
        EXPECT_EQ(c.x, w.client.x);
        EXPECT_EQ(c.y, w.client.y);
        EXPECT_EQ(c.width, w.client.width);
        EXPECT_EQ(c.height, w.client.height);
        // The sides and the client area fill the frame's outer rectangle.
        EXPECT_EQ(e.left + c.width + e.right, d.OuterWidth(frame.width));
        EXPECT_EQ(e.top + c.height + e.bottom, d.OuterHeight(frame.height));
        // In the frame window's own coordinates the X border is not counted.
        EXPECT_EQ(d.ClientOffset().x, e.left - d.border);
        EXPECT_EQ(d.ClientOffset().y, e.top - d.border);
    }
}

TEST(Geometry, ClientToFrameToClientIsTheSame)
{
    const Rect clients[] = {{0, 0, 1, 1}, {-40, 17, 640, 480}, {3000, -2000, 32000, 7}};
    for (const Decoration& dec : kDecorations) {
        for (const Rect& c : clients) {
            SCOPED_TRACE(dec.what);
            const Rect f = dec.d.FrameAround(c);
            EXPECT_EQ(f.width, dec.d.FrameWidth(c.width));
            EXPECT_EQ(f.height, dec.d.FrameHeight(c.height));
            const Rect back = dec.d.ClientIn(f);
            EXPECT_EQ(back.x, c.x);
            EXPECT_EQ(back.y, c.y);
            EXPECT_EQ(back.width, c.width);
            EXPECT_EQ(back.height, c.height);
            // And a placed position goes to the frame and back.
            for (int bw : {0, 1, 5})
                EXPECT_EQ(dec.d.PlacedFromFrame(dec.d.FrameFromPlaced(c.x, bw), bw), c.x);
        }
    }
}

TEST(Geometry, CaptureGravityTable)
{
    struct Case {
        int gravity;
        Point signs;
    };
    const Case cases[] = {
        {ForgetGravity, {0, 0}},
        {NorthWestGravity, {-1, -1}},
        {NorthGravity, {0, -1}},
        {NorthEastGravity, {1, -1}},
        {WestGravity, {-1, 0}},
        {CenterGravity, {0, 0}},
        {EastGravity, {1, 0}},
        {SouthWestGravity, {-1, 1}},
        {SouthGravity, {0, 1}},
        {SouthEastGravity, {1, 1}},
        {StaticGravity, {0, 0}},
        // Beyond what X knows: no anchoring at all.
        {11, {0, 0}},
        {-1, {0, 0}},
        {255, {0, 0}},
    };
    for (const Case& c : cases) {
        const Point g = CaptureGravity(c.gravity);
        EXPECT_EQ(g.x, c.signs.x) << c.gravity;
        EXPECT_EQ(g.y, c.signs.y) << c.gravity;
    }
}

// Where capture puts the frame of a client that keeps its requested
// position (300, 200), 200 x 100 with border 2: the anchored edges of the
// frame's outer rectangle meet the client's outer rectangle, and an axis
// anchored neither way has the frame's inside at the client's inside.
TEST(Geometry, CaptureKeepsTheAnchoredEdges)
{
    const int x = 300, y = 200, w = 200, h = 100, bw = 2;
    const int outer_right = x + w + 2 * bw, outer_bottom = y + h + 2 * bw;
    for (const Decoration& dec : kDecorations) {
        const Decor& d = dec.d;
        for (int gravity = ForgetGravity; gravity <= StaticGravity + 1; ++gravity) {
            SCOPED_TRACE(dec.what);
            const Point placed = CaptureKeep(d, gravity, x, y, bw);
            const int fx = d.FrameFromPlaced(placed.x, bw), fy = d.FrameFromPlaced(placed.y, bw);
            const int fw = d.OuterWidth(d.FrameWidth(w)), fh = d.OuterHeight(d.FrameHeight(h));
            const Point g = CaptureGravity(gravity);
            if (g.x < 0)
                EXPECT_EQ(fx, x) << gravity;
            else if (g.x > 0)
                EXPECT_EQ(fx + fw, outer_right) << gravity;
            else
                EXPECT_EQ(fx + d.border, x + bw) << gravity;
            if (g.y < 0)
                EXPECT_EQ(fy, y) << gravity;
            else if (g.y > 0)
                EXPECT_EQ(fy + fh, outer_bottom) << gravity;
            else
                EXPECT_EQ(fy + d.border, y + bw) << gravity;
        }
    }
}

// The two rules part where capture's table has 0: ICCCM centres the frame,
// or keeps the client area in place for Static, or takes Forget as
// NorthWest; capture only lines up the insides.
TEST(Geometry, CaptureAndIcccmPartWhereTheTablesDiffer)
{
    const Decor d{6, 23, 1};
    const int x = 300, y = 200, w = 200, h = 100, bw = 2;
    for (int gravity = ForgetGravity; gravity <= StaticGravity; ++gravity) {
        const Point placed = CaptureKeep(d, gravity, x, y, bw);
        const Point capture{d.FrameFromPlaced(placed.x, bw), d.FrameFromPlaced(placed.y, bw)};
        const Point r = ClientReference(gravity, {x, y, w, h}, bw);
        const Point icccm = FrameAtReference(d, gravity, r, d.FrameWidth(w), d.FrameHeight(h));
        const Point g = CaptureGravity(gravity);
        const Anchor a = IcccmAnchor(gravity);
        EXPECT_EQ(capture.x == icccm.x, g.x != 0 && g.x == a.x && !a.client_area) << gravity;
        EXPECT_EQ(capture.y == icccm.y, g.y != 0 && g.y == a.y && !a.client_area) << gravity;
    }
}

}  // namespace
