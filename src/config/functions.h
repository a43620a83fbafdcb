// The command table and the dispatcher that runs one command line.
#pragma once

#include <X11/Xlib.h>

#include <string>

struct ManagedWindow;

// Every command handler has this signature: the triggering event (or null),
// the target window, its record (or null), the context bits, the rest of the
// line after the keyword, and the origin (-1 user, -2 complex function,
// 0..255 module slot).
// See HACKING.md, 'How to add ...'.
using CommandFn = void(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context,
                       const char* action, int* Module);

// Type codes of command lines; 100..999 need a target window.
enum FuncType : int {
    F_NOP = 0,
    F_BEEP = 1,
    F_QUIT = 2,
    F_RESTART = 3,
    F_REFRESH = 4,
    F_TITLE = 5,
    F_SCROLL = 6,
    F_GOTO_PAGE = 10,
    F_WINDOWLIST = 11,
    F_MOVECURSOR = 12,
    F_FUNCTION = 13,
    F_MODULE = 15,
    F_DESK = 16,
    F_CHANGE_WINDOWS_DESK = 17,
    F_EXEC = 18,
    F_POPUP = 19,
    F_WAIT = 20,
    F_CLOSE = 21,
    F_SET_MASK = 23,
    F_ADDMENU = 24,
    F_ADDFUNC = 25,
    F_STYLE = 26,
    F_EDGE_SCROLL = 27,
    F_PIXMAP_PATH = 28,
    F_ICON_PATH = 29,
    F_MODULE_PATH = 30,
    F_HICOLOR = 31,
    F_SETDESK = 32,
    F_MOUSE = 34,
    F_KEY = 35,
    F_OPAQUE = 36,
    F_XOR = 37,
    F_CLICK = 38,
    F_MENUFONT = 39,
    F_ICONFONT = 40,
    F_WINDOWFONT = 41,
    F_EDGE_RES = 42,
    F_BUTTON_STYLE = 43,
    F_READ = 44,
    F_ADDMENU2 = 45,
    F_NEXT = 46,
    F_PREV = 47,
    F_NONE = 48,
    F_STAYSUP = 49,
    F_RECAPTURE = 50,
    F_CONFIG_LIST = 51,
    F_DESTROY_MENU = 52,
    F_ZAP = 53,
    F_QUIT_SCREEN = 54,
    F_COLORMAP_FOCUS = 55,
    F_DFLT_COLORS = 57,
    F_STICKY_COLORS = 58,
    F_EXEC_SETUP = 59,
    F_MENU_COLORS = 60,
    F_RESIZE = 100,
    F_RAISE = 101,
    F_LOWER = 102,
    F_DESTROY = 103,
    F_DELETE = 104,
    F_MOVE = 105,
    F_ICONIFY = 106,
    F_STICK = 107,
    F_RAISELOWER = 108,
    F_MAXIMIZE = 109,
    F_FOCUS = 110,
    F_WARP = 111,
    F_SEND_STRING = 112,
    F_ADD_MOD = 113,
    F_DESTROY_MOD = 114,
    F_SEND_WINDOW_LIST = 1000,
    F_RAISE_IT = 2000,
};

// One row of func_config. A null action marks a command this build does
// not have yet: the dispatcher reports it instead of pretending.
struct FuncRow {
    const char* keyword;
    int type;
    CommandFn* action;
};

extern const FuncRow func_config[];
extern const int func_config_size;  // rows, the empty terminator included
// The rows FindCommand, and so ExecuteFunction, looks keywords up in:
// func_config. Only the dispatcher's unit test points it elsewhere (a copy
// whose handlers record their calls).
extern const FuncRow* command_table;

// Set while a word that is no built-in keyword is tried as a complex
// function; the function runner clears it when it finds the function.
extern bool desperate;

// Runs one command line against a window record and a context: expands
// "$w" and "$$", finds the keyword (case folded) and calls its handler with
// the rest of the line. Module is the origin: -1 the user, -2 a complex
// function, 0..255 a module slot.
void ExecuteFunction(const char* Action, ManagedWindow* tmp_win, XEvent* eventp, int context,
                     int Module);

// The work one top-level command line may cause, nested reads and function
// calls included, is bounded: a file that reads itself twice, or a function
// that calls itself twice, would otherwise run for ever in effect under the
// depth limits. Past either budget the rest of that command line is skipped
// and reported once.
// See HACKING.md, 'Rules of the speed-ups'.
constexpr long kMaxCommandsPerLine = 1000000;  // command lines run
constexpr int kMaxNestedCalls = 10000;         // Read, PipeRead and complex functions
struct WorkBudget {
    int depth = 0;         // ExecuteFunction calls under way
    long commands = 0;     // command lines begun under the top-level one
    int nested_calls = 0;  // reads and function calls begun under it
    bool exceeded = false;
    std::string line;  // the top-level line, for the one report
};
// What runs while one lives counts as a top-level command line of its own
// (start-up's functions after the first Read); the outer budget is restored.
class FreshWorkBudget {
public:
    FreshWorkBudget();
    ~FreshWorkBudget();
    FreshWorkBudget(const FreshWorkBudget&) = delete;
    FreshWorkBudget& operator=(const FreshWorkBudget&) = delete;

private:
    WorkBudget saved_;
};
// Counts one Read, PipeRead or complex-function call under the current
// command line; false (and the budget is spent) when one too many.
bool ChargeNestedCall(const char* what);
// True once the current top-level command line has spent its budget.
bool WorkBudgetExceeded();
// The row of a command keyword (case folded), or null for a word that is
// no built-in command.
const FuncRow* FindCommand(const char* keyword);
// The type code of a command line, matching keywords by prefix.
int find_func_type(const char* action);
// Substitutes $0..$9 from args, $w with the record's client window, $$.
std::string expand(const char* input, const char* const args[10], ManagedWindow* tmp_win);

// Lets a command that needs a window have the user pick one with the
// pointer (cursor-table entry `cursor`) unless the triggering event already
// gives it. True means: do not run the command (selection refused; the bell
// has rung). On false, w, tmp_win and context designate the chosen window.
// FinishEvent is the event type that ends the selection (ButtonRelease for
// window commands, ButtonPress for complex functions).
bool DeferExecution(XEvent* eventp, Window& w, ManagedWindow*& tmp_win, int& context, int cursor,
                    int FinishEvent);
// Grabs the pointer on the root with cursor-table entry `cursor`, moving
// the focus out of the way (it is saved and given back by UngrabEm); false
// when the grab was refused 1000 times.
bool GrabEm(int cursor);
// Releases the grab of GrabEm and gives the saved focus back.
void UngrabEm();

CommandFn Nop_func;  // Nop and Title: nothing
CommandFn Bell;      // Beep: rings the bell
