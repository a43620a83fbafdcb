// Ortzen's event queue against a private Xvfb: events come out whole and in
// the order the server sent them, whatever their size, and Xlib keeps none.
#include <gtest/gtest.h>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlibint.h>

#include <string>
#include <vector>

#include "core/event_queue.h"
#include "core/events.h"
#include "core/ortz.h"
#include "private_xvfb.h"

namespace {

class EventQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        dpy = server_.Open();
        if (!dpy)
            GTEST_SKIP() << "Xvfb is not available";
        InstallEventQueue();
        win_ = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 50, 40, 0, 0, 0);
        XSelectInput(dpy, win_, PropertyChangeMask | StructureNotifyMask);
        XSync(dpy, False);
    }

    void TearDown() override
    {
        if (dpy)
            XSync(dpy, False);  // what is on its way comes in now, not into the next test
        XEvent ev;
        while (QueueLength() > 0)
            QueueNextEvent(&ev);
        if (dpy)
            XCloseDisplay(dpy);
        dpy = nullptr;
    }

    // Changes the property `name` on the window; the serial of the request.
    unsigned long Touch(const char* name)
    {
        const unsigned long serial = NextRequest(dpy);
        XChangeProperty(dpy, win_, XInternAtom(dpy, name, False), XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>("x"), 1);
        return serial;
    }

    std::string AtomName(Atom a)
    {
        char* n = XGetAtomName(dpy, a);
        std::string s = n;
        XFree(n);
        return s;
    }

    PrivateXvfb server_;
    Window win_ = None;
};

TEST_F(EventQueue, KeepsTheServersOrderAndEveryField)
{
    XInternAtom(dpy, "A", False);
    XInternAtom(dpy, "B", False);
    const unsigned long first = Touch("A");
    XMoveResizeWindow(dpy, win_, 30, 20, 200, 100);  // a ConfigureNotify: too big for a slot
    XMapWindow(dpy, win_);
    Touch("B");
    XSync(dpy, False);
    EXPECT_EQ(XQLength(dpy), 0);  // Xlib's own queue holds nothing
    ASSERT_EQ(QueueLength(), 4);

    // Taken from the middle: the map; the rest keep their order.
    XEvent ev;
    ASSERT_TRUE(QueueCheckTypedWindowEvent(win_, MapNotify, &ev));
    EXPECT_EQ(ev.xmap.window, win_);
    EXPECT_FALSE(QueueCheckTypedWindowEvent(win_ + 1, PropertyNotify, &ev));

    QueueNextEvent(&ev);
    ASSERT_EQ(ev.type, PropertyNotify);
    EXPECT_EQ(AtomName(ev.xproperty.atom), "A");
    EXPECT_EQ(ev.xany.serial, first);
    EXPECT_EQ(ev.xany.display, dpy);

    XEvent config;
    QueueNextEvent(&config);
    ASSERT_EQ(config.type, ConfigureNotify);
    EXPECT_EQ(config.xconfigure.window, win_);
    EXPECT_EQ(config.xconfigure.x, 30);
    EXPECT_EQ(config.xconfigure.y, 20);
    EXPECT_EQ(config.xconfigure.width, 200);
    EXPECT_EQ(config.xconfigure.height, 100);

    // A put-back event comes first, whole.
    QueuePutBackEvent(config);
    XEvent again;
    QueuePeekEvent(&again);
    EXPECT_EQ(again.xconfigure.width, 200);
    QueueNextEvent(&again);
    EXPECT_EQ(again.xconfigure.height, 100);

    QueueNextEvent(&ev);
    EXPECT_EQ(AtomName(ev.xproperty.atom), "B");
    EXPECT_EQ(QueueLength(), 0);
}

TEST_F(EventQueue, SearchesReadWhatTheServerSentSince)
{
    // Sent and answered, but not read yet: the search must read it.
    Touch("C");
    XFlush(dpy);
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_EQ(QueueLength(), 0);
    XEvent ev;
    ASSERT_TRUE(QueueCheckMaskEvent(PropertyChangeMask, &ev));
    EXPECT_EQ(AtomName(ev.xproperty.atom), "C");
    EXPECT_FALSE(QueueCheckMaskEvent(PropertyChangeMask, &ev));

    Touch("D");
    Touch("E");
    QueueIfEvent(
        &ev,
        [](Display* d, XEvent* e, XPointer) -> Bool {
            if (e->type != PropertyNotify)
                return False;
            char* n = XGetAtomName(d, e->xproperty.atom);
            const bool match = std::string(n) == "E";
            XFree(n);
            return match;
        },
        nullptr);
    EXPECT_EQ(AtomName(ev.xproperty.atom), "E");
    ASSERT_TRUE(QueueCheckTypedEvent(PropertyNotify, &ev));
    EXPECT_EQ(AtomName(ev.xproperty.atom), "D");
}

TEST_F(EventQueue, ANewerFocusInTakesTheWaitingOnesPlace)
{
    XEvent focus{};
    focus.type = FocusIn;
    focus.xfocus.window = 111;
    QueueArrivedFocusIn(focus);
    XEvent other{};
    other.type = PropertyNotify;
    QueueArrived(other);
    focus.xfocus.window = 222;
    QueueArrivedFocusIn(focus);
    EXPECT_EQ(QueueLength(), 2);
    EXPECT_EQ(QueueTakeFocusIns(), 222u);
    EXPECT_EQ(QueueLength(), 1);
    EXPECT_EQ(QueueTakeFocusIns(), static_cast<Window>(None));
    // After the take, a FocusIn queues anew.
    focus.xfocus.window = 333;
    QueueArrivedFocusIn(focus);
    XEvent ev;
    QueueNextEvent(&ev);
    EXPECT_EQ(ev.type, PropertyNotify);
    QueueNextEvent(&ev);
    EXPECT_EQ(ev.xfocus.window, 333u);
}

TEST_F(EventQueue, TakesOverATypeAnExtensionConvertsLater)
{
    // As an extension initialised late would: its own conversion for a type.
    XESetWireToEvent(dpy, PropertyNotify, _XWireToEvent);
    Touch("Late");
    XSync(dpy, False);
    EXPECT_EQ(XQLength(dpy), 1);
    EXPECT_EQ(QueuePending(), 1);
    EXPECT_EQ(XQLength(dpy), 0);
    Touch("After");
    XSync(dpy, False);
    EXPECT_EQ(XQLength(dpy), 0);  // converted by Ortzen's converter again
    XEvent ev;
    QueueNextEvent(&ev);
    EXPECT_EQ(AtomName(ev.xproperty.atom), "Late");
    QueueNextEvent(&ev);
    EXPECT_EQ(AtomName(ev.xproperty.atom), "After");
}

TEST(EventMask, MatchesAsXMaskEventDoes)
{
    struct Case {
        int type;
        unsigned state;
        long mask;
        bool match;
    } cases[] = {
        {ButtonPress, 0, ButtonPressMask, true},
        {ButtonPress, 0, ButtonReleaseMask, false},
        {MotionNotify, 0, PointerMotionMask, true},
        {MotionNotify, 0, ButtonMotionMask, true},
        {MotionNotify, 0, Button1MotionMask, false},  // button 1 is up
        {MotionNotify, Button1Mask, Button1MotionMask, true},
        {MotionNotify, Button2Mask, Button1MotionMask, false},
        {Expose, 0, ExposureMask, true},
        {UnmapNotify, 0, StructureNotifyMask, true},
        {UnmapNotify, 0, SubstructureNotifyMask, true},
        {CreateNotify, 0, StructureNotifyMask, false},
        {MapRequest, 0, SubstructureRedirectMask, true},
        {ClientMessage, 0, ~0L, false},  // no mask selects these
        {MappingNotify, 0, ~0L, false},
        {LASTEvent + 3, 0, ~0L, false},  // an extension's
    };
    for (const Case& c : cases) {
        XEvent ev{};
        ev.type = c.type;
        ev.xmotion.state = c.state;
        EXPECT_EQ(EventMatchesMask(ev, c.mask), c.match)
            << "type " << c.type << " state " << c.state << " mask " << c.mask;
    }
}

}  // namespace
