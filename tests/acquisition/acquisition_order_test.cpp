// The acquisition order of the channels on each spectrometer.

#include <gtest/gtest.h>

#include <vector>

#include "acquisition/acquisition_order.h"
#include "acquisition_fixture.h"
#include "base/settings.h"
#include "database/current_parameters.h"

namespace tarvelin {
namespace {

// Builds small samples from a table, has GetOptOrder number their channels, and compares the
// numbers with those expected. Numbering restarts at 1 on each spectrometer, so two channels on
// different motors can share a number.
class AcquisitionOrderTest : public test::AcquisitionTest {
protected:
    struct Channel {
        int motor;
        float onPeak = 0;
        // Input to rule 3 only, which ranks the given numbers: 5, 9, 7 become 1, 3, 2.
        int order = 0;
        float kiloVolts = 15;  // the condition that tells groups apart
    };
    // Element, line and take-off are the same for every channel, so only motor, position, order
    // and kilovolts can affect the result.
    static SampleRecord Make(const std::vector<Channel>& channels, bool combined = false) {
        SampleRecord s;
        InitSample(s);
        s.CombinedConditionsFlag = combined;
        int i = 0;
        for (const Channel& c : channels) {
            // Raised before use because channels count from 1; element 0 of each array stays as
            // InitSample left it.
            ++i;
            s.Symbol[i] = "Si";
            s.Xray[i] = "ka";
            s.Motor[i] = static_cast<std::int16_t>(c.motor);
            s.OnPeak[i] = c.onPeak;
            s.Order[i] = static_cast<std::int16_t>(c.order);
            s.KiloVoltsArray[i] = c.kiloVolts;
            s.TakeOffArray[i] = 40;
        }
        s.ChannelCount = s.AnalyzedChannelCount = static_cast<std::int16_t>(i);
        return s;
    }
    // GetOptOrder must leave the same numbers in the sample and in CurrentParameters. A mismatch
    // is reported by channel but does not stop the loop, so the full list still reaches the
    // caller.
    static std::vector<int> Orders(const SampleRecord& s) {
        std::vector<int> out;
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
            out.push_back(s.Order[i]);
            EXPECT_EQ(CurrentParameters.CurOrderNumber[i], s.Order[i]) << i;
        }
        return out;
    }
};

TEST_F(AcquisitionOrderTest, EachRuleOrdersTheChannelsOfEachSpectrometer) {
    // Makes motors 1 to 3 tunable, so motor 4 in the table lies past them and expects order 0.
    Settings.NumberOfTunableSpecs = 3;
    const struct Case {
        const char* name;
        int rule;
        std::vector<Channel> channels;
        bool combined;
        // One entry per channel, in channel order: positions 40000, 20000, 30000 ascending give 3,
        // 1, 2.
        std::vector<int> expected;
    } cases[] = {
        {"channel number", 0, {{2}, {1}, {2}}, false, {1, 1, 2}},
        {"ascending", 1, {{1, 40000}, {1, 20000}, {1, 30000}}, false, {3, 1, 2}},
        {"descending", 2, {{1, 40000}, {1, 20000}, {1, 30000}}, false, {1, 3, 2}},
        {"user numbers ranked", 3, {{1, 0, 5}, {1, 0, 9}, {1, 0, 7}}, false, {1, 3, 2}},
        {"a fixed channel is first; one past the tunable ones has none", 1, {{0}, {1, 5}, {4, 1}}, false, {1, 1, 0}},
        {"combined: groups A B A B C", 2,
         {{1, 0, 0, 10}, {1, 0, 0, 20}, {1, 0, 0, 10}, {1, 0, 0, 20}, {1, 0, 0, 30}}, true, {1, 4, 2, 3, 5}},
        {"combined: A A B", 0, {{1, 0, 0, 10}, {1, 0, 0, 10}, {1, 0, 0, 20}}, true, {1, 2, 3}},
        // Every spectrometer takes the conditions in one order, that of their
        // first channels: spectrometer 2 counts its A channel (4) first though
        // its B channel (3) comes first.
        {"combined: A B on 1, B A on 2", 0, {{1, 0, 0, 10}, {1, 0, 0, 20}, {2, 0, 0, 20}, {2, 0, 0, 10}}, true,
         {1, 2, 2, 1}},
        {"combined: C B A ranked by their first channels on three spectrometers", 0,
         {{1, 0, 0, 30}, {2, 0, 0, 20}, {3, 0, 0, 10}, {1, 0, 0, 10}, {2, 0, 0, 30}, {3, 0, 0, 20}}, true,
         {1, 2, 2, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        SampleRecord s = Make(c.channels, c.combined);
        // Overwrites s.Order in place, so each case needs its own fresh sample.
        GetOptOrder(c.rule, s);
        EXPECT_EQ(Orders(s), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tarvelin
