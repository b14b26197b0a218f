#pragma once
// What the window benchmarks' main does: an application, offscreen unless
// the caller chose a platform (the 3-D view needs a real display), around
// the benchmarks.

#include <benchmark/benchmark.h>

#include <QApplication>

namespace tarvelin::bench {

inline int RunWindowBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tarvelin::bench
