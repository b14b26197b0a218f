// The wavescan window's graph: adding a point to a graph of 1,000 points and
// redrawing it offscreen (aim: under 2 ms, so a scan's graphs keep up with
// its tick).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>

#include "acquisition/wavescan.h"
#include "acquisition/windows/FormWAVESCAN.h"
#include "base/windows/graph_adapter.h"
#include "base/settings.h"

namespace {

using namespace tarvelin;

void BM_AddPointAndRedrawGraphOfThousandPoints(benchmark::State& state) {
    Settings.NumberOfTunableSpecs = 1;
    FormWAVESCAN* w = ShowFormWAVESCAN();
    WavescanInitGraph(1, 1000, 0, 1000, "Fe ka LIF");
    for (int p = 1; p <= 999; ++p)
        WavescanUpdateGraph(0, 1, static_cast<std::int16_t>(p), static_cast<float>(p),
                            static_cast<float>(100 + 50 * std::sin(p / 30.0)), 0);
    int point = 1000;
    for (auto _ : state) {
        WavescanUpdateGraph(1, 1, static_cast<std::int16_t>(point), static_cast<float>(point), 120, 0);
        w->GraphWavescan[0]->repaint();
        point = point < 1000 ? point + 1 : 1000;
    }
    delete w;
}
BENCHMARK(BM_AddPointAndRedrawGraphOfThousandPoints)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
