// The Style command and LookInList.
#include "config/style.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "core/ortz.h"
#include "lib/msg.h"
#include "lib/strutils.h"
#include "lib/wild.h"

namespace {

// The entries live here, in definition order; Scr.TheList links them.
std::deque<WindowStyle> style_store;

enum class Arg {
    Bits,       // bits only
    BackColor,  // word
    ForeColor,  // word
    Color,      // fore[/back]
    Button,     // integer 1..10: shown
    NoButton,   // integer 1..10: hidden
    BorderWidth,
    HandleWidth,
    StartsOnDesk,
    IconBox,   // four integers
    Icon,      // optional file
    MiniIcon,  // file
    UseStyle,  // word
};

struct StyleKeyword {
    const char* name;
    Arg arg;
    uint32_t on;   // bits set
    uint32_t off;  // bits cleared
};

// Within one initial letter the first keyword that matches as a prefix
// wins, so a keyword comes before the keywords it begins (IconTitle and
// IconBox before Icon, StickyIcon before Sticky).
// See HACKING.md, 'How to add ...'.
// clang-format off
constexpr StyleKeyword kKeywords[] = {
    { "ActivePlacement",   Arg::Bits,         0,                          STYLE_RANDOM_PLACEMENT },
    { "BackColor",         Arg::BackColor,    0,                          0 },
    { "Button",            Arg::Button,       0,                          0 },
    { "BorderWidth",       Arg::BorderWidth,  STYLE_BORDER_WIDTH,         0 },
    { "Color",             Arg::Color,        0,                          0 },
    { "CirculateSkipIcon", Arg::Bits,         STYLE_CIRCULATE_SKIP_ICON,  0 },
    { "CirculateHitIcon",  Arg::Bits,         0,                          STYLE_CIRCULATE_SKIP_ICON },
    { "ClickToFocus",      Arg::Bits,         STYLE_CLICK_TO_FOCUS,       STYLE_SLOPPY_FOCUS },
    { "CirculateSkip",     Arg::Bits,         STYLE_CIRCULATE_SKIP,       0 },
    { "CirculateHit",      Arg::Bits,         0,                          STYLE_CIRCULATE_SKIP },
    { "DecorateTransient", Arg::Bits,         STYLE_DECORATE_TRANSIENT,   0 },
    { "DumbPlacement",     Arg::Bits,         0,                          STYLE_SMART_PLACEMENT },
    { "ForeColor",         Arg::ForeColor,    0,                          0 },
    { "FocusFollowsMouse", Arg::Bits,         0,                          STYLE_CLICK_TO_FOCUS | STYLE_SLOPPY_FOCUS },
    { "HintOverride",      Arg::Bits,         STYLE_HINT_OVERRIDE,        0 },
    { "Handles",           Arg::Bits,         0,                          STYLE_NO_HANDLES },
    { "HandleWidth",       Arg::HandleWidth,  STYLE_HANDLE_WIDTH,         0 },
    { "IconTitle",         Arg::Bits,         0,                          STYLE_NO_ICON_TITLE },
    { "IconBox",           Arg::IconBox,      0,                          0 },
    { "Icon",              Arg::Icon,         0,                          STYLE_NO_ICON },
    { "Lenience",          Arg::Bits,         STYLE_LENIENCE,             0 },
    { "MiniIcon",          Arg::MiniIcon,     0,                          0 },
    { "MWMDecor",          Arg::Bits,         STYLE_MWM_DECOR,            0 },
    { "MWMFunctions",      Arg::Bits,         STYLE_MWM_FUNCTIONS,        0 },
    { "MouseFocus",        Arg::Bits,         0,                          STYLE_CLICK_TO_FOCUS | STYLE_SLOPPY_FOCUS },
    { "NoIconTitle",       Arg::Bits,         STYLE_NO_ICON_TITLE,        0 },
    { "NoIcon",            Arg::Bits,         STYLE_NO_ICON,              0 },
    { "NoTitle",           Arg::Bits,         STYLE_NO_TITLE,             0 },
    { "NoPPosition",       Arg::Bits,         STYLE_NO_PPOSITION,         0 },
    { "NakedTransient",    Arg::Bits,         0,                          STYLE_DECORATE_TRANSIENT },
    { "NoDecorHint",       Arg::Bits,         0,                          STYLE_MWM_DECOR },
    { "NoFuncHint",        Arg::Bits,         0,                          STYLE_MWM_FUNCTIONS },
    { "NoOverride",        Arg::Bits,         0,                          STYLE_HINT_OVERRIDE },
    { "NoHandles",         Arg::Bits,         STYLE_NO_HANDLES,           0 },
    { "NoLenience",        Arg::Bits,         0,                          STYLE_LENIENCE },
    { "NoButton",          Arg::NoButton,     0,                          0 },
    { "NoOLDecor",         Arg::Bits,         0,                          STYLE_OL_DECOR },
    { "OLDecor",           Arg::Bits,         STYLE_OL_DECOR,             0 },
    { "RandomPlacement",   Arg::Bits,         STYLE_RANDOM_PLACEMENT,     0 },
    { "SmartPlacement",    Arg::Bits,         STYLE_SMART_PLACEMENT,      0 },
    { "SkipMapping",       Arg::Bits,         STYLE_SKIP_MAPPING,         0 },
    { "ShowMapping",       Arg::Bits,         0,                          STYLE_SKIP_MAPPING },
    { "StickyIcon",        Arg::Bits,         STYLE_STICKY_ICON,          0 },
    { "SlipperyIcon",      Arg::Bits,         0,                          STYLE_STICKY_ICON },
    { "SloppyFocus",       Arg::Bits,         STYLE_SLOPPY_FOCUS,         STYLE_CLICK_TO_FOCUS },
    { "StartIconic",       Arg::Bits,         STYLE_START_ICONIC,         0 },
    { "StartNormal",       Arg::Bits,         0,                          STYLE_START_ICONIC },
    { "StaysOnTop",        Arg::Bits,         STYLE_STAYS_ON_TOP,         0 },
    { "StaysPut",          Arg::Bits,         0,                          STYLE_STAYS_ON_TOP },
    { "Sticky",            Arg::Bits,         STYLE_STICKY,               0 },
    { "Slippery",          Arg::Bits,         0,                          STYLE_STICKY },
    { "StartsOnDesk",      Arg::StartsOnDesk, STYLE_STARTS_ON_DESK,       0 },
    { "StartsAnywhere",    Arg::Bits,         0,                          STYLE_STARTS_ON_DESK },
    { "TitleIcon",         Arg::MiniIcon,     0,                          0 },
    { "Title",             Arg::Bits,         0,                          STYLE_NO_TITLE },
    { "UsePPosition",      Arg::Bits,         0,                          STYLE_NO_PPOSITION },
    { "UseStyle",          Arg::UseStyle,     0,                          0 },
    { "WindowListSkip",    Arg::Bits,         STYLE_WINDOW_LIST_SKIP,     0 },
    { "WindowListHit",     Arg::Bits,         0,                          STYLE_WINDOW_LIST_SKIP },
};
// clang-format on

inline char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Blanks within a line; the line feed ends a Style line and is not one.
inline bool IsBlank(char c) { return c != '\n' && IsSpace(c); }

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

const StyleKeyword* MatchKeyword(const char* p)
{
    char first = FoldLower(*p);
    for (const StyleKeyword& k : kKeywords) {
        if (FoldLower(k.name[0]) != first)
            continue;
        if (ortz::strncasecmp(p, k.name, static_cast<int>(strlen(k.name))) == 0)
            return &k;
    }
    return nullptr;
}

// A word: up to white space, a comma or a line feed (and a slash when
// `slash` is set, for the parts of Color).
const char* ReadWord(const char* p, std::string& out, bool slash = false)
{
    p = SkipBlanks(p);
    const char* start = p;
    while (*p && !IsSpace(*p) && *p != ',' && !(slash && *p == '/'))
        ++p;
    out.assign(start, p);
    return p;
}

// A file name: up to a comma or a line feed, blanks included.
const char* ReadFileName(const char* p, std::string& out)
{
    p = SkipBlanks(p);
    const char* start = p;
    while (*p && *p != ',' && *p != '\n')
        ++p;
    out.assign(start, p);
    return p;
}

// Skips the rest of a word: up to white space, a comma, a line feed or the end.
const char* SkipWord(const char* p)
{
    while (*p && !IsSpace(*p) && *p != ',')
        ++p;
    return p;
}

// One decimal integer after blanks, like a "%d" scan; false when none.
bool ScanInt(const char*& p, int& value)
{
    const char* q = SkipBlanks(p);
    if (!((*q >= '0' && *q <= '9') || ((*q == '-' || *q == '+') && q[1] >= '0' && q[1] <= '9')))
        return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(q, &end, 10);
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    value = static_cast<int>(v);
    p = end;
    return true;
}

// An integer argument, then the rest of its word.
const char* ReadIntArg(const char* p, int& value, bool& got)
{
    const char* q = p;
    got = ScanInt(q, value);
    return SkipWord(SkipBlanks(q));
}

// A colour word with its bit; an empty word stores nothing.
void StoreColour(WindowStyle& acc, bool back, const std::string& word)
{
    if (word.empty())
        return;
    (back ? acc.back_colour : acc.fore_colour) = word;
    acc.on_bits |= back ? STYLE_BACK_COLOR : STYLE_FORE_COLOR;
}

void AddToList(const WindowStyle& entry)
{
    if (entry.on_bits == 0 && entry.off_bits == 0 && entry.shown_buttons == 0 &&
        entry.hidden_buttons == 0 && entry.icon_box[0] < 0)
        return;  // it would change nothing
    style_store.push_back(entry);
    WindowStyle* added = &style_store.back();
    added->next = nullptr;
    if (style_store.size() == 1)
        Scr.TheList = added;
    else
        style_store[style_store.size() - 2].next = added;
}

// The line without its line feed, for messages.
std::string UpToLineEnd(const char* p)
{
    const char* e = p;
    while (*e && *e != '\n')
        ++e;
    return std::string(p, e);
}

}  // namespace

void ClearStyles()
{
    style_store.clear();
    Scr.TheList = nullptr;
}

namespace {

// IconBox's four integers; negative values count from the right and bottom
// edges. Fewer than four are reported and leave the box unused.
const char* ReadIconBox(const char* p, WindowStyle& acc)
{
    int count = 0;
    const char* q = p;
    while (count < 4 && ScanInt(q, acc.icon_box[count]))
        ++count;
    for (int i = 0; i < count; ++i)
        p = SkipWord(SkipBlanks(p));
    if (count == 4) {
        for (int i = 0; i < 4; ++i)
            if (acc.icon_box[i] < 0)
                acc.icon_box[i] += (i % 2 == 0) ? Scr.MyDisplayWidth : Scr.MyDisplayHeight;
    } else {
        ortz_msg(ERR, "ProcessNewStyle", "IconBox style requires 4 arguments!");
    }
    return p;
}

// UseStyle: the entry so far is replaced by the first earlier entry whose
// name begins with `word` (case folded), under this line's pattern.
void CopyNamedStyle(const std::string& word, const std::string& pattern, WindowStyle& acc)
{
    const WindowStyle* found = nullptr;
    for (const WindowStyle* s = Scr.TheList; s && !found; s = s->next)
        if (ortz::strncasecmp(s->name.c_str(), word.c_str(), static_cast<int>(word.size())) == 0)
            found = s;
    if (!found) {
        ortz_msg(ERR, "ProcessNewStyle", "UseStyle: `%s' style not found", word.c_str());
        return;
    }
    acc = *found;
    acc.name = pattern;
    acc.next = nullptr;
}

// An integer argument into `field`; without one the field stays.
const char* ReadIntField(const char* p, int& field)
{
    int n = 0;
    bool got = false;
    p = ReadIntArg(p, n, got);
    if (got)
        field = n;
    return p;
}

// BackColor's or ForeColor's word, or Color's fore[/back].
const char* ReadColours(Arg arg, const char* p, WindowStyle& acc)
{
    std::string word;
    if (arg != Arg::Color) {
        p = ReadWord(p, word);
        StoreColour(acc, arg == Arg::BackColor, word);
        return p;
    }
    p = ReadWord(p, word, true);
    StoreColour(acc, false, word);
    p = SkipBlanks(p);
    if (*p == '/') {
        p = ReadWord(SkipBlanks(p + 1), word, true);
        StoreColour(acc, true, word);
    }
    return p;
}

// What follows keyword k (colours, numbers, file names, a style name); the
// position after it.
const char* ReadKeywordArgument(const StyleKeyword& k, const char* p, const std::string& pattern,
                                WindowStyle& acc)
{
    std::string word;
    int n = 0;
    bool got = false;
    switch (k.arg) {
    case Arg::Bits: break;
    case Arg::BackColor:
    case Arg::ForeColor:
    case Arg::Color: p = ReadColours(k.arg, p, acc); break;
    case Arg::Button:
    case Arg::NoButton:
        p = ReadIntArg(p, n, got);
        if (got && n >= 1 && n <= 10)
            (k.arg == Arg::Button ? acc.shown_buttons : acc.hidden_buttons) |= 1u << (n - 1);
        break;
    case Arg::BorderWidth: p = ReadIntField(p, acc.border_width); break;
    case Arg::HandleWidth: p = ReadIntField(p, acc.handle_width); break;
    case Arg::StartsOnDesk: p = ReadIntField(p, acc.desk); break;
    case Arg::IconBox: p = ReadIconBox(p, acc); break;
    case Arg::Icon:
        p = ReadFileName(p, word);
        if (!word.empty()) {
            acc.icon_file = word;
            acc.on_bits |= STYLE_ICON_FILE;
        }
        break;
    case Arg::MiniIcon:
        p = ReadFileName(p, word);
        if (!word.empty())
            acc.mini_icon_file = word;
        break;
    case Arg::UseStyle:
        p = ReadWord(p, word);
        if (!word.empty())
            CopyNamedStyle(word, pattern, acc);
        break;
    }
    return p;
}

// The icon of the style "*" is the default icon, not an entry's.
void TakeDefaultIcon(const std::string& pattern, WindowStyle& acc)
{
    if (pattern == "*" && (acc.on_bits & STYLE_ICON_FILE)) {
        Scr.DefaultIcon = acc.icon_file;
        acc.on_bits &= ~STYLE_ICON_FILE;
        acc.icon_file.clear();
    }
}

}  // namespace

void ProcessNewStyle(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string pattern;
    const char* p = GetNextToken(action, pattern);
    if (!p || pattern.empty())
        return;

    WindowStyle acc;
    acc.name = pattern;
    acc.on_bits = STYLE_NO_FRAME_LINE | STYLE_RESERVED;
    acc.icon_box[2] = Scr.MyDisplayWidth;
    acc.icon_box[3] = Scr.MyDisplayHeight;

    // Keywords separated by commas: each sets and clears its bits, then
    // reads its argument.
    p = SkipBlanks(p);
    while (*p && *p != '\n') {
        p = SkipBlanks(p);
        const StyleKeyword* k = MatchKeyword(p);
        if (k) {
            p += strlen(k->name);
            acc.on_bits |= k->on;
            acc.off_bits |= k->off;
            p = ReadKeywordArgument(*k, p, pattern, acc);
        }
        p = SkipBlanks(p);
        if (k && *p == ',') {
            ++p;
            continue;
        }
        if (k && (*p == '\0' || *p == '\n'))
            break;
        ortz_msg(ERR, "ProcessNewStyle", "bad style command: %s", UpToLineEnd(p).c_str());
        return;
    }

    TakeDefaultIcon(pattern, acc);
    AddToList(acc);
}

StyleLookup LookInList(const char* style_name, const XClassHint* class_hint)
{
    StyleLookup out;
    out.icon_box[2] = Scr.MyDisplayWidth;
    out.icon_box[3] = Scr.MyDisplayHeight;
    const char* res_name = class_hint ? class_hint->res_name : nullptr;
    const char* res_class = class_hint ? class_hint->res_class : nullptr;
    bool has_hint = res_name || res_class;
    auto same = [](const std::string& a, const char* b) { return b && a == b; };

    for (const WindowStyle* s = Scr.TheList; s; s = s->next) {
        const char* pat = s->name.c_str();
        bool applies = has_hint
                           ? (matchWildcards(pat, res_class) || matchWildcards(pat, res_name) ||
                              same(s->name, res_class) || same(s->name, res_name))
                           : (matchWildcards(pat, style_name) || same(s->name, style_name));
        if (!applies)
            continue;
        if (!s->icon_file.empty())
            out.icon_file = s->icon_file;
        if (!s->mini_icon_file.empty())
            out.mini_icon_file = s->mini_icon_file;
        if (s->on_bits & STYLE_STARTS_ON_DESK)
            out.desk = s->desk;
        if (s->on_bits & STYLE_BORDER_WIDTH)
            out.border_width = s->border_width;
        if (s->on_bits & STYLE_FORE_COLOR)
            out.fore_colour = s->fore_colour;
        if (s->on_bits & STYLE_BACK_COLOR)
            out.back_colour = s->back_colour;
        if (s->on_bits & STYLE_HANDLE_WIDTH)
            out.handle_width = s->handle_width;
        out.flags = (out.flags | s->on_bits) & ~s->off_bits;
        out.no_button_mask = static_cast<int>(
            (static_cast<uint32_t>(out.no_button_mask) | s->hidden_buttons) & ~s->shown_buttons);
        if (s->icon_box[0] >= 0)
            for (int i = 0; i < 4; ++i)
                out.icon_box[i] = s->icon_box[i];
    }
    return out;
}
