// The Style parser and LookInList: keywords, argument forms, errors, and how
// matching entries combine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/style.h"
#include "core/ortz.h"

namespace {

// Feeds Style lines to ProcessNewStyle and checks three results: the entry added at the end of
// Scr.TheList, the text logged to stderr, and what LookInList makes of the list for a window. The
// list and the Scr fields are global, so the fixture resets them around each test. Within a test
// entries pile up unless ClearStyles is called, and Last() then means the newest line. kAlways
// holds the two bits found in the on_bits of each entry, so expected values add it.
constexpr uint32_t kAlways = STYLE_NO_FRAME_LINE | STYLE_RESERVED;

class StyleTest : public ::testing::Test {
protected:
    // DefaultIcon is reset by hand because a line for the "*" pattern writes to it. The fixed
    // screen size is what the icon box numbers are worked out from, such as 1024 - 100 = 924.
    void SetUp() override
    {
        ClearStyles();
        Scr.DefaultIcon.clear();
        Scr.MyDisplayWidth = 1024;
        Scr.MyDisplayHeight = 768;
    }
    void TearDown() override { ClearStyles(); }

    // Runs one Style line; returns what it logged.
    static std::string Style(const std::string& rest)
    {
        // The capture must be ended before the next one starts, so nothing may return between
        // these calls. An empty result means that the line was accepted silently.
        testing::internal::CaptureStderr();
        int origin = -1;
        ProcessNewStyle(nullptr, None, nullptr, C_ROOT, rest.c_str(), &origin);
        return testing::internal::GetCapturedStderr();
    }
    static std::vector<const WindowStyle*> Entries()
    {
        std::vector<const WindowStyle*> out;
        // Follows the links from the head, so the vector has the list's own order, oldest entry
        // first.
        for (const WindowStyle* s = Scr.TheList; s; s = s->next)
            out.push_back(s);
        return out;
    }
    // The reference points into the list, not into the local vector, so it stays usable until
    // ClearStyles frees the entries.
    static const WindowStyle& Last()
    {
        auto all = Entries();
        EXPECT_FALSE(all.empty());
        return *all.back();
    }
    static StyleLookup ForClass(const char* res_name, const char* res_class,
                                const char* title = "t")
    {
        // XClassHint has plain char* members, hence the casts. The strings are often literals, so
        // the lookup must not write to them.
        XClassHint hint{const_cast<char*>(res_name), const_cast<char*>(res_class)};
        return LookInList(title, &hint);
    }
};

// One line with the exact bits it should leave. As the test compares whole words, a stray extra
// bit fails as well as a missing one.
struct BitsCase {
    const char* line;
    uint32_t on;  // beyond the two bits every entry has
    uint32_t off;
};

TEST_F(StyleTest, KeywordsSetAndClearTheirBits)
{
    // on_bits and off_bits are kept apart: "Sticky, Slippery" leaves the sticky bit in both, since
    // clearing is recorded without undoing the earlier set. The rows also cover letter case,
    // blanks before a comma, a closing line feed, and a pattern with no keywords, which still
    // makes an entry.
    const BitsCase cases[] = {
        {"x Sticky, Slippery", STYLE_STICKY, STYLE_STICKY},
        {"x sticky , STAYSONTOP,StartIconic\n",
         STYLE_STICKY | STYLE_STAYS_ON_TOP | STYLE_START_ICONIC, 0},
        {"x StickyIcon", STYLE_STICKY_ICON, 0},  // not Sticky with "Icon" after it
        {"x SlipperyIcon, Slippery", 0, STYLE_STICKY_ICON | STYLE_STICKY},
        {"x ClickToFocus", STYLE_CLICK_TO_FOCUS, STYLE_SLOPPY_FOCUS},
        {"x SloppyFocus", STYLE_SLOPPY_FOCUS, STYLE_CLICK_TO_FOCUS},
        {"x MouseFocus", 0, STYLE_CLICK_TO_FOCUS | STYLE_SLOPPY_FOCUS},
        {"x FocusFollowsMouse", 0, STYLE_CLICK_TO_FOCUS | STYLE_SLOPPY_FOCUS},
        {"x CirculateSkipIcon, CirculateSkip", STYLE_CIRCULATE_SKIP_ICON | STYLE_CIRCULATE_SKIP,
         0},
        {"x CirculateHitIcon, CirculateHit", 0, STYLE_CIRCULATE_SKIP_ICON | STYLE_CIRCULATE_SKIP},
        {"x NoTitle, NoHandles, NoIconTitle, NoIcon",
         STYLE_NO_TITLE | STYLE_NO_HANDLES | STYLE_NO_ICON_TITLE | STYLE_NO_ICON, 0},
        {"x Title, Handles, IconTitle, Icon", 0,
         STYLE_NO_TITLE | STYLE_NO_HANDLES | STYLE_NO_ICON_TITLE | STYLE_NO_ICON},
        {"x WindowListSkip, SkipMapping, Lenience",
         STYLE_WINDOW_LIST_SKIP | STYLE_SKIP_MAPPING | STYLE_LENIENCE, 0},
        {"x WindowListHit, ShowMapping, NoLenience", 0,
         STYLE_WINDOW_LIST_SKIP | STYLE_SKIP_MAPPING | STYLE_LENIENCE},
        {"x RandomPlacement, SmartPlacement", STYLE_RANDOM_PLACEMENT | STYLE_SMART_PLACEMENT, 0},
        {"x ActivePlacement, DumbPlacement", 0, STYLE_RANDOM_PLACEMENT | STYLE_SMART_PLACEMENT},
        {"x MWMDecor, MWMFunctions, HintOverride, OLDecor",
         STYLE_MWM_DECOR | STYLE_MWM_FUNCTIONS | STYLE_HINT_OVERRIDE | STYLE_OL_DECOR, 0},
        {"x NoDecorHint, NoFuncHint, NoOverride, NoOLDecor", 0,
         STYLE_MWM_DECOR | STYLE_MWM_FUNCTIONS | STYLE_HINT_OVERRIDE | STYLE_OL_DECOR},
        {"x DecorateTransient, NoPPosition", STYLE_DECORATE_TRANSIENT | STYLE_NO_PPOSITION, 0},
        {"x NakedTransient, UsePPosition", 0, STYLE_DECORATE_TRANSIENT | STYLE_NO_PPOSITION},
        {"x StartNormal, StaysPut, StartsAnywhere", 0,
         STYLE_START_ICONIC | STYLE_STAYS_ON_TOP | STYLE_STARTS_ON_DESK},
        {"x", 0, 0},
    };
    for (const auto& c : cases) {
        // Each row needs an empty list, or the size check below would count the entries of earlier
        // rows.
        ClearStyles();
        EXPECT_EQ(Style(c.line), "") << c.line;
        // This has to be an ASSERT, because Last() needs at least one entry.
        ASSERT_EQ(Entries().size(), 1u) << c.line;
        EXPECT_EQ(Last().on_bits, c.on | kAlways) << c.line;
        EXPECT_EQ(Last().off_bits, c.off) << c.line;
    }
}

TEST_F(StyleTest, MalformedLinesAreDiscardedWithTheOffendingText)
{
    // The message quotes the line from the point where parsing stopped. "StickyX" is read as
    // Sticky and leaves "X", and a comma with nothing after it leaves an empty text.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"xterm NoTitle NoHandles\n", "bad style command: NoHandles\n"},
        {"xterm StickyX", "bad style command: X\n"},
        {"xterm Bogus, Sticky", "bad style command: Bogus, Sticky\n"},
        {"xterm Sticky, ", "bad style command: \n"},
        {"xterm Sticky; Slippery", "bad style command: ; Slippery\n"},
    };
    for (const auto& c : cases) {
        ClearStyles();
        std::string log = Style(c.line);
        EXPECT_EQ(log, std::string("Ortzen: in function ProcessNewStyle: <<ERROR>> ") + c.message)
            << c.line;
        // One error drops the whole entry, including good keywords before it, such as NoTitle in
        // the first row.
        EXPECT_TRUE(Entries().empty()) << c.line;
    }
    // Without a pattern nothing happens at all.
    EXPECT_EQ(Style("   \n"), "");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(StyleTest, ArgumentForms)
{
    // Color sets both halves, then ForeColor replaces only the first, so red becomes white and
    // blue stays.
    EXPECT_EQ(Style("a Color red/blue, ForeColor white"), "");
    EXPECT_EQ(Last().fore_colour, "white");
    EXPECT_EQ(Last().back_colour, "blue");
    EXPECT_EQ(Last().on_bits, kAlways | STYLE_FORE_COLOR | STYLE_BACK_COLOR);

    EXPECT_EQ(Style("b Color  red / blue\n"), "");
    EXPECT_EQ(Last().fore_colour, "red");
    EXPECT_EQ(Last().back_colour, "blue");

    EXPECT_EQ(Style("c Color /navy, BackColor , Sticky"), "");  // empty words store nothing
    EXPECT_EQ(Last().fore_colour, "");
    EXPECT_EQ(Last().back_colour, "navy");
    EXPECT_EQ(Last().on_bits, kAlways | STYLE_BACK_COLOR | STYLE_STICKY);

    // A file name runs to the comma, blanks included.
    EXPECT_EQ(Style("d Icon my icon.xpm , MiniIcon mini.xpm\n"), "");
    // The blank before the comma belongs to the name, while the line feed after the mini icon is
    // cut off.
    EXPECT_EQ(Last().icon_file, "my icon.xpm ");
    EXPECT_EQ(Last().mini_icon_file, "mini.xpm");
    // Only Icon sets a bit here. A mini icon is known by its file name alone.
    EXPECT_EQ(Last().on_bits, kAlways | STYLE_ICON_FILE);
    EXPECT_EQ(Last().off_bits, STYLE_NO_ICON);

    EXPECT_EQ(Style("e TitleIcon t.xpm, Icon"), "");  // Icon without a file only clears NoIcon
    EXPECT_EQ(Last().mini_icon_file, "t.xpm");
    EXPECT_EQ(Last().icon_file, "");
    EXPECT_EQ(Last().on_bits, kAlways);

    // Digits are read up to the first other character, so "3px" gives 3, and a desk may be
    // negative.
    EXPECT_EQ(Style("f BorderWidth 3px, HandleWidth 9, StartsOnDesk -2"), "");
    EXPECT_EQ(Last().border_width, 3);
    EXPECT_EQ(Last().handle_width, 9);
    EXPECT_EQ(Last().desk, -2);
    EXPECT_EQ(Last().on_bits,
              kAlways | STYLE_BORDER_WIDTH | STYLE_HANDLE_WIDTH | STYLE_STARTS_ON_DESK);

    // Without a number the bit is still set and the value stays.
    EXPECT_EQ(Style("g BorderWidth 4, BorderWidth wide, StartsOnDesk"), "");
    // "wide" has no number, so the 4 from the first BorderWidth survives.
    EXPECT_EQ(Last().border_width, 4);
    EXPECT_EQ(Last().on_bits, kAlways | STYLE_BORDER_WIDTH | STYLE_STARTS_ON_DESK);
    EXPECT_EQ(Last().desk, 0);

    // Button n stands for bit n - 1, with n from 1 to 10. Button 3 gives 0x4, while NoButton 2 and
    // 10 give 0x2 | 0x200 = 0x202. The values 11, 0 and x are passed over without a message.
    EXPECT_EQ(Style("h Button 3, NoButton 2, NoButton 11, Button 0, NoButton x, NoButton 10"), "");
    EXPECT_EQ(Last().shown_buttons, 0x4u);
    EXPECT_EQ(Last().hidden_buttons, 0x202u);
}

TEST_F(StyleTest, IconBox)
{
    EXPECT_EQ(Style("a IconBox -100 -100 -1 -1"), "");
    // Negative values count back from the far edge: 1024 - 100 = 924, 768 - 100 = 668, and -1
    // gives the last pixel, 1023 or 767.
    const int want[4] = {924, 668, 1023, 767};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Last().icon_box[i], want[i]);

    // Fewer than four: the error, the values read stay, parsing goes on.
    EXPECT_EQ(Style("b IconBox 5 6, Sticky"), "Ortzen: in function ProcessNewStyle: <<ERROR>> "
                                              "IconBox style requires 4 arguments!\n");
    // The two values not given keep their starting values, which are the screen's width and
    // height.
    const int partial[4] = {5, 6, 1024, 768};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Last().icon_box[i], partial[i]);
    // An icon box sets no bit of its own, and Sticky shows that the rest of the line was still
    // read.
    EXPECT_EQ(Last().on_bits, kAlways | STYLE_STICKY);
}

TEST_F(StyleTest, DefaultIconFileComesFromTheStarPattern)
{
    EXPECT_EQ(Style("\"*\" Icon default.xpm, Sticky"), "");
    EXPECT_EQ(Scr.DefaultIcon, "default.xpm");
    // For the bare star the file goes to the global default, so the entry gets neither the name
    // nor STYLE_ICON_FILE. The other keywords on the line still apply.
    EXPECT_EQ(Last().icon_file, "");
    EXPECT_EQ(Last().on_bits, kAlways | STYLE_STICKY);
    // Any other pattern keeps its icon.
    EXPECT_EQ(Style("\"*x\" Icon other.xpm"), "");
    EXPECT_EQ(Scr.DefaultIcon, "default.xpm");
    EXPECT_EQ(Last().icon_file, "other.xpm");
}

TEST_F(StyleTest, UseStyleCopiesAnEarlierEntryByPrefix)
{
    // This is the entry to copy from. "TERM" finds "terminal" because the search ignores case and
    // accepts a prefix.
    Style("terminal Sticky, BorderWidth 3, Color red/blue, Button 2, IconBox 1 2 3 4");
    // Keywords before UseStyle are lost, those after it add to the copy.
    EXPECT_EQ(Style("a* StaysOnTop, UseStyle TERM, NoTitle"), "");
    const WindowStyle& copy = Last();
    // The copy takes over the settings but keeps its own pattern.
    EXPECT_EQ(copy.name, "a*");
    // STYLE_STAYS_ON_TOP is missing on purpose, as the copy overwrote it, while NoTitle came later
    // and is added.
    EXPECT_EQ(copy.on_bits, kAlways | STYLE_STICKY | STYLE_BORDER_WIDTH | STYLE_FORE_COLOR |
                                STYLE_BACK_COLOR | STYLE_NO_TITLE);
    EXPECT_EQ(copy.border_width, 3);
    EXPECT_EQ(copy.back_colour, "blue");
    EXPECT_EQ(copy.shown_buttons, 0x2u);
    EXPECT_EQ(copy.icon_box[3], 4);

    // Unlike a malformed line, an unknown style name is only reported: the entry is kept and
    // Sticky still applies.
    EXPECT_EQ(Style("b UseStyle nosuch, Sticky"), "Ortzen: in function ProcessNewStyle: <<ERROR>> "
                                                  "UseStyle: `nosuch' style not found\n");
    EXPECT_EQ(Last().name, "b");
    EXPECT_EQ(Last().on_bits, kAlways | STYLE_STICKY);
}

TEST_F(StyleTest, LookInListCombinesMatchingEntriesInOrder)
{
    // No entry matches: nothing set, not even the frame-line bit.
    StyleLookup none = ForClass("xterm", "XTerm");
    EXPECT_EQ(none.flags, 0u);
    EXPECT_EQ(none.icon_box[0], -1);
    EXPECT_EQ(none.icon_box[2], 1024);

    // The first three entries match in different ways: by class, by resource name and by wildcard.
    // The fourth must not match, or STYLE_NO_TITLE would show up in the flags.
    Style("XTerm Sticky, Color red/blue, Icon xterm.xpm, BorderWidth 2, NoButton 4, IconBox 0 0 "
          "99 99");
    Style("xterm Slippery, StaysOnTop, ForeColor green, Button 4, NoButton 6");
    Style("x* StartsOnDesk 3, HandleWidth 5, MiniIcon m.xpm");
    Style("Other NoTitle");

    StyleLookup r = ForClass("xterm", "XTerm");
    // Sticky from the first entry is gone because the second one has Slippery. A later entry's off
    // bits remove what earlier ones set, so the order of the lines matters.
    EXPECT_EQ(r.flags, kAlways | STYLE_STAYS_ON_TOP | STYLE_FORE_COLOR | STYLE_BACK_COLOR |
                           STYLE_ICON_FILE | STYLE_BORDER_WIDTH | STYLE_STARTS_ON_DESK |
                           STYLE_HANDLE_WIDTH);
    EXPECT_EQ(r.fore_colour, "green");  // the later entry gives a colour
    EXPECT_EQ(r.back_colour, "blue");   // the earlier one stays where none is given
    EXPECT_EQ(r.icon_file, "xterm.xpm");
    EXPECT_EQ(r.mini_icon_file, "m.xpm");
    EXPECT_EQ(r.border_width, 2);
    EXPECT_EQ(r.handle_width, 5);
    EXPECT_EQ(r.desk, 3);
    // NoButton 4 set 0x8, which Button 4 took away again, and NoButton 6 adds 1 << 5 = 0x20.
    EXPECT_EQ(r.no_button_mask, 0x20);  // button 4 shown again by the later entry
    EXPECT_EQ(r.icon_box[2], 99);

    // With a class hint the title does not count; without one it does.
    EXPECT_EQ(ForClass("a", "B", "Other").flags & STYLE_NO_TITLE, 0u);
    EXPECT_NE(LookInList("Other", nullptr).flags & STYLE_NO_TITLE, 0u);
    // A hint whose two strings are null counts as no hint, so the title is used again.
    XClassHint empty{nullptr, nullptr};
    EXPECT_NE(LookInList("Other", &empty).flags & STYLE_NO_TITLE, 0u);
}

TEST_F(StyleTest, ExactNamesMatchEvenWhenTheyAreNoPattern)
{
    // A backslash in a name quotes in a pattern; the exact name still matches.
    Style("\"a\\\\*b\" Sticky");
    // The C++ literal holds two backslashes, and reading the quoted name turns them into one. The
    // stored name is therefore a, backslash, star, b.
    ASSERT_EQ(Last().name, "a\\*b");
    EXPECT_NE(ForClass("a\\*b", "C").flags & STYLE_STICKY, 0u);
    // Read as a pattern, the backslash makes the star an ordinary character. So "a*b" matches, but
    // "axb" below does not.
    EXPECT_NE(ForClass("a*b", "C").flags & STYLE_STICKY, 0u);
    EXPECT_EQ(ForClass("axb", "C").flags & STYLE_STICKY, 0u);
}

}  // namespace
