// Decoration selection: which frame parts and functions a window gets from
// its style bits and its Motif and OPEN LOOK hints. Needs no X server.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/decorations.h"
#include "config/functions.h"
#include "config/style.h"
#include "core/ortz.h"

namespace {

// Motif hint words as the X library hands them back (freed with XFree).
void SetMwm(ManagedWindow& t, long flags, long functions, long decorations)
{
    // XFree releases memory with free, so the words must come from malloc, not new. The record
    // owns them after the reset, and a second call for the same record replaces the first words.
    auto* words = static_cast<MwmHintWords*>(malloc(sizeof(MwmHintWords)));
    *words = {flags, functions, decorations, 0};
    t.mwm_hints.reset(words);
}

class Decor : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scr.TitleHeight = 22;
        Scr.nr_left_buttons = 3;
        Scr.nr_right_buttons = 3;
        Scr.BoundaryWidth = 7;
        Scr.NoBoundaryWidth = 1;
        ShapesSupported = true;
        // With every OPEN LOOK decoration present, those hints take nothing away; the notice test
        // clears them.
        t.ol_hints = OL_DECOR_ALL;
    }
    void TearDown() override
    {
        ShapesSupported = false;
        Scr.nr_left_buttons = Scr.nr_right_buttons = 0;
    }
    void Select(uint32_t bits, int border = 0, int handle = 0)
    {
        // Leaves out the frame line, which would shift one pixel between the widths, so tests can
        // compare with the plain numbers from SetUp. The border and handle arguments count only
        // when bits holds STYLE_BORDER_WIDTH or STYLE_HANDLE_WIDTH.
        SelectDecor(&t, bits | STYLE_NO_FRAME_LINE, border, handle);
    }
    // Right buttons have even numbers and left ones odd: index i is button 2 * i + 2 here and 2 *
    // i + 1 in Left. SelectDecor marks a button the window keeps with something other than None,
    // before real windows exist.
    bool Right(int i) const { return t.right_buttons[i] != None; }
    bool Left(int i) const { return t.left_buttons[i] != None; }
    ManagedWindow t;
};

TEST_F(Decor, PlainWindowGetsTitleHandlesAndEveryButton)
{
    Select(0);
    EXPECT_TRUE(t.flags & HAS_TITLE);
    EXPECT_TRUE(t.flags & HAS_HANDLES);
    EXPECT_EQ(t.handle_width, 7);
    EXPECT_EQ(t.corner_size, 7 + 22);
    EXPECT_EQ(t.title_height, 22);
    EXPECT_EQ(t.frame_border, 0);
    EXPECT_EQ(t.left_button_count, 3);
    EXPECT_EQ(t.right_button_count, 3);
    // The five Motif function bits, resize 2, move 4, minimize 8, maximize 16 and close 32,
    // without the "all" bit 1.
    EXPECT_EQ(t.mwm_functions, 0x3e);
}

TEST_F(Decor, WithoutAnyStyleTheFrameLineComesOutOfTheHandles)
{
    // Calls SelectDecor directly because Select would suppress the frame line. The line's pixel is
    // taken from the handle, 7 - 1 = 6, and added to the title, 22 + 1 = 23.
    SelectDecor(&t, 0, 0, 0);
    EXPECT_EQ(t.frame_border, 1);
    EXPECT_EQ(t.handle_width, 6);
    EXPECT_EQ(t.title_height, 23);
}

TEST_F(Decor, MotifBorderOnlyGivesNoTitleNoHandlesNoButtons)
{
    SetMwm(t, MWM_HINTS_DECORATIONS, 0, MWM_DECOR_BORDER);
    Select(STYLE_MWM_DECOR | STYLE_BORDER_WIDTH, 3);
    EXPECT_FALSE(t.flags & (HAS_TITLE | HAS_HANDLES));
    // Without handles the width comes from the border argument, not from BoundaryWidth.
    EXPECT_EQ(t.handle_width, 3);
    EXPECT_EQ(t.title_height, 0);
    EXPECT_FALSE(Left(0));
    EXPECT_FALSE(Right(0) || Right(1) || Right(2));
}

TEST_F(Decor, MotifFunctionsWithoutMaximizeRemoveTheButtonAndTheCommand)
{
    // "All but maximize".
    SetMwm(t, MWM_HINTS_FUNCTIONS, MWM_FUNC_ALL | MWM_FUNC_MAXIMIZE, 0);
    Select(STYLE_MWM_FUNCTIONS);
    EXPECT_FALSE(Right(0));
    EXPECT_TRUE(Right(1) && Right(2));
    EXPECT_FALSE(check_allowed_function2(F_MAXIMIZE, &t));
    EXPECT_TRUE(check_allowed_function2(F_ICONIFY, &t));
    EXPECT_TRUE(check_allowed_function2(F_MOVE, &t));
}

TEST_F(Decor, HintOverrideAllowsWhatTheHintsForbid)
{
    // Without the "all" bit the list is literal: only moving is granted, so resizing passes only
    // because of the override.
    SetMwm(t, MWM_HINTS_FUNCTIONS, MWM_FUNC_MOVE, 0);
    Select(STYLE_MWM_FUNCTIONS | STYLE_HINT_OVERRIDE);
    EXPECT_TRUE(t.flags & IGNORES_FUNCTION_HINTS);
    EXPECT_TRUE(check_allowed_function2(F_RESIZE, &t));
}

TEST_F(Decor, DeleteNeedsTheProtocol)
{
    Select(0);
    EXPECT_FALSE(check_allowed_function2(F_DELETE, &t));
    // The flag is read when the command is checked, so no new selection is needed.
    t.flags |= HAS_DELETE_WINDOW;
    EXPECT_TRUE(check_allowed_function2(F_DELETE, &t));
}

TEST_F(Decor, TransientWithoutDecorateTransientIsNaked)
{
    t.flags |= IS_TRANSIENT;
    Select(0);
    EXPECT_FALSE(t.flags & (HAS_TITLE | HAS_HANDLES));
    EXPECT_EQ(t.handle_width, 1);  // the plain border stays
    // Assigns instead of adding, to drop what the first selection left in the flags.
    t.flags = IS_TRANSIENT;
    Select(STYLE_DECORATE_TRANSIENT);
    EXPECT_TRUE(t.flags & HAS_TITLE);
}

TEST_F(Decor, OpenLookNoticeLosesMinimizeResizeAndMaximize)
{
    t.ol_hints = 0;
    Select(STYLE_OL_DECOR);
    EXPECT_EQ(t.mwm_functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_RESIZE | MWM_FUNC_MAXIMIZE), 0);
    EXPECT_TRUE(t.flags & HAS_NO_ICON_TITLE);
    EXPECT_FALSE(t.flags & HAS_HANDLES);
    EXPECT_FALSE(Right(0) || Right(1));
    EXPECT_TRUE(Right(2));
}

// The right buttons 2, 4 and 6 show the maximize, minimize and close
// pictures; a function that is not allowed takes away the button that shows
// it, and no other.
TEST_F(Decor, EachMissingFunctionTakesAwayTheButtonShowingIt)
{
    struct Case {
        const char* what;
        long functions;  // Motif "all but" these
        bool transient;
        bool button2, button4, button6;
    };
    const Case cases[] = {
        {"everything allowed", 0, false, true, true, true},
        {"no maximize", MWM_FUNC_MAXIMIZE, false, false, true, true},
        {"no minimize", MWM_FUNC_MINIMIZE, false, true, false, true},
        {"no close", MWM_FUNC_CLOSE, false, true, true, false},
        {"a dialog keeps only close", 0, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is reused, so the flags start over for each case. Buttons must come back too:
        // button 2, gone in "no maximize", is expected again in "no minimize".
        t.flags = c.transient ? uint32_t{IS_TRANSIENT} : 0;
        SetMwm(t, MWM_HINTS_FUNCTIONS, MWM_FUNC_ALL | c.functions, 0);
        Select(STYLE_MWM_FUNCTIONS | STYLE_MWM_DECOR | STYLE_DECORATE_TRANSIENT);
        EXPECT_EQ(Right(0), c.button2);
        EXPECT_EQ(Right(1), c.button4);
        EXPECT_EQ(Right(2), c.button6);
        EXPECT_TRUE(Left(0));
        EXPECT_EQ(t.right_button_count, c.button2 + c.button4 + c.button6);
    }
}

TEST_F(Decor, ShapedClientNeverGetsHandles)
{
    t.is_shaped = 1;
    Select(0);
    EXPECT_FALSE(t.flags & HAS_HANDLES);
    EXPECT_TRUE(t.flags & HAS_TITLE);
}

TEST_F(Decor, NoButtonHidesOneButtonAndCountsOnlyTheSlotsInUse)
{
    // Button n is bit n - 1. Both hidden buttons are the middle ones of their side, so a count of
    // 2 shows that kept buttons are counted, not the position of the last one.
    t.no_button_mask = 1 << (4 - 1) | 1 << (3 - 1);  // buttons 4 and 3
    Select(0);
    EXPECT_FALSE(Right(1));
    EXPECT_FALSE(Left(1));
    EXPECT_TRUE(Left(0) && Left(2));
    EXPECT_EQ(t.left_button_count, 2);
    EXPECT_EQ(t.right_button_count, 2);
}

TEST_F(Decor, NoTitleNoHandlesAndWidths)
{
    Select(STYLE_NO_TITLE | STYLE_HANDLE_WIDTH, 0, 3);
    EXPECT_FALSE(t.flags & HAS_TITLE);
    EXPECT_EQ(t.handle_width, 3);
    // The corner still adds the screen's title height of 22, although this window has no title.
    EXPECT_EQ(t.corner_size, 3 + 22);
    Select(STYLE_NO_HANDLES | STYLE_BORDER_WIDTH, 0);
    EXPECT_FALSE(t.flags & HAS_HANDLES);
    // An explicit border of 0 is honoured and not replaced by the default of 1.
    EXPECT_EQ(t.handle_width, 0);
}

}  // namespace
