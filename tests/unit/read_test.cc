// The module configuration store: lines kept as given, removed by pattern.
#include <gtest/gtest.h>

#include "config/read.h"

namespace {

TEST(ModuleConfigStore, KeepsLinesAsGivenAndRemovesEveryMatch)
{
    modlistroot.clear();
    int origin = -1;
    AddToModList("*PagerBack grey\n");
    AddModConfig(nullptr, None, nullptr, 0, "*IconBoxGeometry 200x100\n", &origin);
    AddToModList("*PagerFore black");
    AddToModList("*");
    AddToModList("*Pager");
    ASSERT_EQ(modlistroot.size(), 5u);
    EXPECT_EQ(modlistroot[0], "*PagerBack grey\n");
    EXPECT_EQ(modlistroot[1], "*IconBoxGeometry 200x100\n");

    DestroyModConfig(nullptr, None, nullptr, 0, "Pager*\n", &origin);
    const std::vector<std::string> kept{"*IconBoxGeometry 200x100\n", "*"};
    EXPECT_EQ(modlistroot, kept);

    // Without a pattern nothing goes.
    DestroyModConfig(nullptr, None, nullptr, 0, "  \n", &origin);
    EXPECT_EQ(modlistroot, kept);

    // "*" matches the empty name of a lone star too.
    DestroyModConfig(nullptr, None, nullptr, 0, "*", &origin);
    EXPECT_TRUE(modlistroot.empty());
}

}  // namespace
