// GetContext: which part of a frame an event happened in, and the index of
// the side, corner or title button. Window ids are plain numbers here.
#include <gtest/gtest.h>

#include "core/input.h"
#include "core/ortz.h"

namespace {

struct ContextCase {
    int type;
    Window window;
    Window subwindow;
    int context;
    Window element;  // the out window
    int button;      // -1: Button is not set
};

class Contexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_root = Scr.Root;
        saved_nofocus = Scr.NoFocusWin;
        saved_left = Scr.nr_left_buttons;
        saved_right = Scr.nr_right_buttons;
        Scr.Root = 1;
        Scr.NoFocusWin = 2;
        Scr.nr_left_buttons = 3;
        Scr.nr_right_buttons = 2;
        t.frame_window = XWindow(10);
        t.title_window = 11;
        t.client_parent = 12;
        t.client_window = 13;
        t.icon_window = 14;
        t.icon_pixmap_window = 15;
        for (int i = 0; i < 4; ++i) {
            t.corner_windows[i] = static_cast<Window>(20 + i);
            t.side_windows[i] = static_cast<Window>(30 + i);
        }
        for (int i = 0; i < MAX_BUTTONS; ++i) {
            t.left_buttons[i] = static_cast<Window>(40 + i);
            t.right_buttons[i] = static_cast<Window>(50 + i);
        }
    }
    void TearDown() override
    {
        t.frame_window.release();
        Scr.Root = saved_root;
        Scr.NoFocusWin = saved_nofocus;
        Scr.nr_left_buttons = saved_left;
        Scr.nr_right_buttons = saved_right;
    }

    ManagedWindow t;
    Window saved_root = None, saved_nofocus = None;
    int saved_left = 0, saved_right = 0;
};

TEST_F(Contexts, LocatesEveryElement)
{
    const ContextCase cases[] = {
        {ButtonPress, 11, None, C_TITLE, 11, -1},
        {ButtonPress, 12, None, C_WINDOW, 12, -1},
        {ButtonPress, 13, None, C_WINDOW, 13, -1},
        {ButtonPress, 14, None, C_ICON, 14, -1},
        {ButtonPress, 15, None, C_ICON, 15, -1},
        {ButtonPress, 10, None, C_SIDEBAR, 10, -1},  // between the handles
        {ButtonPress, 22, None, C_FRAME, 22, 2},
        {ButtonPress, 33, None, C_SIDEBAR, 33, 3},
        {ButtonPress, 40, None, C_L1, 40, 0},
        {ButtonPress, 42, None, C_L3, 42, 2},
        {ButtonPress, 43, None, C_NO_CONTEXT, 43, -1},  // beyond the left slots
        {ButtonPress, 51, None, C_R2, 51, 1},
        {ButtonPress, 52, None, C_NO_CONTEXT, 52, -1},
        {ButtonPress, 1, None, C_ROOT, 1, -1},
        {ButtonPress, 2, None, C_ROOT, 2, -1},  // the no-focus window
        // A press grabbed on the frame names the client part it was in.
        {ButtonPress, 10, 12, C_WINDOW, 12, -1},
        {ButtonPress, 10, 13, C_WINDOW, 13, -1},
        {ButtonPress, 10, 11, C_SIDEBAR, 10, -1},  // other children do not count
        // A key names whatever child the pointer is in.
        {KeyPress, 10, 11, C_TITLE, 11, -1},
        {KeyPress, 10, 41, C_L2, 41, 1},
        {KeyPress, 13, None, C_WINDOW, 13, -1},
    };
    for (const ContextCase& c : cases) {
        XEvent e{};
        e.type = c.type;
        e.xany.window = c.window;
        if (c.type == KeyPress)
            e.xkey.subwindow = c.subwindow;
        else
            e.xbutton.subwindow = c.subwindow;
        Button = -1;
        Window out = None;
        EXPECT_EQ(GetContext(&t, &e, out), c.context) << c.window << "/" << c.subwindow;
        EXPECT_EQ(out, c.element) << c.window << "/" << c.subwindow;
        EXPECT_EQ(Button, c.button) << c.window << "/" << c.subwindow;
    }
}

TEST_F(Contexts, WithoutRecordRootAndOutWindowUntouched)
{
    XEvent e{};
    e.type = ButtonPress;
    e.xany.window = 13;
    Window out = 99;
    EXPECT_EQ(GetContext(nullptr, &e, out), C_ROOT);
    EXPECT_EQ(out, 99u);
}

TEST_F(Contexts, LaterMatchesWin)
{
    // A title button is tested after the title: the button wins.
    t.left_buttons[0] = t.title_window;
    XEvent e{};
    e.type = ButtonPress;
    e.xany.window = t.title_window;
    Window out = None;
    EXPECT_EQ(GetContext(&t, &e, out), C_L1);
}

}  // namespace
