// Every printed number of the log and the reports goes through these
// formatters; a long analysis printout formats hundreds of thousands of them.

#include <benchmark/benchmark.h>

#include "shell/number_format.h"
#include "shell/text.h"

namespace {

void BM_MiscAutoFormat(benchmark::State& state) {
    float v = 0.000123f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvelin::MiscAutoFormat(v));
        v = v * 1.37f;
        if (v > 1e6f) v = 0.000123f;
    }
}
BENCHMARK(BM_MiscAutoFormat);

void BM_Str(benchmark::State& state) {
    float v = 0.000123f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvelin::Str(v));
        v = v * 1.37f;
        if (v > 1e6f) v = 0.000123f;
    }
}
BENCHMARK(BM_Str);

}  // namespace
