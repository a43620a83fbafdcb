// Complex functions: a named list of command lines, each tagged with the
// gesture that runs it. The runner decides the gesture by watching the
// pointer with short polls while it holds the pointer grab.
#include "config/complex.h"

#include <X11/keysym.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/event_queue.h"
#include "core/events.h"
#include "core/ortz.h"
#include "lib/msg.h"
#include "lib/sleep.h"
#include "lib/strutils.h"
#include "menus/menus.h"

namespace {

// Beyond this depth a function calling itself (or a ring of functions) is
// stopped instead of exhausting the stack.
// See HACKING.md, 'Rules of the speed-ups'.
constexpr int kMaxDepth = 32;
int depth = 0;

constexpr int kMotionThreshold = 2;  // pixels in either axis
constexpr int kPollMicroseconds = 20000;

// One line of a function as it was when the run began: the lines may
// change or the whole function be destroyed by the lines themselves.
struct FunctionLine {
    char trigger;  // lower-cased first letter of the label; 0 when none
    int kind;
    std::string action;
};

std::vector<FunctionLine> Snapshot(const Menu* function)
{
    std::vector<FunctionLine> lines;
    for (const MenuItem* item = function->first; item; item = item->next) {
        char c = item->label.empty() ? '\0' : item->label[0];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        lines.push_back({c, item->kind, item->action});
    }
    return lines;
}

// Whether the record is still in the window list; a line may have
// released the window the function was working on.
bool StillManaged(const ManagedWindow* t)
{
    for (const ManagedWindow* s = Scr.OrtzRoot.next; s; s = s->next)
        if (s == t)
            return true;
    return false;
}

struct Run {
    const char* args[10] = {};
    ManagedWindow* tmp_win;
    int context;

    void Line(const FunctionLine& line, XEvent* eventp)
    {
        if (tmp_win && !StillManaged(tmp_win)) {
            tmp_win = nullptr;
            context = C_ROOT;
        }
        std::string expanded = expand(line.action.c_str(), args, tmp_win);
        ExecuteFunction(expanded.c_str(), tmp_win, eventp, context, -2);
    }
};

uint32_t Since(Time t0)
{
    return static_cast<uint32_t>(lastTimestamp) - static_cast<uint32_t>(t0);
}

// Takes an Escape key press off the queue; other keys stay for the bindings.
bool TakeEscape()
{
    // A predicate makes no Xlib calls: the key is looked up beforehand.
    KeyCode code = XKeysymToKeycode(dpy, XK_Escape);
    auto escape = [](Display*, XEvent* queued, XPointer arg) -> Bool {
        return queued->type == KeyPress &&
               queued->xkey.keycode == *reinterpret_cast<KeyCode*>(arg);
    };
    XEvent key;
    if (code == 0 || !QueueCheckIfEvent(&key, escape, reinterpret_cast<XPointer>(&code)))
        return false;
    StashEventTime(&key);
    return true;
}

}  // namespace

bool IsClick(int x, int y, long mask, XEvent* e, bool* escaped)
{
    const int click_time = Scr.ClickTime;
    const Time t0 = lastTimestamp;
    int elapsed = 0;
    int xcurrent = x, ycurrent = y;
    while (elapsed < click_time && Since(t0) < static_cast<uint32_t>(click_time)) {
        sleep_a_little(kPollMicroseconds);
        if (ShutdownPending())
            return false;
        if (TakeEscape()) {
            *escaped = true;
            return false;
        }
        elapsed += kPollMicroseconds / 1000;
        if (QueueCheckMaskEvent(mask, e)) {
            StashEventTime(e);
            return true;
        }
        // Only where the pointer is now matters.
        XEvent motion;
        while (QueueCheckMaskEvent(ButtonMotionMask | PointerMotionMask, &motion)) {
            StashEventTime(&motion);
            xcurrent = motion.xmotion.x_root;
            ycurrent = motion.xmotion.y_root;
        }
        if (elapsed >= click_time)
            return false;
        if (std::abs(xcurrent - x) > kMotionThreshold || std::abs(ycurrent - y) > kMotionThreshold)
            return false;
    }
    return false;
}

void ComplexFunction(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context,
                     const char* action, int*)
{
    // Menus and functions share one record list: a menu found here runs
    // like a function, its labels' first letters taken as the triggers.
    Menu* function = FindPopup(action);
    if (!function) {
        if (!desperate)
            ortz_msg(ERR, "ComplexFunction", "No such function %s", stripcpy(action).c_str());
        return;
    }
    desperate = false;

    if (!ChargeNestedCall(function->name.c_str()))
        return;
    if (depth >= kMaxDepth) {
        ortz_msg(ERR, "ComplexFunction", "function %s not run: functions nested more than %d deep",
                 function->name.c_str(), kMaxDepth);
        return;
    }
    struct DepthGuard {
        DepthGuard() { ++depth; }
        ~DepthGuard() { --depth; }
    } guard;

    Run run{{}, tmp_win, context};
    std::array<std::string, 10> words;
    std::string name;
    const char* rest = GetNextToken(action, name);
    for (size_t i = 0; i < words.size(); ++i) {
        rest = GetNextToken(rest, words[i]);
        if (!words[i].empty())
            run.args[i] = words[i].c_str();
    }

    // The lines see the press as done: a window command among them must
    // not wait for a release that the runner itself consumes.
    if (eventp && eventp->type == ButtonPress)
        eventp->type = ButtonRelease;

    const std::vector<FunctionLine> lines = Snapshot(function);
    bool needs_window = false, needs_wait = false, wants_double = false;
    for (const FunctionLine& line : lines) {
        if (line.kind >= 100 && line.kind <= 999)
            needs_window = true;
        switch (line.trigger) {
        case 'i': run.Line(line, eventp); break;
        case 'd': wants_double = needs_wait = true; break;
        default: needs_wait = true; break;
        }
    }
    if (!needs_wait || WorkBudgetExceeded())
        return;

    if (run.tmp_win && !StillManaged(run.tmp_win)) {
        run.tmp_win = nullptr;
        run.context = C_ROOT;
        w = Scr.Root;
    }
    if (needs_window && DeferExecution(eventp, w, run.tmp_win, run.context, SELECT, ButtonPress)) {
        WaitForButtonsUp();
        return;
    }
    if (!GrabEm(SELECT)) {
        RingBell();
        return;
    }

    Window root, child;
    int x = 0, y = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(dpy, Scr.Root, &root, &child, &x, &y, &wx, &wy, &mask);

    char trigger = 'm';
    XEvent scratch{};
    XEvent* pass = eventp;
    bool escaped = false;
    if (IsClick(x, y, ButtonReleaseMask, &scratch, &escaped)) {
        trigger = 'c';
        pass = &scratch;
    }
    if (wants_double) {
        if (trigger == 'c' && IsClick(x, y, ButtonPressMask, &scratch, &escaped))
            trigger = 'o';
        if (trigger == 'o' && IsClick(x, y, ButtonReleaseMask, &scratch, &escaped))
            trigger = 'd';
    }
    // Escape gives the function up, the pointer with it, whatever the
    // button still does.
    if (escaped) {
        UngrabEm();
        return;
    }
    if (pass && pass->type == ButtonPress)
        pass->type = ButtonRelease;

    for (const FunctionLine& line : lines)
        if (line.trigger == trigger)
            run.Line(line, pass);

    WaitForButtonsUp();
    UngrabEm();
}

void RunFunctionIfDefined(const char* name)
{
    Menu* function = FindPopup(name);
    if (!function || function->kind != F_FUNCTION)
        return;
    std::string line = std::string("Function ") + name;
    ExecuteFunction(line.c_str(), nullptr, nullptr, C_ROOT, -1);
}
