// The _NET_WM_ICON reader against hostile lengths and sizes, the choice of
// an image for a wanted size, and the fitting of a large one into it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "decor/net_icon.h"

namespace {

// A property value: images of (width, height, fill pixel), then `extra`.
std::vector<long> Property(std::initializer_list<std::array<long, 3>> images,
                           std::initializer_list<long> extra = {})
{
    std::vector<long> v;
    // Width and height go in as given, but pixels follow only for sides from 1 to 1024. {0, 5, 0}
    // therefore adds just two items, and the next image starts right behind them, while {513, 1,
    // 0} adds 513 pixels that the reader has to step over.
    for (const auto& [w, h, fill] : images) {
        v.push_back(w);
        v.push_back(h);
        if (w > 0 && h > 0 && w <= 1024 && h <= 1024)
            v.insert(v.end(), static_cast<size_t>(w * h), fill);
    }
    // Raw items at the end build what the image list cannot: a header whose pixels are cut short
    // or absent.
    v.insert(v.end(), extra);
    return v;
}

// The items of a property and the sizes of the images that must be taken from it, in order.
struct ParseCase {
    const char* what;
    std::vector<long> items;
    std::vector<std::pair<int, int>> sizes;  // of the images taken
};

TEST(ParseNetWmIcon, TakesWholeImagesOnly)
{
    // The largest 32-bit cardinal. Its square does not fit a signed 64-bit long, so a size check
    // that multiplies first could overflow; 0x10000 * 0x10001 likewise passes 32 bits.
    const long huge = 0xFFFFFFFFL;
    const ParseCase cases[] = {
        {"empty", {}, {}},
        {"one item", {16}, {}},
        {"one image", Property({{2, 3, 1}}), {{2, 3}}},
        {"two images", Property({{16, 16, 1}, {32, 32, 2}}), {{16, 16}, {32, 32}}},
        {"truncated pixels", {4, 4, 1, 2, 3}, {}},
        {"a good image, then a cut one", Property({{1, 1, 5}}, {2, 2, 7}), {{1, 1}}},
        {"a trailing width alone", Property({{1, 1, 5}}, {9}), {{1, 1}}},
        {"width * height past 2^32", Property({}, {0x10000, 0x10001, 1, 2}), {}},
        {"width * height past 2^64 in longs", Property({}, {huge, huge, 1}), {}},
        {"negative sizes are large cardinals", Property({}, {-1, 2, 1, 2}), {}},
        {"zero width is skipped, the next read", Property({{0, 5, 0}, {1, 1, 3}}), {{1, 1}}},
        {"over 512 is skipped, the next read", Property({{513, 1, 0}, {2, 1, 3}}), {{2, 1}}},
        {"512 is taken", Property({{512, 2, 0}}), {{512, 2}}},
    };
    for (const auto& c : cases) {
        const auto images = ParseNetWmIcon(c.items.data(), c.items.size());
        std::vector<std::pair<int, int>> sizes;
        for (const auto& image : images) {
            sizes.emplace_back(image.width, image.height);
            // The images point into the property instead of owning pixels, so the property must
            // outlive them. Both ends are checked: no image may start before the items or reach
            // past their end.
            ASSERT_GE(image.pixels, c.items.data()) << c.what;
            ASSERT_LE(image.pixels + image.width * image.height, c.items.data() + c.items.size())
                << c.what;
        }
        EXPECT_EQ(sizes, c.sizes) << c.what;
    }
}

TEST(ParseNetWmIcon, PixelsAreTheImagesOwn)
{
    // The items are 1, 2, 7, 7, 2, 1, 9, 9, so the first image's pixels start at index 2 and the
    // second's at index 6. The different fills show a wrong start.
    const std::vector<long> v = Property({{1, 2, 7}, {2, 1, 9}});
    const auto images = ParseNetWmIcon(v.data(), v.size());
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].pixels[0], 7);
    EXPECT_EQ(images[0].pixels[1], 7);
    EXPECT_EQ(images[1].pixels[0], 9);
    EXPECT_EQ(images[1].pixels[1], 9);
}

TEST(ChooseNetIcon, NearestLargerSideThenTheLarger)
{
    struct Case {
        std::vector<std::pair<int, int>> sizes;
        int wanted;
        int chosen;  // index, -1 for none
    };
    // What counts is the distance from the larger side to the wanted size. For 48, the sides 16,
    // 32 and 128 are 32, 16 and 80 away, so index 1 wins. On a tie the larger image wins, and
    // among equal sides the first.
    const Case cases[] = {
        {{}, 48, -1},
        {{{16, 16}}, 48, 0},
        {{{16, 16}, {32, 32}, {48, 48}, {128, 128}}, 48, 2},
        {{{16, 16}, {32, 32}, {128, 128}}, 48, 1},
        {{{16, 16}, {32, 32}, {64, 64}}, 48, 2},  // 16 off either way: the larger
        {{{64, 64}, {32, 32}}, 48, 0},            // the same, in the other order
        {{{16, 16}, {22, 22}, {256, 256}}, 16, 0},
        {{{10, 48}, {48, 10}, {40, 40}}, 48, 0},  // the larger side counts; first of equals
        {{{500, 500}, {300, 300}}, 16, 1},
    };
    for (const auto& c : cases) {
        std::vector<NetIconImage> images;
        // The pixels are null, so the choice has to be made from the sizes alone.
        for (auto [w, h] : c.sizes)
            images.push_back({w, h, nullptr});
        const NetIconImage* got = ChooseNetIcon(images, c.wanted);
        // The result points into images, so subtracting the start gives its index; null becomes
        // -1.
        EXPECT_EQ(got ? static_cast<int>(got - images.data()) : -1, c.chosen)
            << c.sizes.size() << " images, wanted " << c.wanted;
    }
}

TEST(FitNetIcon, SmallImagesStayLargeOnesShrinkKeepingAspect)
{
    struct Case {
        int w, h, wanted, fit_w, fit_h;
    };
    // The larger side is brought down to the wanted size and the other follows: 96x48 becomes
    // 48x24. A side never falls below one pixel, so 512x1 becomes 16x1, not 16x0. Images that
    // already fit are not enlarged.
    const Case cases[] = {
        {16, 16, 48, 16, 16}, {48, 48, 48, 48, 48}, {96, 96, 48, 48, 48}, {96, 48, 48, 48, 24},
        {48, 96, 48, 24, 48}, {512, 1, 16, 16, 1},  {1, 512, 16, 1, 16},  {3, 2, 1, 1, 1},
    };
    for (const auto& c : cases) {
        std::vector<long> pixels(static_cast<size_t>(c.w * c.h), 0xFF112233L);
        // FitNetIcon returns the pixels and reports their size through w and h.
        int w = 0, h = 0;
        const auto out = FitNetIcon({c.w, c.h, pixels.data()}, c.wanted, w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.fit_w, c.fit_h)) << c.w << "x" << c.h;
        ASSERT_EQ(out.size(), static_cast<size_t>(w * h));
        for (uint32_t p : out)
            ASSERT_EQ(p, 0xFF112233u) << c.w << "x" << c.h;  // a flat colour stays itself
    }
}

TEST(FitNetIcon, ShrinkingWeighsColoursByAlpha)
{
    // Two by one into one pixel: an opaque red beside a transparent green
    // gives half-transparent pure red, not a muddy mix.
    const std::vector<long> pixels = {0xFFFF0000L, 0x0000FF00L};
    int w = 0, h = 0;
    const auto out = FitNetIcon({2, 1, pixels.data()}, 1, w, h);
    ASSERT_EQ(out.size(), 1u);
    // Alpha averages 255 and 0 to 127.5, rounded up to 0x80. The green has weight 0, so red stays
    // at FF; a plain average would have halved it and let green in.
    EXPECT_EQ(out[0], 0x80FF0000u);
    // Fully transparent stays transparent black.
    const std::vector<long> clear = {0, 0, 0, 0};
    // Here the alpha weights add up to 0, so there is nothing to divide the colour sums by.
    const auto none = FitNetIcon({2, 2, clear.data()}, 1, w, h);
    EXPECT_EQ(none.at(0), 0u);
}

}  // namespace
