// The scale factor of high-resolution screens from their resolution.
#include <gtest/gtest.h>

#include "decor/font.h"

namespace {

TEST(ScaleForDpi, RoundsToTheNearestWholeFactorFromOneToSixteen)
{
    // Dpi over 96, rounded with halves up, then held to 1 to 16: 143 / 96 is 1.49, giving 1; 144 /
    // 96 is 1.5, giving 2.
    const struct {
        double dpi;
        int scale;
    } cases[] = {
        {0, 1},   {-50, 1}, {72, 1},  {96, 1},  {100, 1},   {143, 1},    {144, 2},    {192, 2},
        {239, 2}, {240, 3}, {288, 3}, {384, 4}, {1535, 16}, {19507, 16}, {1e300, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleForDpi(c.dpi), c.scale) << "dpi " << c.dpi;
}

}  // namespace
