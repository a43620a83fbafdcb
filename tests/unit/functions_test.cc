// The command table's prefix typing and the parameter expansion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/functions.h"
#include "core/ortz.h"
#include "lib/strutils.h"

namespace {

// Case is ignored and the first row whose keyword begins the line wins, so a longer keyword must
// stand before its own prefix: RaiseLower and Raise_it before Raise, DesktopSize before Desk,
// DestroyModuleConfig before Destroy. Reordering the table can change what a line means.
TEST(FindFuncType, PrefixMatchingInTableOrder)
{
    const struct {
        const char* line;
        int type;
    } cases[] = {
        {"QuitScreen", F_QUIT},  // Quit comes first and begins it
        {"ExecUseSHELL /bin/ksh", F_EXEC},
        {"Exec xterm", F_EXEC},
        {"raise", F_RAISE},
        {"RaiseLower", F_RAISELOWER},
        {"Raise_it 0x1", F_RAISE_IT},
        {"RAISEX", F_RAISE},  // begins with a keyword: that keyword's type
        {"DestroyModuleConfig x", F_DESTROY_MOD},
        {"Destroy", F_DESTROY},
        {"Desk 0 1", F_DESK},
        {"DesktopSize 3x3", F_SETDESK},
        {"Title", F_TITLE},
        {"Nop", F_NOP},
        {"PopUp \"Root\"", F_POPUP},
        {"Read x", F_READ},
        {"PipeRead x", F_READ},
        {"+ \"item\" Nop", F_ADDMENU2},
        {"Send_WindowList", F_SEND_WINDOW_LIST},
        {"MyFunction 1 2", F_BEEP},  // no keyword: type 1
        {"", F_BEEP},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_func_type(c.line), c.type) << c.line;
}

// The list and the table are held against each other both ways: a listed command outside the range
// fails, and so does an unlisted one inside it.
TEST(FuncConfig, NeedsWindowRangeHoldsTheWindowCommands)
{
    // Codes 100..999 make a complex function pick a window first.
    const char* const need_window[] = {
        "Resize", "Raise",        "Lower",        "Destroy",         "Delete",
        "Move",   "Iconify",      "Stick",        "RaiseLower",      "Maximize",
        "Focus",  "WarpToWindow", "SendToModule", "AddModuleConfig", "DestroyModuleConfig",
    };
    int in_range = 0;
    // An empty keyword ends the table, so the closing row's type is not checked.
    for (const FuncRow* row = func_config; row->keyword[0]; ++row) {
        bool listed = false;
        for (const char* k : need_window)
            listed = listed || std::strcmp(k, row->keyword) == 0;
        bool needs = row->type >= 100 && row->type <= 999;
        EXPECT_EQ(needs, listed) << row->keyword;
        in_range += needs;
    }
    // The loop sees only rows that exist; a listed name with no row shows up here, as a count
    // below the 15 names.
    EXPECT_EQ(in_range, 15);
    // The size counts the closing empty row: 74 means 73 keywords, with the empty one at index 73.
    EXPECT_EQ(func_config_size, 74);
    EXPECT_STREQ(func_config[func_config_size - 1].keyword, "");
}

TEST(Expand, DollarForms)
{
    ManagedWindow win;
    win.client_window = 0x2a0001f;
    // One slot per digit; nullptr marks an argument that was not given, and its "$2" stays in the
    // text.
    const char* args[10] = {"zero",  "one",   nullptr, "three", nullptr,
                            nullptr, nullptr, nullptr, nullptr, "nine"};
    const struct {
        const char* in;
        bool with_window;
        const char* out;
    } cases[] = {
        {"Exec echo $w", false, "Exec echo $w"},
        {"Exec echo $w", true, "Exec echo 0x2a0001f"},
        {"$w$w", true, "0x2a0001f0x2a0001f"},
        {"cost $$1", false, "cost $1"},  // not the first argument
        {"$$$1", false, "$one"},
        {"$0 $1 $3 $9", false, "zero one three nine"},
        {"$2 stays", false, "$2 stays"},  // argument not given
        {"$x $ end$", false, "$x $ end$"},
        {"$1$1", false, "oneone"},
        {"", false, ""},
    };
    // Without a window expand gets a null pointer and leaves "$w" as written.
    for (const auto& c : cases)
        EXPECT_EQ(expand(c.in, args, c.with_window ? &win : nullptr), c.out) << c.in;

    // Inserted text is not scanned again.
    const char* tricky[10] = {"$1", "$$", nullptr};
    // A second pass would turn the inserted "$1" into "$$", and "$$" into "$".
    EXPECT_EQ(expand("$0 $1", tricky, &win), "$1 $$");
    // No arguments at all: digits stay.
    EXPECT_EQ(expand("$1 $w", nullptr, &win), "$1 0x2a0001f");
}

}  // namespace
