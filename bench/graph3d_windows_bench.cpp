// A 3-D stage map of 6,000 points loaded into the three-dimensional view and
// drawn (goal: below 200 ms). It needs OpenGL: run it on a virtual X display,
//   xvfb-run -a env QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 bench/graph3d_windows_bench

#include <benchmark/benchmark.h>

#include <QWidget>

#include "reports/windows/graph3d.h"
#include "windows_bench_main.h"

namespace {

tarvelin::PlotGraphData Map(int points) {
    tarvelin::PlotGraphData d;
    d.m = points;
    d.j = 1;
    d.XText = "X Stage Coordinates";
    d.MiddleText = "Y Stage Coordinates";
    d.YTexts = {"Fe Elemental Percents"};
    std::vector<double> y, z;
    for (int p = 0; p < points; ++p) {
        d.X.push_back(p % 80);
        y.push_back(p / 80);
        z.push_back(50 + (p % 13));
    }
    d.Y = {z};
    d.Middle = {y};
    return d;
}

void BM_Graph3DRedrawSixThousandPoints(benchmark::State& state) {
    if (!tarvelin::Graph3DAvailable()) {
        state.SkipWithError("no OpenGL on this display: run under xvfb-run with QT_QPA_PLATFORM=xcb");
        return;
    }
    QWidget parent;
    tarvelin::Graph3DView view(&parent);
    parent.resize(800, 600);
    parent.show();
    const tarvelin::PlotGraphData data = Map(6000);
    for (auto _ : state) {
        view.Load(data);
        benchmark::DoNotOptimize(view.Render(QSize(800, 600)));
    }
}
BENCHMARK(BM_Graph3DRedrawSixThousandPoints)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tarvelin::bench::RunWindowBenchmarks(argc, argv); }
