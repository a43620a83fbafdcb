// The window list: a menu built on the spot that lists the managed windows
// desk by desk; choosing an entry brings that window into view.
#include "menus/windows.h"

#include <climits>
#include <cstdio>
#include <string>

#include "core/ewmh.h"
#include "core/ortz.h"
#include "decor/picture.h"
#include "lib/strutils.h"
#include "menus/menus.h"
#include "modules/module.h"
#include "ops/resize.h"

namespace {

enum class DeskChoice { All, Current, One };

// After the name of a window whose client has not answered its ping.
constexpr char kNotResponding[] = " (not responding)";

struct WindowListOptions {
    bool show_geometry = false;
    bool icon_names = false;
    DeskChoice desks = DeskChoice::All;
    int desk = 0;
};

// Words are taken left to right and a later one overrides an earlier: "ShowDesk 2 ShowAllDesks"
// lists all desks. Unknown words are passed over. An empty token ends the loop.
WindowListOptions ParseOptions(const char* action)
{
    WindowListOptions o;
    std::string tok;
    const char* rest = GetNextToken(action, tok);
    while (!tok.empty()) {
        const char* word = tok.c_str();
        if (ortz::strcasecmp(word, "ShowGeometry") == 0) {
            o.show_geometry = true;
        } else if (ortz::strcasecmp(word, "UseIconNames") == 0) {
            o.icon_names = true;
        } else if (ortz::strcasecmp(word, "UseWindowNames") == 0) {
            o.icon_names = false;
        } else if (ortz::strcasecmp(word, "ShowAllDesks") == 0) {
            o.desks = DeskChoice::All;
        } else if (ortz::strcasecmp(word, "ShowCurrentDesk") == 0) {
            o.desks = DeskChoice::Current;
        } else if (ortz::strcasecmp(word, "ShowDesk") == 0) {
            std::string number;
            // The word after ShowDesk is consumed whatever it is. In "ShowDesk UseIconNames" it is
            // not a number, so all desks are listed and the names option is lost.
            rest = GetNextToken(rest, number);
            long n = 0;
            if (!number.empty() && GetOneArgument(number.c_str(), &n)) {
                o.desks = DeskChoice::One;
                o.desk = ClampInt(n);
            } else {
                o.desks = DeskChoice::All;
            }
        }
        rest = GetNextToken(rest, tok);
    }
    return o;
}

// The smallest desk of any managed window above `after`; false when none.
bool NextDesk(long long after, int& desk)
{
    bool found = false;
    int best = 0;
    for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next) {
        // Each call scans the whole window list for the next desk up, so no sorting or storage is
        // needed: windows on desks 3, 0, 3, 1 yield 0, 1, 3 over three calls. Windows that skip
        // the list count too, so a desk may turn out to have no entries.
        if (t->desk > after && (!found || t->desk < best)) {
            best = t->desk;
            found = true;
        }
    }
    if (found)
        desk = best;
    return found;
}

// Window names are outside text: picture marks in them stay literal.
std::string QuoteMarks(const std::string& name)
{
    std::string out;
    for (char c : name) {
        // FindMark turns the doubled marks back into one: "50%" travels as "50%%". A tab would
        // start the right-hand text in AddToMenu, so it becomes a space. '&' needs no doubling,
        // because the key mark placed before the name is the first one and scanForHotkeys stops
        // there.
        if (c == '*' || c == '%')
            out += c;
        out += c == '\t' ? ' ' : c;
    }
    return out;
}

std::string Signed(int v)
{
    char buf[16];
    // Zero gets a plus sign as well, so x and y can be joined without a separator: 10 and -5 give
    // "+10-5".
    snprintf(buf, sizeof buf, v >= 0 ? "+%d" : "%d", v);
    return buf;
}

// "0:+10+20x80x24", in parentheses for an iconified window; the size in
// the client's resize increments.
std::string GeometryText(const ManagedWindow* t)
{
    const Point size = SizeInIncrements(t, t->frame_width, t->frame_height);
    bool iconified = t->flags & IS_ICONIFIED;
    std::string text = iconified ? "(" : "";
    text += std::to_string(t->desk) + ":" + Signed(t->frame_x) + Signed(t->frame_y) + "x" +
            std::to_string(size.x) + "x" + std::to_string(size.y);
    if (iconified)
        text += ")";
    return text;
}

}  // namespace

void do_windowList(XEvent* eventp, Window, ManagedWindow*, int, const char* action, int*)
{
    WindowListOptions o = ParseOptions(action);

    char title[64];
    snprintf(title, sizeof title, "CurrentDesk: %d%s", Scr.CurrentDesk,
             o.show_geometry ? "\tGeometry" : "");
    Menu* menu = NewMenuRoot(title, F_POPUP);
    AddToMenu(menu, title, "TITLE");

    unsigned char key = '0';
    // `key` lives outside the lambda, so numbering runs on from one desk to the next. It is
    // advanced before use, which makes the first entry '1'; at UCHAR_MAX it stops and later
    // entries repeat that key.
    auto list_desk = [&](int desk) {
        for (ManagedWindow* t = Scr.OrtzRoot.next; t; t = t->next) {
            if (t->desk != desk || (t->flags & SKIPS_WINDOW_LIST))
                continue;
            // 1 to 9, then A onwards in code order.
            if (key == '9')
                key = 'A';
            else if (key < UCHAR_MAX)
                ++key;
            const std::string& name = o.icon_names && !t->icon_name.empty() ? t->icon_name
                                                                            : t->name;
            std::string label = "&";
            label += static_cast<char>(key);
            label += ".  " + QuoteMarks(name);
            if (EwmhNotResponding(t))
                label += kNotResponding;
            if (o.show_geometry)
                label += "\t" + GeometryText(t);
            char raise[64];
            snprintf(raise, sizeof raise, "RAISE_IT %ld %ld", static_cast<long>(RecordId(t)),
                     static_cast<long>(t->client_window));
            AddToMenu(menu, label.c_str(), raise);
            // AddToMenu left this field empty, since the quoted name holds no single '%', so no
            // picture is overwritten here.
            if (t->mini_icon) {
                ++t->mini_icon->count;  // shared with the window; DestroyMenu drops it
                menu->last->mini_icon = t->mini_icon;
            }
        }
    };

    switch (o.desks) {
    case DeskChoice::All: {
        long long after = LLONG_MIN;  // below every desk
        int desk;
        while (NextDesk(after, desk)) {
            list_desk(desk);
            after = desk;
        }
        break;
    }
    case DeskChoice::Current: list_desk(Scr.CurrentDesk); break;
    case DeskChoice::One: list_desk(o.desk); break;
    }

    menu->fixed = false;
    // Layout needs the finished item list, and do_menu runs until the menu is left, so the record
    // can be freed right after it. When a ButtonPress opened the list, the release of that same
    // button must not count as a choice.
    MakeMenu(menu);
    do_menu(menu, eventp && eventp->type == ButtonPress);
    DestroyMenu(menu);
}
