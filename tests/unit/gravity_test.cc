// Window gravity between a client's own idea of its place and its frame.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include "decor/geometry.h"

namespace {

// Handles 5, title 23, and a one-pixel frame line, so that every term of
// the frame's outer size shows in the results.
constexpr Decor Framed() { return {5, 23, 1}; }

struct Outer {
    int x, y, w, h;  // what the screen shows
};

// The unframed client at (x, y) with client size w x h and border bw; its
// frame, placed by its gravity.
struct Placed {
    Outer client, frame;
    int area_x, area_y;  // the client area inside the frame
};

Placed Place(const Decor& t, int gravity, int x, int y, int w, int h, int bw)
{
    const Point r = ClientReference(gravity, {x, y, w, h}, bw);
    const int fw = w + 2 * t.handle, fh = h + t.title + 2 * t.handle;
    const Point f = FrameAtReference(t, gravity, r, fw, fh);
    const int fb = t.border;
    return {{x, y, w + 2 * bw, h + 2 * bw},
            {f.x, f.y, fw + 2 * fb, fh + 2 * fb},
            f.x + fb + t.handle,
            f.y + fb + t.handle + t.title};
}

TEST(Gravity, TheFramePutsTheNamedPointWhereTheClientHadIt)
{
    const Decor t = Framed();
    const int bw = 3, w = 201, h = 99;  // odd, so that a centre needs rounding
    struct Case {
        int gravity;
        // Which edge of each axis must agree: -1 start, 0 middle, 1 end.
        int ax, ay;
    };
    const Case cases[] = {
        {NorthWestGravity, -1, -1},
        {NorthGravity, 0, -1},
        {NorthEastGravity, 1, -1},
        {WestGravity, -1, 0},
        {CenterGravity, 0, 0},
        {EastGravity, 1, 0},
        {SouthWestGravity, -1, 1},
        {SouthGravity, 0, 1},
        {SouthEastGravity, 1, 1},
        // No gravity, or none that X knows: the ICCCM default.
        {ForgetGravity, -1, -1},
        {42, -1, -1},
        {-1, -1, -1},
    };
    auto point = [](int start, int size, int anchor) {
        return anchor < 0 ? 2 * start : anchor == 0 ? 2 * start + size : 2 * (start + size);
    };
    for (const Case& c : cases) {
        const Placed p = Place(t, c.gravity, 300, 200, w, h, bw);
        // Doubled, a centre is whole; rounding may leave it one half off.
        EXPECT_NEAR(point(p.frame.x, p.frame.w, c.ax), point(p.client.x, p.client.w, c.ax), 1)
            << c.gravity;
        EXPECT_NEAR(point(p.frame.y, p.frame.h, c.ay), point(p.client.y, p.client.h, c.ay), 1)
            << c.gravity;
    }
}

TEST(Gravity, StaticKeepsTheClientAreaInPlace)
{
    const Decor t = Framed();
    const Placed p = Place(t, StaticGravity, 300, 200, 201, 99, 3);
    EXPECT_EQ(p.area_x, 303);
    EXPECT_EQ(p.area_y, 203);
}

TEST(Gravity, SizeChangesKeepTheFramesReferencePoint)
{
    const Decor t = Framed();
    const int sizes[][2] = {{200, 100}, {201, 101}, {57, 3}, {400, 333}, {1, 1}, {200, 100}};
    for (int gravity = ForgetGravity; gravity <= StaticGravity; ++gravity) {
        int fx = 400, fy = 300, fw = 210, fh = 133;  // the first size
        const Point r0 = FrameReference(t, gravity, {fx, fy, fw, fh});
        for (const auto& s : sizes) {
            const Point r = FrameReference(t, gravity, {fx, fy, fw, fh});
            fw = s[0] + 2 * t.handle;
            fh = s[1] + t.title + 2 * t.handle;
            const Point f = FrameAtReference(t, gravity, r, fw, fh);
            fx = f.x;
            fy = f.y;
        }
        // Back at the first size, the frame is back where it started.
        EXPECT_EQ(fx, 400) << gravity;
        EXPECT_EQ(fy, 300) << gravity;
        const Point r1 = FrameReference(t, gravity, {fx, fy, fw, fh});
        EXPECT_EQ(r1.x, r0.x) << gravity;
        EXPECT_EQ(r1.y, r0.y) << gravity;
    }
}

TEST(Gravity, TheClientBelievesItIsWhereItAsked)
{
    for (int gravity = ForgetGravity; gravity <= StaticGravity; ++gravity) {
        const Point r = ClientReference(gravity, {-17, 250, 123, 45}, 2);
        const Point c = ClientAtReference(gravity, r, 123, 45, 2);
        EXPECT_EQ(c.x, -17) << gravity;
        EXPECT_EQ(c.y, 250) << gravity;
    }
}

}  // namespace
