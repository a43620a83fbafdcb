// The logic of the bundled modules without X: the desktop model that
// follows Ortzen's packets, the settings store, the pager's geometry and
// the task list's buttons.
#include <gtest/gtest.h>

#include <cstring>

#include "common/desktop_state.h"
#include "common/settings.h"
#include "common/text.h"
#include "pager/pager_layout.h"
#include "tasks/tasks_layout.h"

using namespace ortzmods;
using ortzen::Packet;

namespace {

Packet Make(uint32_t type, std::vector<uint32_t> body)
{
    Packet p;
    p.type = type;
    p.body = std::move(body);
    p.record = ortzen::Decode(type, p.body);
    return p;
}

Packet Config(uint32_t window, int x, int y, int w, int h, int desk, uint32_t flags = 0,
              uint32_t type = ortzen::WindowConfigured)
{
    std::vector<uint32_t> body(24);
    body[0] = window;
    body[1] = window + 1;  // frame
    body[2] = window + 2;  // record id
    body[3] = static_cast<uint32_t>(x);
    body[4] = static_cast<uint32_t>(y);
    body[5] = static_cast<uint32_t>(w);
    body[6] = static_cast<uint32_t>(h);
    body[7] = static_cast<uint32_t>(desk);
    body[8] = flags;
    return Make(type, body);
}

Packet Name(uint32_t type, uint32_t window, const std::string& text)
{
    std::vector<uint32_t> body(3 + text.size() / 4 + 1);
    body[0] = window;
    memcpy(&body[3], text.data(), text.size());
    return Make(type, body);
}

Packet Page(int x, int y, int desk, int max_x, int max_y)
{
    return Make(ortzen::PageChanged,
                {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(desk),
                 static_cast<uint32_t>(max_x), static_cast<uint32_t>(max_y)});
}

}  // namespace

TEST(DesktopState, WindowsKeepTheirDesktopPlaceAcrossPageChanges)
{
    DesktopState s;
    s.Apply(Page(0, 0, 0, 2048, 1536));
    s.Apply(Config(10, 100, 50, 300, 200, 0));
    s.Apply(Config(20, 5, 5, 50, 50, 0, kFlagSticky));
    // The view moves one page right: Ortzen reports the plain window moved
    // left on the screen; the sticky one stays where it is.
    s.Apply(Page(1024, 0, 0, 2048, 1536));
    s.Apply(Config(10, 100 - 1024, 50, 300, 200, 0));
    const WindowState* plain = s.Find(10);
    const WindowState* sticky = s.Find(20);
    ASSERT_TRUE(plain && sticky);
    EXPECT_EQ(plain->DesktopX(s.viewport_x()), 100);
    EXPECT_EQ(sticky->DesktopX(s.viewport_x()), 1029);
    // A sticky window shows on the desk shown, whatever its record says.
    s.Apply(Make(ortzen::DeskChanged, {3}));
    EXPECT_EQ(sticky->ShownDesk(s.desk()), 3);
    EXPECT_EQ(plain->ShownDesk(s.desk()), 0);
}

TEST(DesktopState, EachPacketReportsWhatItChanged)
{
    DesktopState s;
    struct Case {
        Packet packet;
        unsigned changes;
        uint32_t window;
    } cases[] = {
        {Config(10, 0, 0, 10, 10, 0, 0, ortzen::WindowAdded), kChangedWindow, 10},
        {Name(ortzen::WindowTitle, 10, "xterm"), kChangedName, 10},
        {Make(ortzen::FocusChanged, {10, 11, 12, 0xffffff, 0x80}), kChangedFocus, 10},
        {Make(ortzen::WindowIconified, {10, 11, 12, 40, 50, 64, 80}), kChangedWindow, 10},
        {Make(ortzen::WindowDeiconified, {10, 11, 12}), kChangedWindow, 10},
        {Page(0, 768, 0, 0, 1536), kChangedViewport, 0},
        {Page(0, 768, 2, 0, 1536), kChangedViewport | kChangedDesk, 0},
        {Make(ortzen::DeskChanged, {2}), kChangedNothing, 0},  // already shown
        {Make(ortzen::WindowListEnd, {}), kChangedListEnd, 0},
        {Make(ortzen::WindowDestroyed, {10, 11, 12}), kChangedRemoved, 10},
        {Make(ortzen::WindowDestroyed, {10, 11, 12}), kChangedNothing, 0},  // gone already
    };
    for (const Case& c : cases) {
        Update u = s.Apply(c.packet);
        EXPECT_EQ(u.changes, c.changes) << "packet type " << c.packet.type;
        EXPECT_EQ(u.window, c.window) << "packet type " << c.packet.type;
    }
    EXPECT_EQ(s.focus(), 0u);  // the focused window went
    EXPECT_EQ(s.hilite_back(), 0x80u);
    EXPECT_TRUE(s.windows().empty());
}

TEST(DesktopState, SurvivesUnknownShortAndHugePackets)
{
    DesktopState s;
    s.Apply(Config(10, 1, 2, 3, 4, 0));
    // Types it does not follow, types nobody knows, and bodies cut short
    // change nothing (a short configuration reads as window 0).
    for (const Packet& p : {Make(0x40000000, {1, 2, 3}), Make(ortzen::MiniIcon, {10, 1, 1}),
                            Make(ortzen::WindowConfigured, {}), Make(ortzen::WindowTitle, {}),
                            Make(ortzen::WindowIconified, {}), Make(ortzen::EdgePointer, {})})
        EXPECT_EQ(s.Apply(p).changes, kChangedNothing) << p.type;
    EXPECT_EQ(s.windows().size(), 1u);
    EXPECT_EQ(s.Find(10)->x, 1);

    // A 100 KB title is kept in part only.
    std::string big(100 * 1024, 'x');
    EXPECT_EQ(s.Apply(Name(ortzen::WindowTitle, 10, big)).changes, kChangedName);
    EXPECT_EQ(s.Find(10)->title.size(), kMaxNameBytes);

    // Absurd sizes are bounded.
    s.Apply(Config(10, 0, 0, -1, -1, 0));
    EXPECT_LE(s.Find(10)->width, 1 << 20);
}

TEST(DesktopState, TwoThousandWindowsListInCaptureOrder)
{
    DesktopState s;
    // The window list comes in focus order; frames were made in capture
    // order, which the list keeps at its end.
    for (uint32_t i = 0; i < 2000; ++i) {
        uint32_t w = 0x1000 + 4 * ((i * 7919) % 2000);
        s.Apply(Config(w, 0, 0, 10, 10, 0));
        s.Apply(Name(ortzen::WindowTitle, w, "w" + std::to_string(w)));
    }
    s.Apply(Make(ortzen::WindowListEnd, {}));
    std::vector<const WindowState*> order = s.Ordered();
    ASSERT_EQ(order.size(), 2000u);
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1]->frame, order[i]->frame);
    // A window added later comes last.
    s.Apply(Config(0x10, 0, 0, 10, 10, 0, 0, ortzen::WindowAdded));
    EXPECT_EQ(s.Ordered().back()->window, 0x10u);
}

TEST(DesktopState, IconsNotShownAreMarked)
{
    DesktopState s;
    s.Apply(Make(ortzen::WindowIconified, {10, 11, 12, static_cast<uint32_t>(-10000),
                                           static_cast<uint32_t>(-10000), 0, 0}));
    EXPECT_TRUE(s.Find(10)->iconified);
    EXPECT_FALSE(s.Find(10)->icon_shown);
    s.Apply(Make(ortzen::IconMoved, {10, 11, 12, 30, 40, 64, 80}));
    EXPECT_TRUE(s.Find(10)->icon_shown);
    EXPECT_EQ(s.Find(10)->IconDesktopY(0), 40);
}

TEST(ModuleSettings, LinesForTheModuleByKeyWithoutCase)
{
    Settings s("OrtzenPager");
    EXPECT_TRUE(s.Add("*OrtzenPagerGeometry 200x100-0+0\n"));
    EXPECT_TRUE(s.Add("  *OrtzenPagerdesks   4  "));
    EXPECT_TRUE(s.Add("*OrtzenPagerLabel 1 Mail and news\n"));
    EXPECT_TRUE(s.Add("*OrtzenPagerLabel 2 Work\n"));
    EXPECT_TRUE(s.Add("*OrtzenPagerDesks 5\n"));
    EXPECT_FALSE(s.Add("*OrtzenTasksGeometry 1x1\n"));
    EXPECT_FALSE(s.Add("*OrtzenPager\n"));
    EXPECT_FALSE(s.Add("IconPath /icons\n"));
    EXPECT_EQ(s.Get("geometry"), "200x100-0+0");
    EXPECT_EQ(s.GetInt("Desks", 1, 1, 64), 5);  // the last line wins
    EXPECT_EQ(s.GetInt("Desks", 1, 1, 4), 4);   // within the bounds
    EXPECT_EQ(s.GetInt("Columns", 2, 1, 64), 2);
    EXPECT_EQ(s.All("Label"), (std::vector<std::string>{"1 Mail and news", "2 Work"}));
    EXPECT_TRUE(s.GetBool("Labels", true));
    s.Add("*OrtzenPagerLabels off");
    EXPECT_FALSE(s.GetBool("Labels", true));
    EXPECT_EQ(ModuleName("/usr/libexec/ortzen/OrtzenPager", "x"), "OrtzenPager");
    EXPECT_EQ(ModuleName("", "OrtzenTasks"), "OrtzenTasks");
}

TEST(PagerLayout, MiniaturesAndPointsAgree)
{
    // Two desks side by side, 3 x 3 pages of 64 x 48 for a 1024 x 768 screen.
    PagerShape shape{1024, 768, 3, 3, 2, 0, 2, 0, 386, 144};
    PagerLayout l(shape);
    EXPECT_EQ(l.page_width(), 64);
    EXPECT_EQ(l.page_height(), 48);
    EXPECT_EQ(l.Pages(1), (Rect{194, 0, 192, 144}));
    struct Case {
        int desk, x, y, w, h;
        std::optional<Rect> want;
    } cases[] = {
        {0, 0, 0, 1024, 768, Rect{0, 0, 64, 48}},
        {1, 1024, 768, 16, 16, Rect{194 + 64, 48, 2, 2}},  // at least 2 pixels
        {0, -512, 0, 1024, 768, Rect{0, 0, 32, 48}},       // cut at the desk's edge
        {0, -2048, 0, 1024, 768, std::nullopt},            // wholly off the desktop
        {2, 0, 0, 100, 100, std::nullopt},                 // a desk not shown
        {0, 3000, 2000, 500, 500, Rect{187, 125, 5, 19}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(l.Miniature(c.desk, c.x, c.y, c.w, c.h), c.want) << c.desk << " " << c.x;

    auto hit = l.At(194 + 64 + 10, 48 + 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->desk, 1);
    EXPECT_EQ(hit->column, 1);
    EXPECT_EQ(hit->row, 1);
    EXPECT_EQ(hit->x, 1024 + 160);
    EXPECT_EQ(hit->y, 768 + 80);
    EXPECT_FALSE(l.At(193, 10));  // the gap between the desks
    EXPECT_FALSE(l.At(400, 10));
    int x = 0, y = 0;
    l.ToDesktop(0, -3, 0, &x, &y);  // left of the desk: negative, rounded down
    EXPECT_EQ(x, -48);
}

TEST(PagerLayout, LabelsAndRowsOfDesks)
{
    PagerShape shape{1000, 800, 2, 1, 3, 4, 2, 10, 0, 0};
    PagerLayout::NaturalSize(shape, 20);  // pages of 50 x 40
    EXPECT_EQ(shape.width, 2 * 100 + kDeskGap);
    EXPECT_EQ(shape.height, 2 * (10 + 40) + kDeskGap);
    PagerLayout l(shape);
    EXPECT_TRUE(l.Shows(6) && !l.Shows(3) && !l.Shows(7));
    EXPECT_EQ(l.Label(6), (Rect{0, 52, 100, 10}));
    EXPECT_EQ(l.Pages(6), (Rect{0, 62, 100, 40}));
    EXPECT_FALSE(l.At(5, 55));  // on a label, not a page
    EXPECT_EQ(l.At(60, 70)->desk, 6);
}

TEST(TasksLayout, ButtonsShareTheBar)
{
    struct Case {
        int n, width, height;
        std::vector<Rect> want;
    } cases[] = {
        {0, 1024, 24, {}},
        {2, 1024, 24, {{2, 2, 160, 20}, {164, 2, 160, 20}}},  // room enough: full length
        {3, 302, 24, {{2, 2, 98, 20}, {102, 2, 98, 20}, {202, 2, 98, 20}}},
        {2, 100, 300, {{2, 2, 96, 19}, {2, 23, 96, 19}}},  // a vertical bar
    };
    for (const Case& c : cases)
        EXPECT_EQ(ButtonRects(c.n, c.width, c.height, 160, 19), c.want) << c.n << " " << c.width;
    std::vector<Rect> b = ButtonRects(2, 1024, 24, 160, 19);
    EXPECT_EQ(ButtonAt(b, 170, 10), 1);
    EXPECT_EQ(ButtonAt(b, 163, 10), -1);  // between two buttons
}

TEST(ModuleText, TitlesAsUtf8OrLatin1)
{
    struct Case {
        std::string bytes;
        std::u32string chars;  // what is shown
        std::string utf8;      // what is passed on as UTF-8
    } cases[] = {
        {"plain", U"plain", "plain"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e",
         U"Grüße",
         "Gr\xc3\xbc\xc3\x9f"
         "e"},  // UTF-8
        {"Gr\xfc\xdf"
         "e",
         U"Grüße",
         "Gr\xc3\xbc\xc3\x9f"
         "e"},  // Latin-1
        {"\xe6\x97\xa5\xe6\x9c\xac", U"日本", "\xe6\x97\xa5\xe6\x9c\xac"},
        {"\xf0\x9f\x98\x80!", U"\U0001F600!", "\xf0\x9f\x98\x80!"},
        {"a\tb\nc", U"a b c", "a\tb\nc"},                   // controls shown as blanks
        {"\xc0\xaf", U"\u00c0\u00af", "\xc3\x80\xc2\xaf"},  // an over-long '/'
        {"\xed\xa0\x80", U"\u00ed\u00a0\u0080", "\xc3\xad\xc2\xa0\xc2\x80"},  // a surrogate
        {"\xe6\x97", U"\u00e6\u0097", "\xc3\xa6\xc2\x97"},                    // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeTitle(c.bytes, 100), c.chars) << c.bytes;
        EXPECT_EQ(ValidUtf8(c.bytes, 100), c.utf8) << c.bytes;
    }
    EXPECT_EQ(DecodeTitle(std::string(100000, 'x'), 10), std::u32string(10, U'x'));
    // Cut between characters, never inside one.
    EXPECT_EQ(ValidUtf8("\xe6\x97\xa5\xe6\x9c\xac", 5), "\xe6\x97\xa5");
}
