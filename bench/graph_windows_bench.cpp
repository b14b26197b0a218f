// Drawing a graph of several sets of 10,000 points each, with the markers of
// a wavescan drawn on every paint, and a zoom that redraws it: what keeps a
// plot responsive.

#include <benchmark/benchmark.h>

#include <cmath>

#include "base/windows/graph_adapter.h"
#include "base/zoom.h"
#include "windows_bench_main.h"

namespace {

void Fill(tarvelin::TarvGraph& g, int sets, int points) {
    g.SetGraphType(6);
    g.SetSetsAndPoints(sets, points);
    g.SetSymbolStyle(4);
    for (int s = 1; s <= sets; ++s)
        for (int p = 1; p <= points; ++p) {
            g.SetXPosition(s, p, p);
            g.SetValue(s, p, 100 + 50 * std::sin(p / 300.0 + s) + s * 10);
        }
}

void BM_DrawTenThousandPointsPerSet(benchmark::State& state) {
    tarvelin::TarvGraph g;
    g.resize(800, 500);
    Fill(g, static_cast<int>(state.range(0)), 10000);
    // Forty markers, as a wavescan with its line list draws them on each paint.
    g.SetPaintEvents(true);
    g.SDKPaint = [&g] {
        for (int i = 0; i < 40; ++i) {
            g.GSLineAbs(60 + 15 * i, 50, 60 + 15 * i, 300, 4);
            g.GSRText(60 + 15 * i, 300, " Fe ka1", 4);
        }
    };
    for (auto _ : state) g.Draw();
}
BENCHMARK(BM_DrawTenThousandPointsPerSet)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ZoomDragOverTenThousandPoints(benchmark::State& state) {
    tarvelin::TarvGraph g;
    g.resize(800, 500);
    Fill(g, 4, 10000);
    g.Draw();
    for (auto _ : state) {
        // A drag of twenty moves, then the release that zooms and redraws.
        tarvelin::ZoomSDKPress(1, 100, 400, 2000, 200, true, g);
        for (int i = 0; i < 20; ++i) tarvelin::ZoomSDKTrack(100 + 10 * i, 400 - 10 * i, 0, 0, g);
        tarvelin::ZoomSDKPress(2, 300, 200, 6000, 80, true, g);
        g.SetAxesAutomatic();
    }
}
BENCHMARK(BM_ZoomDragOverTenThousandPoints)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tarvelin::bench::RunWindowBenchmarks(argc, argv); }
