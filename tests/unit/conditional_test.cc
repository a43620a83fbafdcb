// The search of Next, Prev and None over window records without an X
// server: order from the focused window, wrapping, conditions, and the
// command text after the condition list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/conditional.h"
#include "core/ortz.h"

namespace {

class Search : public ::testing::Test {
protected:
    // Listed front to back: a is the most recent.
    ManagedWindow a, b, c, d;
    std::vector<ManagedWindow*> list{&a, &b, &c, &d};

    void SetUp() override
    {
        const char* names[] = {"a", "b", "c", "d"};
        ManagedWindow* prev = &Scr.OrtzRoot;
        for (size_t i = 0; i < list.size(); ++i) {
            list[i]->name = names[i];
            list[i]->prev = prev;
            prev->next = list[i];
            prev = list[i];
            list[i]->frame_width = list[i]->frame_height = 100;
        }
        Scr.MyDisplayWidth = 1024;
        Scr.MyDisplayHeight = 768;
        Scr.CurrentDesk = 0;
        Scr.Focus = nullptr;
    }
    void TearDown() override
    {
        Scr.OrtzRoot.next = nullptr;
        Scr.Focus = nullptr;
    }
    // The letter of the window found, "-" for none.
    std::string Find(const char* text, int direction)
    {
        std::string command;
        bool ok;
        ManagedWindow* t = Circulate(text, direction, command, &ok);
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == t)
                return std::string(1, static_cast<char>('a' + i));
        return "-";
    }
};

TEST_F(Search, OrderFromTheFocusedWindowWrapsAndEndsWithIt)
{
    struct Case {
        ManagedWindow* focus;
        const char* text;
        int direction;
        const char* found;
    };
    const Case cases[] = {
        {&b, "[*] X", 1, "a"},    // towards the front
        {&b, "[*] X", -1, "c"},   // towards the end
        {&a, "[*] X", 1, "d"},    // wraps to the last window
        {&d, "[*] X", -1, "a"},   // wraps to the first
        {nullptr, "X", 1, "d"},   // no focus: from the end
        {nullptr, "X", -1, "a"},  // no focus: from the front
        {&b, "[b] X", 1, "b"},    // the focused window comes last
        {&b, "[z] X", 1, "-"},       {&b, "[c CurrentDesk] X", 1, "c"},
        {&b, "[c d] X", 1, "d"},  // the last pattern wins
        {&b, "[VISIBLE] X", 1, "-"}, {&b, "[!visible] X", 1, "a"},
    };
    for (const Case& k : cases) {
        Scr.Focus = k.focus;
        EXPECT_EQ(Find(k.text, k.direction), k.found) << k.text << " " << k.direction;
    }
}

TEST_F(Search, ConditionsOnFlagsDeskAndScreen)
{
    a.flags = SKIPS_CIRCULATE;
    b.flags = IS_ICONIFIED | SKIPS_CIRCULATE_ICON;
    c.flags = IS_ICONIFIED;
    d.desk = 1;
    d.frame_x = 1024;  // just right of the screen
    Scr.Focus = nullptr;
    EXPECT_EQ(Find("[*] X", -1), "c");
    EXPECT_EQ(Find("[CirculateHit] X", -1), "a");
    EXPECT_EQ(Find("[iconic] X", -1), "c");
    EXPECT_EQ(Find("[iconic CirculateHitIcon] X", -1), "b");
    EXPECT_EQ(Find("[!iconic] X", -1), "d");
    EXPECT_EQ(Find("[!iconic CurrentDesk] X", -1), "-");
    EXPECT_EQ(Find("[d CurrentScreen] X", -1), "-");
    d.frame_x = 1023;
    EXPECT_EQ(Find("[d CurrentScreen] X", -1), "d");
    d.frame_x = -100;  // its right edge touches the screen's left edge
    EXPECT_EQ(Find("[d CurrentScreen] X", -1), "-");
}

TEST_F(Search, MatchesNameAndIconNameWithCase)
{
    c.name = "Untitled";
    c.icon_name = "mail";
    EXPECT_EQ(Find("[mail] X", 1), "c");
    EXPECT_EQ(Find("[Untit*] X", 1), "c");
    EXPECT_EQ(Find("[UNTITLED] X", 1), "-");  // names keep their case
}

TEST_F(Search, CommandTextAndTheMissingBrace)
{
    std::string command;
    bool ok;
    Circulate("  [a b]Raise now\n", 1, command, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(command, "Raise now\n");
    Circulate("  Raise", 1, command, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(command, "Raise");
    EXPECT_EQ(Circulate("[a Raise", 1, command, &ok), nullptr);
    EXPECT_FALSE(ok);
}

}  // namespace
