// Every printed number of the log and the reports goes through these
// formatters; a long analysis printout formats hundreds of thousands of them.

#include <benchmark/benchmark.h>

#include "base/number_format.h"
#include "base/text.h"

namespace {

// Formats values sweeping from 1e-4 to 1e6, so every size row is used.
template <std::string (*Format)(float)>
void BM_Format(benchmark::State& state) {
    float v = 0.000123f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format(v));
        v = v * 1.37f;
        if (v > 1e6f) v = 0.000123f;
    }
}

std::string PlainText(float v) { return tarvelin::Str(v); }

BENCHMARK(BM_Format<tarvelin::MiscAutoFormat>)->Name("MiscAutoFormat");
BENCHMARK(BM_Format<PlainText>)->Name("Str");

}  // namespace
