// The memory the log window holds over an unattended night: every automated
// point writes its printout to the log (about 1,500 characters a point on the
// simulated instrument), the log timer flushes it into the window, and the
// window drops its start beyond LogWindowBufferSize. Reported, not timed: the
// heap in use per point once the window is full (aim: 0 bytes, whatever the
// number of points), and the heap the window holds at the end.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include <memory>
#include <string>

#include "base/log.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/windows/qt_operator.h"
#include "memory_use.h"
#include "windows_bench_main.h"

namespace {

using namespace tarvelin;

// The log of one point: the data line's printout, a line per channel.
void WritePoint(int point) {
    IOWriteLog("Un    " + std::to_string(point) + " basalt, Results in Elemental Weight Percents");
    for (int c = 1; c <= 14; ++c)
        IOWriteLog("  Fe ka   Spec 1 LIF   48000.0   " + std::to_string(1000 + point % 97) +
                   ".25    12.50    11.75    1.0000    0.0950   20.004   " + std::to_string(c) + "    G");
}

void BM_LogWindowOverAnAutomatedNight(benchmark::State& state) {
    const auto points = static_cast<int>(state.range(0));
    Settings.LogWindowBufferSize = 512000;
    for (auto _ : state) {
        auto log = std::make_unique<QPlainTextEdit>();
        auto previous = SetOperator(std::make_unique<QtOperator>());
        QtOperator::SetLogWindow(log.get());
        const double start = bench::HeapInUse();
        double half = start;
        for (int p = 1; p <= points; ++p) {
            WritePoint(p);
            IODumpLog();  // the log timer's flush
            // The timer fires from the event loop, which then delivers what
            // the flush posted (the scroll bar's new range among them).
            QCoreApplication::sendPostedEvents();
            if (p == points / 2) half = bench::HeapInUse();
        }
        const double end = bench::HeapInUse();
        state.counters["window_chars"] = static_cast<double>(Operator().LogWindowLength());
        state.counters["heap_held_KB"] = (end - start) / 1024.0;
        state.counters["heap_per_point_second_half_B"] = (end - half) / (points - points / 2);
        QtOperator::SetLogWindow(nullptr);
        SetOperator(std::move(previous));
    }
}

BENCHMARK(BM_LogWindowOverAnAutomatedNight)->Arg(2000)->Arg(10000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tarvelin::bench::RunWindowBenchmarks(argc, argv); }
