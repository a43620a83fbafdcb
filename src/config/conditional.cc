// Next, Prev and None: a condition list selects managed windows, searched
// in window-list order (most recently focused or captured first) from the
// focused window, and the command runs on the first one found, or (None)
// only when there is none.
#include "config/conditional.h"

#include <cstring>
#include <vector>

#include "core/ortz.h"
#include "lib/msg.h"
#include "lib/strutils.h"
#include "lib/wild.h"

namespace {

// Turns a bracketed condition list into a Conditions record and tests managed windows against it
// until one fits. Circulate does the parsing and the search, and hands back both the window and
// the command text left after the list. NextFunc and PrevFunc run that command on the window
// found, while NoneFunc runs it without a window when the search fails.
struct Conditions {
    std::string pattern = "*";
    bool iconic = false, not_iconic = false;
    bool current_desk = false;
    bool visible = false, not_visible = false;
    bool current_screen = false;
    // These two loosen the search: they admit windows whose flags would otherwise keep them out.
    bool circulate_hit = false, circulate_hit_icon = false;
};

// Flags add up over the list, but a later name pattern replaces an earlier one.
void ParseConditions(const std::string& list, Conditions& c)
{
    const char* p = list.c_str();
    for (;;) {
        std::string word;
        p = GetNextToken(p, word);
        if (word.empty())
            break;
        auto is = [&word](const char* name) { return ortz::strcasecmp(word.c_str(), name) == 0; };
        if (is("iconic"))
            c.iconic = true;
        else if (is("!iconic"))
            c.not_iconic = true;
        else if (is("CurrentDesk"))
            c.current_desk = true;
        else if (is("Visible"))
            c.visible = true;
        else if (is("!Visible"))
            c.not_visible = true;
        else if (is("CurrentScreen"))
            c.current_screen = true;
        else if (is("CirculateHit"))
            c.circulate_hit = true;
        else if (is("CirculateHitIcon"))
            c.circulate_hit_icon = true;
        else
            c.pattern = word;  // a misspelt condition is a name pattern
    }
}

// Every condition given must hold, so a contradictory pair such as iconic with !iconic matches
// nothing.
bool Matches(const Conditions& c, const ManagedWindow* t)
{
    const char* pattern = c.pattern.c_str();
    // One matching name out of the four is enough; the class and resource names may be null and
    // are tested first.
    bool named = matchWildcards(pattern, t->name.c_str()) ||
                 matchWildcards(pattern, t->icon_name.c_str()) ||
                 (t->res_class && matchWildcards(pattern, t->res_class.get())) ||
                 (t->res_name && matchWildcards(pattern, t->res_name.get()));
    if (!named)
        return false;
    const bool iconified = t->flags & IS_ICONIFIED;
    if ((t->flags & SKIPS_CIRCULATE) && !c.circulate_hit)
        return false;
    // An iconified window carrying both skip flags needs both CirculateHit and CirculateHitIcon to
    // get through.
    if (iconified && (t->flags & SKIPS_CIRCULATE_ICON) && !c.circulate_hit_icon)
        return false;
    if ((c.iconic && !iconified) || (c.not_iconic && iconified))
        return false;
    if (c.current_desk && t->desk != Scr.CurrentDesk)
        return false;
    const bool visible = t->flags & IS_VISIBLE;
    if ((c.visible && !visible) || (c.not_visible && visible))
        return false;
    // Some part of the frame must lie on the screen: with frame_x -50 and width 50 the sum is 0,
    // so the window fails.
    if (c.current_screen &&
        !(t->frame_x < Scr.MyDisplayWidth && t->frame_y < Scr.MyDisplayHeight &&
          t->frame_x + t->frame_width > 0 && t->frame_y + t->frame_height > 0))
        return false;
    return true;
}

}  // namespace

ManagedWindow* Circulate(const char* text, int direction, std::string& command, bool* ok)
{
    *ok = true;
    command.clear();
    const char* p = text ? text : "";
    while (*p && IsSpace(*p))
        ++p;
    Conditions c;
    if (*p == '[') {
        const char* close = strchr(p, ']');
        if (!close) {
            ortz_msg(ERR, "Circulate", "Conditionals require closing brace");
            *ok = false;
            return nullptr;
        }
        ParseConditions(std::string(p + 1, close), c);
        p = close + 1;
    }
    command = p;

    // The list in order; the focused window's neighbour in the direction of
    // the search comes first, and the focused window itself last.
    std::vector<ManagedWindow*> list;
    // Stays -1 when the focused window is not in the list, or there is none.
    int focus = -1;
    for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next) {
        if (t == Scr.Focus)
            focus = static_cast<int>(list.size());
        list.push_back(t);
    }
    const int n = static_cast<int>(list.size());
    for (int step = 1; step <= n; ++step) {
        int i;
        // Without a focus, +1 starts at the list's end and -1 at its front. With one, n = 4, focus
        // = 1 and direction +1 visit 0, 3, 2, 1; adding n before the second remainder keeps
        // negative indices in range.
        if (focus < 0)
            i = direction > 0 ? n - step : step - 1;
        else
            i = ((focus - direction * step) % n + n) % n;
        if (Matches(c, list[static_cast<size_t>(i)]))
            return list[static_cast<size_t>(i)];
    }
    return nullptr;
}

void NextFunc(XEvent* eventp, Window, ManagedWindow*, int, const char* action, int* Module)
{
    std::string command;
    bool ok;
    // ok needs no test here, since a malformed list also returns null.
    if (ManagedWindow* found = Circulate(action, 1, command, &ok))
        ExecuteFunction(command.c_str(), found, eventp, C_WINDOW, *Module);
}

void PrevFunc(XEvent* eventp, Window, ManagedWindow*, int, const char* action, int* Module)
{
    std::string command;
    bool ok;
    if (ManagedWindow* found = Circulate(action, -1, command, &ok))
        ExecuteFunction(command.c_str(), found, eventp, C_WINDOW, *Module);
}

void NoneFunc(XEvent* eventp, Window, ManagedWindow*, int, const char* action, int* Module)
{
    std::string command;
    bool ok;
    // Null alone is not enough: a list without its closing bracket gives null too, and ok keeps
    // the command from running then.
    if (!Circulate(action, 1, command, &ok) && ok)
        ExecuteFunction(command.c_str(), nullptr, eventp, C_ROOT, *Module);
}
