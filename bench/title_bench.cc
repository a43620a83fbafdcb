// Title redraws with a core font and with an Xft font: 2000 title bars on
// one Xvfb screen, redrawn through SetTitleBar as a focus change does (the
// old window inactive, the new one active), each pass ended by a round trip
// so the server's drawing is counted too. Needs DISPLAY (bench/run.sh
// starts a private Xvfb).
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/ortz.h"
#include "decor/borders.h"
#include "decor/colors.h"
#include "decor/font.h"

namespace {

constexpr int kTitles = 2000, kColumns = 20, kWidth = 240, kHeight = 24;

struct Titles {
    std::vector<std::unique_ptr<ManagedWindow>> windows;

    Titles()
    {
        XSetWindowAttributes attr{};
        attr.override_redirect = True;
        attr.background_pixel = Scr.DefaultBack;
        const char* names[] = {"xterm: ~/src/ortzen", "Grüße ✓ Ελληνικά 日本語",
                               "Mozilla Firefox — Start Page", "emacs@host: notes.txt"};
        for (int i = 0; i < kTitles; ++i) {
            auto t = std::make_unique<ManagedWindow>();
            t->flags = HAS_TITLE;
            t->title_width = kWidth;
            t->title_height = kHeight;
            t->left_button_count = t->right_button_count = 1;
            t->text_pixel = Scr.DefaultFore;
            t->back_pixel = Scr.DefaultBack;
            t->name = names[i % 4];
            t->title_window = XCreateWindow(dpy, Scr.Root, (i % kColumns) * kWidth,
                                            (i / kColumns) * kHeight, kWidth, kHeight, 0,
                                            CopyFromParent, InputOutput, CopyFromParent,
                                            CWOverrideRedirect | CWBackPixel, &attr);
            XMapWindow(dpy, t->title_window);
            windows.push_back(std::move(t));
        }
        XSync(dpy, True);  // the Expose events are of no interest
    }
};

Titles* titles = nullptr;

void UseFont(const char* name)
{
    if (!OpenFontOrFixed(name, Scr.WindowFont)) {
        fprintf(stderr, "cannot open %s\n", name);
        exit(1);
    }
}

// Focus moving along all 2000 windows: each step redraws two titles.
void FocusChanges(benchmark::State& state, const char* font)
{
    UseFont(font);
    auto& w = titles->windows;
    for (auto _ : state) {
        for (int i = 1; i < kTitles; ++i) {
            SetTitleBar(w[static_cast<size_t>(i - 1)].get(), false, false);
            SetTitleBar(w[static_cast<size_t>(i)].get(), true, false);
        }
        XSync(dpy, False);
    }
    state.SetItemsProcessed(state.iterations() * 2 * (kTitles - 1));
}

// Every title drawn once, as after a WindowFont change.
void AllTitles(benchmark::State& state, const char* font)
{
    UseFont(font);
    for (auto _ : state) {
        for (auto& t : titles->windows)
            SetTitleBar(t.get(), false, true);
        XSync(dpy, False);
    }
    state.SetItemsProcessed(state.iterations() * kTitles);
}

constexpr const char* kCore = "fixed";  // the default: ISO 8859-1
constexpr const char* kCoreUnicode = "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso10646-1";
constexpr const char* kXft = "xft:DejaVu Sans:size=9";

}  // namespace

BENCHMARK_CAPTURE(FocusChanges, core, kCore)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FocusChanges, core_unicode, kCoreUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FocusChanges, xft, kXft)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AllTitles, core, kCore)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AllTitles, core_unicode, kCoreUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AllTitles, xft, kXft)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "title_bench: cannot open the display\n");
        return 1;
    }
    Scr.screen = DefaultScreen(dpy);
    Scr.Root = RootWindow(dpy, Scr.screen);
    Scr.d_depth = DefaultDepth(dpy, Scr.screen);
    InitDisplayScale();
    InitDecorationGCs();
    Scr.DefaultFore = BlackPixel(dpy, Scr.screen);
    Scr.DefaultBack = WhitePixel(dpy, Scr.screen);
    Scr.HiColors_fore = WhitePixel(dpy, Scr.screen);
    Scr.HiColors_back = BlackPixel(dpy, Scr.screen);
    Scr.ButtonWidth = 22;
    Titles all;
    titles = &all;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
