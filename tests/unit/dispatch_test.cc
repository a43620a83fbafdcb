// ExecuteFunction against the command table, with every handler swapped
// for one that records what it was given (command_table points at the
// copy): which row a line reaches, with which rest of the line, window,
// context and origin; the fall-backs to a complex function and then to a
// module program; and the work budget of one top-level line. No X server:
// the lines run with a module slot or a complex function as their origin
// (a user's line waits for the buttons to be up), and the fall-back to a
// module is given a key press (any other event makes the starter give the
// pointer grab back first).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/functions.h"
#include "core/ortz.h"
#include "lib/msg.h"
#include "menu_fixture.h"
#include "menus/menus.h"
#include "modules/module.h"

namespace {

struct Call {
    std::string keyword;  // of the row whose handler ran
    std::string rest;
    Window w;
    ManagedWindow* tmp_win;
    int context;
    int origin;
    int event_type;  // 0 without an event
};

std::vector<Call> calls;
std::vector<std::string> errors;  // what error copies modules would get
// Run inside every recording handler, after the call is noted.
std::function<void(const Call&)> on_call;

constexpr int kMaxRows = 128;
FuncRow recording_table[kMaxRows];

template <int I>
void Record(XEvent* eventp, Window w, ManagedWindow* tmp_win, int context, const char* action,
            int* Module)
{
    calls.push_back({recording_table[I].keyword, action ? action : "(null)", w, tmp_win, context,
                     Module ? *Module : 9999, eventp ? eventp->type : 0});
    if (on_call)
        on_call(calls.back());
}

template <int... I>
constexpr std::array<CommandFn*, sizeof...(I)> MakeRecorders(std::integer_sequence<int, I...>)
{
    return {&Record<I>...};
}
constexpr auto recorders = MakeRecorders(std::make_integer_sequence<int, kMaxRows>{});

void CaptureError(const std::string& text) { errors.push_back(text); }

constexpr Window kRoot = 0x7001;
constexpr int kSlot = 7;  // the origin of the lines: a module slot
const char kNoModules[] = "/nonexistent-ortz-modules/";

class Dispatch : public MenuCommandTest {
protected:
    void SetUp() override
    {
        MenuCommandTest::SetUp();
        ASSERT_LE(func_config_size, kMaxRows);
        for (int i = 0; i < func_config_size; ++i) {
            recording_table[i] = func_config[i];
            if (recording_table[i].action)
                recording_table[i].action = recorders[static_cast<size_t>(i)];
        }
        saved_table_ = std::exchange(command_table, recording_table);
        saved_sink_ = std::exchange(ErrorTextSink, CaptureError);
        saved_path_ = std::exchange(ModulePath, kNoModules);
        saved_root_ = std::exchange(Scr.Root, kRoot);
        calls.clear();
        errors.clear();
        on_call = nullptr;
        key_ = XEvent{};
        key_.type = KeyPress;
    }
    void TearDown() override
    {
        on_call = nullptr;
        command_table = saved_table_;
        ErrorTextSink = saved_sink_;
        ModulePath = saved_path_;
        Scr.Root = saved_root_;
        MenuCommandTest::TearDown();
    }

    // Runs a line as a module's, with a key press and no window.
    void Line(const char* line, int context = C_TITLE)
    {
        ExecuteFunction(line, nullptr, &key_, context, kSlot);
    }
    static void DefineFunction(const char* name_and_line)
    {
        int origin = -2;
        add_item_to_func(nullptr, None, nullptr, C_ROOT, name_and_line, &origin);
    }
    static void AddLine(const char* line)
    {
        int origin = -2;
        add_another_item(nullptr, None, nullptr, C_ROOT, line, &origin);
    }
    static std::string NoModule(const char* word)
    {
        return std::string("No such module ") + kNoModules + word;
    }

    XEvent key_{};

private:
    const FuncRow* saved_table_ = nullptr;
    void (*saved_sink_)(const std::string&) = nullptr;
    std::string saved_path_;
    Window saved_root_ = None;
};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(Dispatch, KeywordsFoldCaseAndMatchWholeWords)
{
    const struct {
        const char* line;
        const char* keyword;  // the row that runs; null: none
        const char* rest;
    } cases[] = {
        {"Beep", "Beep", ""},
        {"beep", "Beep", ""},
        {"BEEP extra words", "Beep", "extra words"},
        // One separator goes with the keyword; the rest is as given.
        {"  Beep   spaced  out ", "Beep", "  spaced  out "},
        {"\tBeep\targ", "Beep", "arg"},
        // A keyword is quoted and escaped like any word.
        {"\"Beep\" quoted", "Beep", "quoted"},
        {"Be\\ep x", "Beep", "x"},
        // Whole words: a keyword that begins another does not shadow it.
        {"QuitScreen", "QuitScreen", ""},
        {"Quit", "Quit", ""},
        {"ExecUseSHELL /bin/sh", "ExecUseSHELL", "/bin/sh"},
        {"Exec xterm -e 'a b'", "Exec", "xterm -e 'a b'"},
        {"Raise_it 0x1", "Raise_it", "0x1"},
        {"raiselower", "RaiseLower", ""},
        {"Destroy", "Destroy", ""},
        {"DestroyModuleConfig *X", "DestroyModuleConfig", "*X"},
        {"set_mask 5", "set_mask", "5"},
        {"+ \"item\" Nop", "+", "\"item\" Nop"},
        // $$ and $w are expanded before the lookup; $0..$9 have no value here.
        {"Exec echo $$HOME $w $1", "Exec", "echo $HOME $w $1"},
        {"$$Beep", nullptr, nullptr},  // the keyword is "$Beep"
        {"Rais", nullptr, nullptr},
        {"RaiseX", nullptr, nullptr},
        {"Beep-", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        calls.clear();
        errors.clear();
        Line(c.line);
        if (!c.keyword) {
            EXPECT_TRUE(calls.empty()) << c.line << " ran " << calls[0].keyword;
            ASSERT_EQ(errors.size(), 1u) << c.line;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.line;
        EXPECT_EQ(calls[0].keyword, c.keyword) << c.line;
        EXPECT_EQ(calls[0].rest, c.rest) << c.line;
        EXPECT_TRUE(errors.empty()) << c.line << ": " << errors[0];
    }
}

TEST_F(Dispatch, EmptyLinesAndCommentsRunNoCommand)
{
    // Comments are the readers' business (ClassifyLine skips them); at the
    // dispatcher a '#' line names no command either.
    for (const char* line : {"", "   ", "\t", "# Beep", "#Beep"}) {
        calls.clear();
        Line(line);
        EXPECT_TRUE(calls.empty()) << '"' << line << "\" ran " << calls[0].keyword;
    }
    calls.clear();
    errors.clear();
    Line("  ");
    EXPECT_TRUE(errors.empty());  // a blank line is not even a module's name
}

TEST_F(Dispatch, HandlersGetTheContextTheOriginAndTheWindow)
{
    ManagedWindow win;
    win.client_window = 0x2a00003;
    constexpr Window kFrame = 0x2a00100, kOther = 0x2a00555;
    const struct {
        bool with_record;
        bool with_event;
        Window event_window;
        Window subwindow;
        Window expected;
    } cases[] = {
        {false, false, None, None, kRoot},           // no window: the root
        {false, true, kFrame, kOther, kRoot},        // an event alone names none
        {true, false, None, None, 0x2a00003},        // the record's client
        {true, true, kFrame, None, kFrame},          // the event's window
        {true, true, kFrame, kOther, kOther},        // ... or the child it names
        {true, true, 0x2a00003, kOther, 0x2a00003},  // not below the client
    };
    for (const auto& c : cases) {
        calls.clear();
        XEvent ev{};
        ev.xbutton.type = ButtonRelease;
        ev.xbutton.window = c.event_window;
        ev.xbutton.subwindow = c.subwindow;
        ExecuteFunction("Refresh now", c.with_record ? &win : nullptr,
                        c.with_event ? &ev : nullptr, C_FRAME | C_L2, kSlot);
        ASSERT_EQ(calls.size(), 1u);
        const Call& got = calls[0];
        EXPECT_EQ(got.w, c.expected) << std::hex << c.event_window << " " << c.subwindow;
        EXPECT_EQ(got.tmp_win, c.with_record ? &win : nullptr);
        EXPECT_EQ(got.context, C_FRAME | C_L2);
        EXPECT_EQ(got.origin, kSlot);
        EXPECT_EQ(got.event_type, c.with_event ? ButtonRelease : 0);
        EXPECT_EQ(got.rest, "now");
    }

    // $w names the record's client.
    calls.clear();
    ExecuteFunction("Exec echo $w", &win, nullptr, C_WINDOW, -2);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rest, "echo 0x2a00003");
    EXPECT_EQ(calls[0].origin, -2);
}

TEST_F(Dispatch, ARowWithoutAHandlerIsReportedAndNothingElseRuns)
{
    int beep = -1;
    for (int i = 0; recording_table[i].keyword[0]; ++i)
        if (std::string(recording_table[i].keyword) == "Beep")
            beep = i;
    ASSERT_GE(beep, 0);
    recording_table[beep].action = nullptr;
    DefineFunction("Beep I Refresh");  // would run if the word fell back

    Line("beep loudly");
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Contains(errors[0], "command 'Beep' is not available in this build")) << errors[0];
}

TEST_F(Dispatch, AWordThatIsNoKeywordRunsAFunctionElseStartsAModule)
{
    DefineFunction("Greet I Beep $0-$1");
    AddLine("I Exec hello $$0 \"$2\"");
    AddLine("I Function Other $3");

    Line("greet one \"two words\" x y", C_ICON);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].keyword, "Beep");
    EXPECT_EQ(calls[0].rest, "one-two words");
    EXPECT_EQ(calls[1].keyword, "Exec");
    EXPECT_EQ(calls[1].rest, "hello $0 \"x\"");
    // Function is a row like any other: here its recorder runs.
    EXPECT_EQ(calls[2].keyword, "Function");
    EXPECT_EQ(calls[2].rest, "Other y");
    for (const Call& c : calls) {
        EXPECT_EQ(c.origin, -2);  // a function's lines come from the function
        EXPECT_EQ(c.context, C_ICON);
        EXPECT_EQ(c.event_type, KeyPress);
    }
    EXPECT_TRUE(errors.empty()) << errors[0];  // a function shadows a module
    EXPECT_FALSE(desperate);

    // Neither a function nor a keyword: the module starter alone reports it.
    calls.clear();
    Line("Greeting hello");
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Contains(errors[0], "[executeModule]")) << errors[0];
    EXPECT_TRUE(Contains(errors[0], NoModule("Greeting"))) << errors[0];
    EXPECT_FALSE(desperate);

    // A keyword wins over a function of the same name.
    DefineFunction("Refresh I Beep");
    calls.clear();
    Line("refresh");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].keyword, "Refresh");
}

TEST_F(Dispatch, AFunctionsLinesSeeAPressAsARelease)
{
    DefineFunction("Press I Beep");
    XEvent press{};
    press.type = ButtonPress;
    ExecuteFunction("Press", nullptr, &press, C_ROOT, kSlot);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].event_type, ButtonRelease);
}

TEST_F(Dispatch, AFunctionLetsGoOfAWindowThatALineReleased)
{
    ManagedWindow win;
    win.client_window = 0x2a00003;
    win.prev = &Scr.OrtzRoot;
    ManagedWindow* saved_next = std::exchange(Scr.OrtzRoot.next, &win);
    DefineFunction("Twice I Beep $w");
    AddLine("I Beep $w");
    // The first line takes the window out of the list, as a release does.
    on_call = [saved_next](const Call&) { Scr.OrtzRoot.next = saved_next; };

    ExecuteFunction("Twice", &win, nullptr, C_WINDOW, kSlot);
    Scr.OrtzRoot.next = saved_next;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].tmp_win, &win);
    EXPECT_EQ(calls[0].context, C_WINDOW);
    EXPECT_EQ(calls[0].rest, "0x2a00003");
    EXPECT_EQ(calls[1].tmp_win, nullptr);
    EXPECT_EQ(calls[1].context, C_ROOT);
    EXPECT_EQ(calls[1].w, kRoot);
    EXPECT_EQ(calls[1].rest, "$w");
}

TEST_F(Dispatch, ALineThatSpendsItsBudgetStopsEverythingUnderIt)
{
    int nested_ran = 0;
    on_call = [this, &nested_ran](const Call& c) {
        if (c.keyword == "Read") {
            // Nested work counts against the top-level line.
            Line("Beep before");
            for (int i = 0; i < kMaxNestedCalls; ++i)
                ASSERT_TRUE(ChargeNestedCall("loop"));
            EXPECT_FALSE(WorkBudgetExceeded());
            EXPECT_FALSE(ChargeNestedCall("loop"));
            EXPECT_TRUE(WorkBudgetExceeded());
            Line("Beep after");  // skipped
            {
                // What runs under a fresh budget is a line of its own.
                FreshWorkBudget fresh;
                EXPECT_FALSE(WorkBudgetExceeded());
                Line("Beep fresh");
            }
            EXPECT_TRUE(WorkBudgetExceeded());
            Line("Beep after fresh");  // skipped again
            EXPECT_FALSE(ChargeNestedCall("more"));
        } else if (c.keyword == "Beep") {
            ++nested_ran;
        }
    };
    Line("Read loop  ");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].rest, "before");
    EXPECT_EQ(calls[2].rest, "fresh");
    EXPECT_EQ(nested_ran, 2);
    // Reported once, with the top-level line stripped.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Contains(errors[0], "'Read loop' stopped: more than 10000 nested reads and "
                                    "function calls (at loop)"))
        << errors[0];

    // The next top-level line has a budget of its own.
    on_call = nullptr;
    calls.clear();
    Line("Beep next");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(WorkBudgetExceeded());
}

}  // namespace
