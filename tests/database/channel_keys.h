#pragma once
// Samples reduced to what identifies their channels in the per-run tables:
// element, x-ray line, spectrometer and crystal.

#include <initializer_list>

#include "base/sample_record.h"

namespace tarvelin::test {

struct Chan {
    const char* symbol;
    const char* xray;
    int motor;
    const char* crystal;
};

// A sample of these channels, the first `analysed` analysed and the rest
// specified elements.
inline SampleRecord SampleOfChannels(int analysed, std::initializer_list<Chan> channels) {
    SampleRecord s;
    for (const Chan& c : channels) {
        const int i = ++s.ChannelCount;
        s.Symbol[i] = c.symbol;
        s.Xray[i] = c.xray;
        s.Motor[i] = static_cast<std::int16_t>(c.motor);
        s.Crystal[i] = c.crystal;
    }
    s.AnalyzedChannelCount = static_cast<std::int16_t>(analysed);
    return s;
}

}  // namespace tarvelin::test
