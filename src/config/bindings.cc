// Mouse and key bindings: parsing of Mouse and Key lines, removal lines,
// lookups for the input handlers and the passive grabs on new windows.
#include "config/bindings.h"

#include <X11/XKBlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/ortz.h"
#include "lib/msg.h"
#include "lib/strutils.h"

// clang-format off
const ContextLetter win_contexts[] = {
//   letter  bits
    { 'w',   C_WINDOW },
    { 't',   C_TITLE },
    { 'i',   C_ICON },
    { 'r',   C_ROOT },
    { 'f',   C_FRAME },
    { 's',   C_SIDEBAR },
    { '1',   C_L1 },
    { '3',   C_L2 },
    { '5',   C_L3 },
    { '7',   C_L4 },
    { '9',   C_L5 },
    { '2',   C_R1 },
    { '4',   C_R2 },
    { '6',   C_R3 },
    { '8',   C_R4 },
    { '0',   C_R5 },
    { 'a',   C_ALL },
    { 0,     0 },
};

const ContextLetter key_modifiers[] = {
//   letter  bits
    { 's',   ShiftMask },
    { 'c',   ControlMask },
    { 'm',   Mod1Mask },
    { '1',   Mod1Mask },
    { '2',   Mod2Mask },
    { '3',   Mod3Mask },
    { '4',   Mod4Mask },
    { '5',   Mod5Mask },
    { 'a',   AnyModifier },
    { 'n',   0 },
    { 0,     0 },
};
// clang-format on

int find_context(const char* word, const ContextLetter* table, const char* line)
{
    int bits = 0;
    for (const char* p = word; *p; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        const ContextLetter* e = table;
        while (e->letter && e->letter != c)
            ++e;
        if (e->letter)
            bits |= e->bits;
        else
            ortz_msg(ERR, "find_context", "bad context in line %s", line);
    }
    return bits;
}

static void PushBinding(bool is_mouse, int button_or_key, const char* key_name, int context,
                        int modifiers, const char* action)
{
    auto* b = new Binding;
    b->is_mouse = is_mouse;
    b->button_or_key = button_or_key;
    if (key_name)
        b->key_name = stripcpy(key_name);
    b->context = context;
    b->modifiers = modifiers;
    b->action = stripcpy(action);
    b->next = Scr.AllBindings;
    Scr.AllBindings = b;
}

void remove_binding(int context, int modifiers, int button, KeySym keysym, bool is_mouse)
{
    int keycode = is_mouse ? 0 : XKeysymToKeycode(dpy, keysym);
    // A Key line binds every key that carries the symbol unshifted; its
    // removal line takes all of them away, not only the first such key.
    auto same_key = [&](const Binding* b) {
        return b->button_or_key == keycode ||
               XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(b->button_or_key), 0, 0) == keysym;
    };
    Binding** link = &Scr.AllBindings;
    while (Binding* b = *link) {
        bool same = b->is_mouse == is_mouse &&
                    (is_mouse ? b->button_or_key == button : same_key(b)) &&
                    b->context == context && b->modifiers == modifiers;
        if (same) {
            *link = b->next;
            delete b;
        } else {
            link = &b->next;
        }
    }
}

void DestroyAllBindings()
{
    while (Binding* b = Scr.AllBindings) {
        Scr.AllBindings = b->next;
        delete b;
    }
}

// Reads the next token as a word of at most 19 characters; false when none.
static bool ReadWord(const char*& text, std::string& word)
{
    text = GetNextToken(text, word);
    if (word.empty())
        return false;
    if (word.size() > 19)
        word.resize(19);
    return true;
}

static const char* SkipBlanks(const char* text)
{
    while (text && (*text == ' ' || *text == '\t'))
        ++text;
    return text;
}

static bool IsRemoval(const char* rest) { return !rest || !*rest || *rest == '-'; }

// The 1-based number of the highest bit of `bits` among the five title-button
// bits that start at `first`; 0 when none is set.
static int HighestButtonSlot(int bits, int first)
{
    int slot = 0;
    for (int i = 0; i < MAX_BUTTONS; ++i)
        if (bits & (first << i))
            slot = i + 1;
    return slot;
}

static void WarnAnyModifier(int modifiers, const char* routine)
{
    if ((modifiers & AnyModifier) && (modifiers & ~AnyModifier))
        ortz_msg(WARN, routine,
                 "Binding specified AnyModifier and other modifers too. Excess modifiers will be "
                 "ignored.");
}

// A word that is one integer and nothing else (saturated, so that no huge
// number wraps round to a valid button).
static bool ReadWholeInt(const char* word, int& value)
{
    return ReadInt(word, value) && *word == '\0';
}

void ParseMouseEntry(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    const char* line = action ? action : "";
    const char* rest = line;
    std::string button_word, context_word, modifier_word;
    int button = 0;
    rest = GetNextToken(rest, button_word);
    // A button is a plain non-negative number; "1x" or "-1" is no button.
    bool ok = !button_word.empty() && ReadWholeInt(button_word.c_str(), button) && button >= 0 &&
              ReadWord(rest, context_word) && ReadWord(rest, modifier_word);
    if (!ok) {
        ortz_msg(ERR, "ParseMouseEntry", "Mouse binding: Syntax error in line %s", line);
        return;
    }

    int context = find_context(context_word.c_str(), win_contexts, line);
    int modifiers = find_context(modifier_word.c_str(), key_modifiers, line);

    rest = SkipBlanks(rest);
    if (IsRemoval(rest)) {
        remove_binding(context, modifiers, button, NoSymbol, true);
        return;
    }

    // Frames get as many title buttons as the outermost bound slot needs.
    if (context != C_ALL) {
        int left = HighestButtonSlot(context, C_L1);
        int right = HighestButtonSlot(context, C_R1);
        if (left > Scr.nr_left_buttons)
            Scr.nr_left_buttons = left;
        if (right > Scr.nr_right_buttons)
            Scr.nr_right_buttons = right;
    }

    WarnAnyModifier(modifiers, "ParseMouseEntry");

    // An unmodified window binding takes the button away from click-to-focus:
    // the click runs the binding instead of only focusing.
    if ((context & C_WINDOW) && (modifiers == 0 || modifiers == AnyModifier) && button >= 1 &&
        button <= 8)
        Scr.buttons2grab &= static_cast<unsigned char>(~(1u << (button - 1)));

    PushBinding(true, button, nullptr, context, modifiers, rest);
}

// The key codes whose unshifted symbol is `keysym`, highest first: the
// order one Key line leaves in the list.
static std::vector<int> KeycodesOf(KeySym keysym)
{
    std::vector<int> codes;
    int min_code = 0, max_code = 0;
    XDisplayKeycodes(dpy, &min_code, &max_code);
    for (int code = max_code; code >= min_code; --code)
        if (keysym != NoSymbol &&
            XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(code), 0, 0) == keysym)
            codes.push_back(code);
    return codes;
}

void ParseKeyEntry(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    const char* line = action ? action : "";
    const char* rest = line;
    std::string key_word, context_word, modifier_word;
    if (!ReadWord(rest, key_word) || !ReadWord(rest, context_word) ||
        !ReadWord(rest, modifier_word)) {
        ortz_msg(ERR, "ParseKeyEntry", "Syntax error in line %s", line);
        return;
    }

    int context = find_context(context_word.c_str(), win_contexts, line);
    int modifiers = find_context(modifier_word.c_str(), key_modifiers, line);

    // A name the server cannot type is ignored without a word.
    KeySym keysym = XStringToKeysym(key_word.c_str());
    if (keysym == NoSymbol || XKeysymToKeycode(dpy, keysym) == 0)
        return;

    rest = SkipBlanks(rest);
    if (IsRemoval(rest)) {
        remove_binding(context, modifiers, 0, keysym, false);
        return;
    }

    WarnAnyModifier(modifiers, "ParseKeyEntry");

    // Every key whose unshifted symbol is the named one gets the binding;
    // each goes to the front, so the list holds them highest first.
    std::vector<int> codes = KeycodesOf(keysym);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        PushBinding(false, *code, key_word.c_str(), context, modifiers, rest);
}

void RebindKeys()
{
    // One Key line made a run of records that differ only in the key code.
    auto same_line = [](const Binding* a, const Binding* b) {
        return !b->is_mouse && b->key_name == a->key_name && b->context == a->context &&
               b->modifiers == a->modifiers && b->action == a->action;
    };
    Binding* rest = Scr.AllBindings;
    Binding** tail = &Scr.AllBindings;
    while (Binding* first = rest) {
        rest = first->next;
        if (first->is_mouse) {
            *tail = first;
            tail = &first->next;
            continue;
        }
        while (rest && same_line(first, rest)) {
            Binding* dup = rest;
            rest = rest->next;
            delete dup;
        }
        std::vector<int> codes = KeycodesOf(XStringToKeysym(first->key_name.c_str()));
        if (codes.empty())
            codes.push_back(0);
        for (size_t i = 0; i < codes.size(); ++i) {
            Binding* b = i == 0 ? first : new Binding(*first);
            b->button_or_key = codes[i];
            *tail = b;
            tail = &b->next;
        }
    }
    *tail = nullptr;
}

static bool ModifiersMatch(int bound, unsigned state)
{
    return bound == AnyModifier || static_cast<unsigned>(bound) == (state & mods_used);
}

Binding* FindButtonBinding(int button, unsigned state, int context)
{
    for (Binding* b = Scr.AllBindings; b; b = b->next)
        if (b->is_mouse && (b->button_or_key == button || b->button_or_key == 0) &&
            (b->context & context) && ModifiersMatch(b->modifiers, state))
            return b;
    return nullptr;
}

int NormalizeKeycode(int keycode)
{
    KeySym sym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(keycode), 0, 0);
    int code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym) & 0xff;
    return code ? code : keycode;
}

Binding* FindKeyBinding(int keycode, unsigned state, int context)
{
    int code = NormalizeKeycode(keycode);
    for (Binding* b = Scr.AllBindings; b; b = b->next)
        if (!b->is_mouse && b->button_or_key == code && (b->context & context) &&
            ModifiersMatch(b->modifiers, state))
            return b;
    return nullptr;
}

// Grabs with the bound modifiers and, so that Caps Lock does not matter,
// with Caps Lock added; AnyModifier already covers it.
template <class GrabOne>
static void GrabBothLockStates(int modifiers, GrabOne grab)
{
    grab(static_cast<unsigned>(modifiers));
    if (modifiers != AnyModifier)
        grab(static_cast<unsigned>(modifiers) | LockMask);
}

void GrabButtons(ManagedWindow* tmp_win)
{
    if (!tmp_win)
        return;
    for (Binding* b = Scr.AllBindings; b; b = b->next) {
        if (!b->is_mouse || !(b->context & C_WINDOW) || b->action.empty())
            continue;
        int first = b->button_or_key, last = b->button_or_key;
        if (first == 0) {
            first = 1;
            last = 3;
        }
        for (int button = first; button <= last; ++button)
            GrabBothLockStates(b->modifiers, [&](unsigned mods) {
                XGrabButton(dpy, static_cast<unsigned>(button), mods, tmp_win->client_window, True,
                            ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync,
                            None, Scr.OrtzCursors[DEFAULT]);
            });
    }
}

void GrabKeys(ManagedWindow* tmp_win)
{
    if (!tmp_win || !tmp_win->frame_window)
        return;
    constexpr int frame_contexts = C_WINDOW | C_TITLE | C_SIDEBAR | C_LALL | C_RALL;
    for (Binding* b = Scr.AllBindings; b; b = b->next) {
        if (b->is_mouse || !(b->context & frame_contexts) || b->button_or_key == 0)
            continue;
        GrabBothLockStates(b->modifiers, [&](unsigned mods) {
            XGrabKey(dpy, b->button_or_key, mods, tmp_win->frame_window.get(), True, GrabModeAsync,
                     GrabModeAsync);
        });
    }
}
