// Menu records without an X server: item labels and their marks, hot keys,
// lookup by name and position, and the AddToMenu / AddToFunc / "+" /
// DestroyMenu command lines.
#include <gtest/gtest.h>

#include "core/events.h"
#include "menu_fixture.h"

namespace {

// Exercises the menu records linked from Scr.AllMenus, by direct calls that create a menu and
// append items and through whole command lines that lead to the same kind of record. Results are
// read back from the menu's items or by FindPopup. The fixture destroys whatever is left on the
// list after a test, so counts and lookups do not see another test's menus.
class MenuRecords : public MenuCommandTest {
protected:
    static int Count()
    {
        int n = 0;
        for (Menu* m = Scr.AllMenus; m; m = m->next)
            ++n;
        return n;
    }
};

struct ItemCase {
    const char* text;
    const char* label;
    const char* right;
    // Counts characters from 1: positive within the label, negative within the right text, 0 for
    // none. "Sa&ve" gives 3, the v of "Save"; "Ctrl+&O" gives -6, the O of "Ctrl+O".
    int hot_key;
};

TEST_F(MenuRecords, LabelsRightTextsAndHotKeys)
{
    const ItemCase cases[] = {
        {"&&Save", "&Save", "", 0},
        {"Sa&ve", "Save", "", 3},
        {"a&&b&c", "a&bc", "", 4},
        {"Open\tCtrl+&O", "Open", "Ctrl+O", -6},
        {"&A\t&B", "A", "&B", 1},   // the label's key wins; the right & stays
        {"Quit\t", "Quit", "", 0},  // empty right text is none
        {"tail&", "tail", "", 0},   // nothing after the & to designate
        {"no marks", "no marks", "", 0},
        {"one\ttwo\tthree", "one", "two\tthree", 0},
        {"**star", "*star", "", 0},  // a doubled mark is one literal character
        {"**x*missing.xpm*y", "**x*missing.xpm*y", "", 0},  // unloadable: as written
        {"%nothing.xpm%Mini", "%nothing.xpm%Mini", "", 0},
        {"&%gone.xpm%Go", "%gone.xpm%Go", "", 1},
    };
    Menu* m = NewMenuRoot("m", F_POPUP);
    for (const auto& c : cases) {
        AddToMenu(m, c.text, "Nop");
        MenuItem* it = m->last;
        EXPECT_EQ(it->label, c.label) << c.text;
        EXPECT_EQ(it->right_label, c.right) << c.text;
        EXPECT_EQ(it->hot_key, c.hot_key) << c.text;
        EXPECT_EQ(it->label_length, static_cast<int>(it->label.size())) << c.text;
        EXPECT_EQ(it->right_length, static_cast<int>(it->right_label.size())) << c.text;
        EXPECT_EQ(it->picture, nullptr);
        EXPECT_EQ(it->mini_icon, nullptr);
    }
    EXPECT_EQ(m->item_count, static_cast<int>(std::size(cases)));
}

TEST_F(MenuRecords, ItemsAreNumberedLinkedAndTyped)
{
    Menu* m = NewMenuRoot("  spaced  ", F_POPUP);
    EXPECT_EQ(m->name, "spaced");
    AddToMenu(m, "T", "Title");
    AddToMenu(m, "", "  Nop  ");
    AddToMenu(m, "Sub", " Popup other 1 2 ");
    // Null and empty text differ: the empty string above makes an item, null does not, so three of
    // the four calls count.
    AddToMenu(m, nullptr, "Nop");  // no item text: nothing added
    ASSERT_EQ(m->item_count, 3);
    const int kinds[] = {F_TITLE, F_NOP, F_POPUP};
    int n = 0;
    // Trails the loop by one item to check the back links, and ends on the final item for
    // comparison with m->last.
    MenuItem* prev = nullptr;
    for (MenuItem* it = m->first; it; it = it->next, ++n) {
        EXPECT_EQ(it->number, n);
        EXPECT_EQ(it->kind, kinds[n]);
        EXPECT_EQ(it->prev, prev);
        prev = it;
    }
    EXPECT_EQ(m->last, prev);
    EXPECT_EQ(m->last->action, "Popup other 1 2");
}

TEST_F(MenuRecords, FindPopupNewestFirstWithPosition)
{
    // Names that differ only in case still make two records; the newer one hides the older until
    // it is destroyed.
    Menu* older = NewMenuRoot("Work", F_POPUP);
    Menu* newer = NewMenuRoot("WORK", F_POPUP);
    EXPECT_EQ(FindPopup("work"), newer);
    EXPECT_FALSE(newer->fixed);
    // Lookup also writes to the record: two numbers after the name set fixed and its coordinates,
    // and a later lookup with fewer clears fixed.
    EXPECT_EQ(FindPopup("  work 10 -20"), newer);
    EXPECT_TRUE(newer->fixed);
    EXPECT_EQ(newer->fixed_x, 10);
    EXPECT_EQ(newer->fixed_y, -20);
    EXPECT_EQ(FindPopup("work 3p 4p"), newer);
    EXPECT_TRUE(newer->fixed);
    EXPECT_EQ(newer->fixed_x, 3);
    EXPECT_EQ(FindPopup("work 7"), newer);  // one number is no position
    EXPECT_FALSE(newer->fixed);
    EXPECT_EQ(FindPopup(""), nullptr);
    EXPECT_EQ(FindPopup("Wor"), nullptr);
    DestroyMenu(newer);
    EXPECT_EQ(FindPopup("work"), older);
}

TEST_F(MenuRecords, SideColourMarkIsCutFromTheName)
{
    // A pair of carets is removed together with the colour it encloses; two carets side by side
    // stand for one literal caret.
    EXPECT_EQ(NewMenuRoot("Start^red^", F_POPUP)->name, "Start");
    EXPECT_EQ(NewMenuRoot("A^^B", F_POPUP)->name, "A^B");
    // An unloadable side picture leaves the name as written.
    EXPECT_EQ(NewMenuRoot("Start@missing.xpm@", F_POPUP)->name, "Start@missing.xpm@");
}

TEST_F(MenuRecords, CommandLinesBuildAndDestroyRecords)
{
    Run("AddToMenu default_menu \"Default Menu\" Title");
    Run("+ \"Exit\" Quit");
    Menu* m = FindPopup("default_menu");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, F_POPUP);
    ASSERT_EQ(m->item_count, 2);
    EXPECT_EQ(m->first->label, "Default Menu");
    EXPECT_EQ(m->first->kind, F_TITLE);
    EXPECT_EQ(m->last->label, "Exit");
    EXPECT_EQ(m->last->kind, F_QUIT);

    // A name alone makes the menu without items; a quoted name with a
    // blank is found again by "+".
    Run("AddToMenu \"My Menu\"");
    Run("+ \"One\" Nop");
    Run("AddToMenu \"My Menu\" Two Nop");
    EXPECT_EQ(Count(), 2);
    // Both items sit in one record: had the second AddToMenu missed the quoted name, it would have
    // made another record and the count above would be 3.
    EXPECT_EQ(FindPopup("\"My Menu\"")->item_count, 2);

    Run("AddToFunc Resize-or-Raise I Raise");
    Run("+ M Resize");
    Menu* f = FindPopup("resize-or-raise");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, F_FUNCTION);
    EXPECT_EQ(f->first->label, "I");
    EXPECT_EQ(f->last->label, "M");
    EXPECT_EQ(f->last->kind, F_RESIZE);

    Run("DestroyFunc Resize-or-Raise");
    EXPECT_EQ(FindPopup("Resize-or-Raise"), nullptr);
    Run("+ C Nop");  // its record is gone: ignored
    EXPECT_EQ(Count(), 2);
    Run("DestroyMenu default_menu");
    Run("DestroyMenu default_menu");
    EXPECT_EQ(Count(), 1);
}

TEST_F(MenuRecords, DestroyMenuIgnoresUnlistedRecords)
{
    Menu* m = NewMenuRoot("kept", F_POPUP);
    // A local that was never linked into Scr.AllMenus, so DestroyMenu has to tell it from a listed
    // record instead of trying to free it.
    Menu stray;
    DestroyMenu(&stray);
    DestroyMenu(nullptr);
    EXPECT_EQ(Scr.AllMenus, m);
}

TEST_F(MenuRecords, NoLayoutBeforeTheCapture)
{
    Run("AddToMenu early Item Nop");
    Menu* m = FindPopup("early");
    EXPECT_FALSE(m->window);
    EXPECT_EQ(m->height, 0);
}

TEST_F(MenuRecords, ItemsAllowedByTheWindowsFunctionHints)
{
    struct Case {
        const char* label;
        const char* action;
        int mwm_functions;
        uint32_t flags;
        bool allowed;
    };
    // Bits 1 to 5 set. A case clears one to forbid an action: 0x3e & ~0x4 is 0x3a, which refuses
    // Move.
    const int all = 0x3e;
    // For a Function action the label decides: "Resize it" is refused without 0x2, while "Raise"
    // with the same action passes with no bits at all.
    const Case cases[] = {
        {"Move", "Move", all, 0, true},
        {"Move", "Move", all & ~0x4, 0, false},
        {"Size", "Resize", all & ~0x2, 0, false},
        {"Iconify", "Iconify", all & ~0x8, 0, false},
        {"Iconify", "Iconify", all & ~0x8, IS_ICONIFIED, true},  // de-iconify is fine
        {"Close", "Close", all & ~0x20, 0, false},
        {"Delete", "Delete", all, 0, false},  // the client does not take WM_DELETE_WINDOW
        {"Delete", "Delete", all, HAS_DELETE_WINDOW, true},
        {"Close it", "Function close-it", all & ~0x20, 0, false},
        {"Quit app", "Function q", all & ~0x20, 0, false},
        {"Minimize", "Function m", all & ~0x8, IS_ICONIFIED, true},
        {"Resize it", "Function r", all & ~0x2, 0, false},
        {"Raise", "Function r", 0, 0, true},
        {"Exit", "Quit", 0, 0, true},
    };
    ManagedWindow t;
    Menu* m = NewMenuRoot("allowed", F_POPUP);
    for (const auto& c : cases) {
        AddToMenu(m, c.label, c.action);
        t.mwm_functions = c.mwm_functions;
        t.flags = c.flags;
        // The check takes its window from the global Tmp_win, so it is set just for the call and
        // then cleared; the pointer must not outlast the local t.
        Tmp_win = &t;
        EXPECT_EQ(check_allowed_function(m->last), c.allowed) << c.label << " / " << c.action;
        Tmp_win = nullptr;
        EXPECT_TRUE(check_allowed_function(m->last)) << "no window: " << c.label;
    }
}

}  // namespace
