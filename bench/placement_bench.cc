// The smart-placement search on full screens: the fast search against the
// plain scan, for 10 to 1000 frames on 1024x768 and 3840x2160.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "free_spot_scan.h"
#include "ops/free_spot.h"

namespace {

constexpr int kScreens[][2] = {{1024, 768}, {3840, 2160}};
constexpr int kNewW = 200, kNewH = 150;  // the new frame, borders included

// n frames tiling the whole screen with one-pixel gaps (too narrow for any
// frame, touching counting as overlap), so no spot is free. They are
// listed bottom row first, each row from the left: at every spot the
// scan's walk passes the rows below before it finds a frame in the way,
// and that frame is the leftmost one, so the jump past it is the shortest.
std::vector<SpotRect> FullScreen(int n, int sw, int sh)
{
    const int columns = static_cast<int>(std::ceil(std::sqrt(double(n) * sw / sh)));
    const int rows = (n + columns - 1) / columns;
    const int ch = (sh + rows - 1) / rows;
    std::vector<SpotRect> frames;
    for (int r = rows - 1; r >= 0; --r) {
        // The last row may be short: its frames widen to fill it.
        const int in_row = r == rows - 1 ? n - r * columns : columns;
        const int cw = (sw + in_row - 1) / in_row;
        for (int c = 0; c < in_row; ++c)
            frames.push_back({c * cw, r * ch, cw - 1, ch - 1});
    }
    return frames;
}

template <Spot (*Search)(std::span<const SpotRect>, int, int, int, int)>
void Placement(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int sw = kScreens[state.range(1)][0], sh = kScreens[state.range(1)][1];
    const std::vector<SpotRect> frames = FullScreen(n, sw, sh);
    if (Search(frames, kNewW, kNewH, sw, sh).x != -1)
        state.SkipWithError("the layout leaves a spot free");
    for (auto _ : state)
        benchmark::DoNotOptimize(Search(frames, kNewW, kNewH, sw, sh));
    state.SetLabel(std::to_string(sw) + "x" + std::to_string(sh));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int screen = 0; screen < 2; ++screen)
        for (int n : {10, 100, 500, 1000})
            b->Args({n, screen});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(Placement<FirstFreeSpot>)->Name("fast")->Apply(Sizes);
BENCHMARK(Placement<ScanFreeSpot>)->Name("scan")->Apply(Sizes);
BENCHMARK_MAIN();
