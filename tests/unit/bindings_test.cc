// The Mouse parser, context and modifier letters and the button lookup:
// everything about bindings that needs no X server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/bindings.h"
#include "core/ortz.h"

namespace {

// Feeds text lines to the Mouse parser and checks the resulting binding list, the slot counts, the
// grab mask and the exact stderr text, then asks the button lookup which binding fires. The
// bindings and counters live in the global Scr, so the fixture resets them before a test and
// destroys the bindings after it. A test usually adds lines through Mouse(), then reads the list
// through All() or queries FindButtonBinding.
class Bindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        DestroyAllBindings();
        Scr.nr_left_buttons = Scr.nr_right_buttons = 0;
        Scr.buttons2grab = 7;
    }
    void TearDown() override { DestroyAllBindings(); }

    // Runs a Mouse line and returns what it wrote to stderr.
    static std::string Mouse(const char* rest)
    {
        testing::internal::CaptureStderr();
        ParseMouseEntry(nullptr, None, nullptr, C_ROOT, rest, nullptr);
        return testing::internal::GetCapturedStderr();
    }

    // Collects the list from its head, so index 0 is the newest binding. The pointers are borrowed
    // from Scr: a removal or DestroyAllBindings can leave them dangling, so call this again after
    // each change.
    static std::vector<const Binding*> All()
    {
        std::vector<const Binding*> out;
        for (const Binding* b = Scr.AllBindings; b; b = b->next)
            out.push_back(b);
        return out;
    }
};

TEST_F(Bindings, ContextAndModifierLetters)
{
    struct Case {
        const char* word;
        const ContextLetter* table;
        int bits;
        int errors;
    };
    // Letters are accepted in either case and their bits are ORed. An unknown letter costs one
    // error without spoiling the rest: in "wx9" the x is reported while w and 9 still give
    // C_WINDOW | C_L5.
    const Case cases[] = {
        {"WTI", win_contexts, C_WINDOW | C_TITLE | C_ICON, 0},
        {"rfs", win_contexts, C_ROOT | C_FRAME | C_SIDEBAR, 0},
        {"13579", win_contexts, C_LALL, 0},
        {"24680", win_contexts, C_RALL, 0},
        {"a", win_contexts, C_ALL, 0},
        {"wx9", win_contexts, C_WINDOW | C_L5, 1},
        {"zq", win_contexts, 0, 2},
        {"N", key_modifiers, 0, 0},
        {"sc", key_modifiers, ShiftMask | ControlMask, 0},
        {"M1", key_modifiers, Mod1Mask, 0},
        {"2345", key_modifiers, Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask, 0},
        {"A", key_modifiers, AnyModifier, 0},
        {"L", key_modifiers, 0, 1},  // Caps Lock has no letter
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(find_context(c.word, c.table, "the line"), c.bits) << c.word;
        std::string err = testing::internal::GetCapturedStderr();
        std::string one =
            "Ortzen: in function find_context: <<ERROR>> bad context in line the line\n";
        // One full message is expected per bad letter, so "zq" must produce the text twice.
        std::string expected;
        for (int i = 0; i < c.errors; ++i)
            expected += one;
        EXPECT_EQ(err, expected) << c.word;
    }
}

TEST_F(Bindings, MouseLineMakesBindingAtHead)
{
    EXPECT_EQ(Mouse("1 R N Popup default_menu"), "");
    EXPECT_EQ(Mouse("3 wt sc   Move  "), "");
    auto all = All();
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // vector.
    ASSERT_EQ(all.size(), 2u);
    const Binding* b = all[0];
    EXPECT_TRUE(b->is_mouse);
    EXPECT_EQ(b->button_or_key, 3);
    EXPECT_EQ(b->context, C_WINDOW | C_TITLE);
    EXPECT_EQ(b->modifiers, ShiftMask | ControlMask);
    EXPECT_EQ(b->action, "Move");
    EXPECT_TRUE(b->key_name.empty());
    EXPECT_EQ(all[1]->action, "Popup default_menu");
}

TEST_F(Bindings, SyntaxErrorsChangeNothing)
{
    // In turn: nothing at all, no context, no modifiers, a button that is no number, a negative
    // one, and a number with trailing letters.
    const char* lines[] = {"", "1", "1 R", "x R N Nop", "-1 R N Nop", "1x R N Nop"};
    for (const char* line : lines) {
        std::string err = Mouse(line);
        EXPECT_EQ(err, std::string("Ortzen: in function ParseMouseEntry: <<ERROR>> Mouse binding: "
                                   "Syntax error in line ") +
                           line + "\n")
            << line;
    }
    EXPECT_TRUE(All().empty());
    EXPECT_EQ(Scr.buttons2grab, 7);
}

TEST_F(Bindings, RemovalNeedsExactContextAndModifiers)
{
    Mouse("1 R N Popup default_menu");
    Mouse("1 R S Nop");
    Mouse("1 RW N -");  // overlapping context only: nothing removed
    // AnyModifier is compared as a value here, not as a wildcard, so it does not remove the
    // binding made with N.
    Mouse("1 R A -");
    Mouse("2 R N -");
    EXPECT_EQ(All().size(), 2u);

    Mouse("1 R N -");
    auto all = All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->modifiers, ShiftMask);

    Mouse("1 r s");  // no command at all also removes
    EXPECT_TRUE(All().empty());
}

TEST_F(Bindings, TitleButtonSlotCounts)
{
    struct Case {
        const char* line;
        int left, right;
    };
    // Odd digits number the left slots outward and even ones the right, with 0 as the fifth on the
    // right. The count is the highest slot named: "13" reaches left slot 2, and "9" alone gives 5.
    const Case cases[] = {
        {"1 1 N Nop", 1, 0},    {"1 9 N Iconify", 5, 0},
        {"1 0 N Close", 0, 5},  {"1 13 N Nop", 2, 0},
        {"1 2468 N Nop", 0, 4}, {"1 A N Nop", 0, 0},  // everywhere is not a slot
        {"1 W N Nop", 0, 0},    {"1 9 N -", 0, 0},    // a removal adds no button
        {"1 9x N Nop", 5, 0},                         // known letters still count
    };
    for (const Case& c : cases) {
        // Counts persist in Scr between lines, so each case needs a fresh start.
        SetUp();
        Mouse(c.line);
        EXPECT_EQ(Scr.nr_left_buttons, c.left) << c.line;
        EXPECT_EQ(Scr.nr_right_buttons, c.right) << c.line;
    }
    SetUp();
    Mouse("1 5 N Nop");
    Mouse("1 1 N Nop");
    EXPECT_EQ(Scr.nr_left_buttons, 3) << "counts only grow";
}

TEST_F(Bindings, ButtonsToGrab)
{
    struct Case {
        const char* line;
        int grab;
    };
    // Bit (button - 1) is cleared from 7 when a window binding works without modifiers: button 1
    // leaves 6, button 2 leaves 5, button 3 leaves 3. With C the bit stays, as it does for a
    // title-only context or a removal.
    const Case cases[] = {
        {"1 W N Focus", 6}, {"1 W C Focus", 7}, {"2 WT A Nop", 5}, {"3 A N Nop", 3},
        {"1 T N Nop", 7},   {"0 W N Raise", 7},  // "any button" names no single button
        {"9 W N Nop", 7},   {"1 W N -", 7},
    };
    for (const Case& c : cases) {
        SetUp();
        Mouse(c.line);
        EXPECT_EQ(Scr.buttons2grab, c.grab) << c.line;
    }
}

TEST_F(Bindings, AnyModifierWithOthersWarns)
{
    std::string err = Mouse("1 R AC Nop");
    EXPECT_EQ(err,
              "Ortzen: in function ParseMouseEntry: <<WARNING>> Binding specified AnyModifier "
              "and other modifers too. Excess modifiers will be ignored.\n");
    ASSERT_EQ(All().size(), 1u);
    // The warning does not strip the extra modifier: the stored value still holds both bits.
    EXPECT_EQ(All()[0]->modifiers, AnyModifier | ControlMask);
    EXPECT_EQ(Mouse("1 R A Nop"), "");
}

TEST_F(Bindings, FindButtonBinding)
{
    Mouse("1 R N root1");
    Mouse("0 W N anywin");
    Mouse("1 T A title-any");
    Mouse("1 T S title-shift");
    Mouse("1 R N root1-again");  // newest wins

    struct Case {
        int button;
        unsigned state;
        int context;
        const char* action;  // null: no binding
    };
    // Lookup needs just one shared context bit, unlike removal, which wants the exact set:
    // C_WINDOW | C_ROOT still finds "anywin". With Shift on the title both title lines qualify,
    // and the newer one is expected.
    const Case cases[] = {
        {1, 0, C_ROOT, "root1-again"},
        {1, LockMask, C_ROOT, "root1-again"},     // Caps Lock never matters
        {1, Button1Mask, C_ROOT, "root1-again"},  // nor the button state
        {1, ShiftMask, C_ROOT, nullptr},          // N does not fire with Shift
        {2, 0, C_ROOT, nullptr},
        {3, 0, C_WINDOW, "anywin"},  // button 0 is any button
        {3, 0, C_WINDOW | C_ROOT, "anywin"},
        {1, ShiftMask, C_TITLE, "title-shift"},
        {1, ShiftMask | LockMask, C_TITLE, "title-shift"},
        {1, ControlMask | Mod1Mask, C_TITLE, "title-any"},
        {1, 0, C_ICON, nullptr},
    };
    for (const Case& c : cases) {
        const Binding* b = FindButtonBinding(c.button, c.state, c.context);
        // A missing binding becomes a marker string, so that a null action is never compared as
        // text.
        std::string found = b ? b->action : "(none)";
        EXPECT_EQ(found, c.action ? c.action : "(none)")
            << c.button << " " << c.state << " " << c.context;
    }
}

}  // namespace
