// Frame sizes constrained by the client's size hints.
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "core/add_window.h"
#include "core/ortz.h"
#include "ops/resize.h"

namespace {

// Builds a record for ConstrainSize alone, without NormalizeSizeHints, so a test can pass hints
// that capture would not leave, such as zero increments. A handle of 7 on both sides and a title
// of 22 make the frame 14 wider and 36 higher than the client; the 14 and 36 in the tests below
// come from here. The hint flags are not set, so a test about aspect adds PAspect itself.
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
    // Worked width: 109 is 5 + 104, and 104 holds ten whole increments of 10, so the client gets 5
    // + 100 = 105. Height has base 0, so 43 becomes 40. Both limits lie on the increment grid (25
    // = 5 + 2 * 10, 205 = 5 + 20 * 10), so a clamped size needs no further rounding.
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
    // Starts at the base width, so rounding down never has to go below it. A client of 27, for
    // example, must come back as 25: a whole number of increments above 5, and no wider than
    // asked.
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
    // These are globals that outlive a test, and the extremes test below varies them. Zeroing them
    // keeps the result independent of which test ran before.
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
    // With an increment or an aspect term of zero as a divisor, an integer division would be
    // undefined and usually kills the whole test program. Such hints must count as no constraint,
    // so 123x45 comes back unchanged.
    ManagedWindow t = Window(1, 1, 32767, 32767, 0, 0, 0, 0);
    t.size_hints.flags = PAspect;
    t.size_hints.min_aspect = {0, 0};
    t.size_hints.max_aspect = {3, 0};
    int w = 14 + 123, h = 36 + 45;
    ConstrainSize(&t, &w, &h);
    EXPECT_EQ(w, 14 + 123);
    EXPECT_EQ(h, 36 + 45);
}

// Hints as a client wrote them, normalised as capture does.
ManagedWindow Hinted(long flags, XSizeHints raw)
{
    ManagedWindow t;
    t.handle_width = 7;
    t.title_height = 22;
    // The flags have to be in place before normalising, since they tell which fields the client
    // really gave. raw is a copy, so the caller's hints stay as written.
    raw.flags = flags;
    NormalizeSizeHints(raw);
    t.size_hints = raw;
    return t;
}

TEST(NormalizeSizeHints, ValuesNoWindowCanHaveCountAsAbsent)
{
    struct Case {
        const char* what;
        long flags;
        XSizeHints raw;
        int min_w, min_h, max_w, max_h, base_w, base_h, inc_w, inc_h;
        bool aspect;
    };
    XSizeHints h{};
    // Starts from all-zero hints and lets the case fill in only what it is about, so that each row
    // of the table can be a single expression.
    auto with = [](auto fill) {
        XSizeHints r{};
        fill(r);
        return r;
    };
    const Case cases[] = {
        {"nothing given", 0, h, 1, 1, 32767, 32767, 0, 0, 1, 1, false},
        {"negative minimum, base taken instead", PMinSize | PBaseSize, with([](XSizeHints& r) {
             // Only the width is bad, so only the width falls back to the base, 12. The valid
             // minimum height of 40 stays although the base height is 5.
             r.min_width = -INT_MAX;
             r.min_height = 40;
             r.base_width = 12;
             r.base_height = 5;
         }),
         12, 40, 32767, 32767, 12, 5, 1, 1, false},
        {"negative base, minimum taken instead", PMinSize | PBaseSize, with([](XSizeHints& r) {
             // The fallback also works the other way: a base that is dropped is replaced by the
             // minimum, here 30x40.
             r.min_width = 30;
             r.min_height = 40;
             r.base_width = -INT_MAX;
             r.base_height = INT_MIN;
         }),
         30, 40, 32767, 32767, 30, 40, 1, 1, false},
        {"minimum = maximum = 2^31-1", PMinSize | PMaxSize, with([](XSizeHints& r) {
             // Both limits are dropped, so the base has no usable minimum to copy and becomes 0,
             // not 1.
             r.min_width = r.min_height = INT_MAX;
             r.max_width = r.max_height = INT_MAX;
         }),
         1, 1, 32767, 32767, 0, 0, 1, 1, false},
        {"base = increment = 2^31-1", PBaseSize | PResizeInc, with([](XSizeHints& r) {
             r.base_width = r.base_height = INT_MAX;
             r.width_inc = r.height_inc = INT_MAX;
         }),
         1, 1, 32767, 32767, 0, 0, 1, 1, false},
        {"one dimension absurd, the other kept", PMinSize | PMaxSize | PResizeInc,
         with([](XSizeHints& r) {
             // Each dimension is judged by itself. The width keeps its minimum of 50, which also
             // becomes the base, but loses the maximum of 0 and the increment of -3. The height
             // loses 99999, so its base is 0, and keeps 300 and 6.
             r.min_width = 50;
             r.min_height = 99999;
             r.max_width = 0;
             r.max_height = 300;
             r.width_inc = -3;
             r.height_inc = 6;
         }),
         50, 1, 32767, 300, 50, 0, 1, 6, false},
        {"largest plausible values kept", PMinSize | PMaxSize | PBaseSize | PResizeInc,
         with([](XSizeHints& r) {
             r.min_width = r.min_height = 32767;
             r.max_width = r.max_height = 32767;
             r.base_width = r.base_height = 32767;
             r.width_inc = r.height_inc = 32767;
         }),
         32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, false},
        {"aspect terms of 2^31-1", PAspect, with([](XSizeHints& r) {
             r.min_aspect = {INT_MAX, 1};
             r.max_aspect = {INT_MAX, 1};
         }),
         1, 1, 32767, 32767, 0, 0, 1, 1, false},
        {"aspect with a negative term", PAspect, with([](XSizeHints& r) {
             // One bad term is enough: the valid minimum ratio does not save the hint, and PAspect
             // is cleared for both.
             r.min_aspect = {1, 2};
             r.max_aspect = {-2, 1};
         }),
         1, 1, 32767, 32767, 0, 0, 1, 1, false},
        {"plausible aspect kept", PAspect, with([](XSizeHints& r) {
             r.min_aspect = {1, 32767};
             r.max_aspect = {32767, 1};
         }),
         1, 1, 32767, 32767, 0, 0, 1, 1, true},
    };
    for (const Case& c : cases) {
        ManagedWindow t = Hinted(c.flags, c.raw);
        const XSizeHints& n = t.size_hints;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array{n.min_width, n.min_height, n.max_width, n.max_height}),
                  (std::array{c.min_w, c.min_h, c.max_w, c.max_h}))
            << c.what;
        EXPECT_EQ((std::array{n.base_width, n.base_height, n.width_inc, n.height_inc}),
                  (std::array{c.base_w, c.base_h, c.inc_w, c.inc_h}))
            << c.what;
        EXPECT_EQ((n.flags & PAspect) != 0, c.aspect) << c.what;
    }
}

TEST(ConstrainSize, ExtremesStayWithinWhatXCanHold)
{
    // Whatever comes in (hints as large as plausible, sizes of any int), the
    // frame is 1..32767 and the client at least 1.
    XSizeHints big{};
    big.min_width = big.min_height = big.max_width = big.max_height = 32767;
    big.base_width = big.base_height = big.width_inc = big.height_inc = 32767;
    big.min_aspect = {1, 32767};
    big.max_aspect = {32767, 1};
    XSizeHints ratio{};
    // Minimum and maximum are the same, so only this exact ratio satisfies the hint. Even a client
    // one pixel high would need a width of 32767, which no longer fits once 14 is added for the
    // handles. The frame limit has to win over the ratio.
    ratio.min_aspect = {32767, 1};  // very wide...
    ratio.max_aspect = {32767, 1};
    struct Hints {
        const char* what;
        long flags;
        XSizeHints raw;
    } hints[] = {
        {"none", 0, {}},
        {"all at 32767", PMinSize | PMaxSize | PBaseSize | PResizeInc | PAspect, big},
        {"a ratio of 32767 to 1", PAspect, ratio},
    };
    // The ends of the int range are here because taking 14 or 36 off INT_MIN, or rounding up near
    // INT_MAX, would overflow an int.
    const int sizes[] = {INT_MIN, -INT_MAX, -1, 0, 1, 200, 32767, 65535, INT_MAX - 1, INT_MAX};
    for (const Hints& k : hints)
        for (int motion : {-1, 0, 1}) {
            // A fresh record for each motion value, so nothing carries over from the previous
            // round.
            ManagedWindow t = Hinted(k.flags, k.raw);
            xmotion = ymotion = motion;
            for (int in_w : sizes)
                for (int in_h : sizes) {
                    int w = in_w, h = in_h;
                    ConstrainSize(&t, &w, &h);
                    EXPECT_TRUE(w >= 14 + 1 && w <= 32767) << k.what << " " << in_w << " -> " << w;
                    EXPECT_TRUE(h >= 36 + 1 && h <= 32767) << k.what << " " << in_h << " -> " << h;
                }
        }
    xmotion = ymotion = 0;
}

TEST(ConstrainSize, HugeDecorationsLeaveAOnePixelClient)
{
    ManagedWindow t = Hinted(0, {});
    // Two handles take 40000 on their own, more than the 32767 a frame may have, so the limit
    // decides the result whatever size was asked for.
    t.handle_width = 20000;
    int w = 100, h = 100;
    ConstrainSize(&t, &w, &h);
    EXPECT_EQ(w, 32767);
    EXPECT_EQ(h, 32767);
}

}  // namespace
