// Complex functions whose lines all run at once, without an X server: the
// lines leave menus behind, so what ran and with which arguments shows in
// the menu records.
#include "menu_fixture.h"

namespace {

class Functions : public MenuCommandTest {
protected:
    static Menu* Named(const char* name)
    {
        return FindPopup((std::string("\"") + name + "\"").c_str());
    }
};

TEST_F(Functions, ArgumentsByFunctionAndByName)
{
    Run("AddToFunc Build I AddToMenu made-$0-$1 Title");
    Run("+ i AddToMenu \"$2\" Title");
    Run("Function Build one");
    Run("build two b \"c d\"");
    ASSERT_NE(Named("made-one-$1"), nullptr);  // $1 not given: stays
    ASSERT_NE(Named("made-two-b"), nullptr);
    ASSERT_NE(Named("c d"), nullptr);
    EXPECT_EQ(Named("made-one-$1")->kind, F_POPUP);
}

TEST_F(Functions, NestedCallsAndTheDepthLimit)
{
    Run("AddToFunc Inner I AddToMenu inner-$0 Title");
    Run("AddToFunc Outer I Inner $0-x");
    Run("Outer y");
    EXPECT_NE(Named("inner-y-x"), nullptr);

    Run("AddToFunc Loop I AddToMenu calls \"\" Nop");
    Run("+ I Loop");
    Run("Loop");
    ASSERT_NE(Named("calls"), nullptr);
    EXPECT_EQ(Named("calls")->item_count, 32);
}

TEST_F(Functions, AFunctionMayDestroyItselfWhileItRuns)
{
    Run("AddToFunc Self I DestroyFunc Self");
    Run("+ I AddToMenu after Title");
    Run("Self");
    EXPECT_EQ(Named("Self"), nullptr);
    EXPECT_NE(Named("after"), nullptr);
}

TEST_F(Functions, AMenuRunsByTheFirstLettersOfItsLabels)
{
    Run("AddToMenu Looks Immediately AddToMenu ran-$0 Title");
    Run("+ i AddToMenu also-$0 Title");
    Run("Function Looks one");
    Run("looks two");
    EXPECT_NE(Named("ran-one"), nullptr);
    EXPECT_NE(Named("also-one"), nullptr);
    EXPECT_NE(Named("ran-two"), nullptr);
    EXPECT_EQ(Named("Looks")->kind, F_POPUP);
}

}  // namespace
