// Channel and counter lookups, the combined-conditions grouping and the
// confirmation before the Faraday cup comes out.

#include <gtest/gtest.h>

#include <vector>

#include "acquisition/channel_lookups.h"
#include "acquisition_fixture.h"

namespace tarvelin {
namespace {

class ChannelLookupsTest : public test::AcquisitionTest {};

TEST_F(ChannelLookupsTest, LookupsFindTheFirstMatchingChannel) {
    Tables.ScalerLabels[2] = "Fe";  // a second counter labelled like a fixed element
    Settings.NumberOfFixedSpecs = 2;
    Settings.NumberOfTunableSpecs = 1;
    Tables.ScalerLabels[1] = "Fe";
    SampleRecord s;
    AddChannel(s, "Fe", 1, 1);  // 1: tunable Fe before the fixed one
    AddChannel(s, "Mg", 1, 3);  // 2: order 2 is missing on spectrometer 1
    AddChannel(s, "Fe", 0, 0);  // 3: the fixed Fe
    AddChannel(s, "Ca", 1, 2);  // 4

    struct Case {
        const char* what;
        std::int16_t got, want;
    };
    const Case cases[] = {
        {"order 1 on spectrometer 1", RealTimeGetChannelNumber(1, 1, s), 1},
        {"order 2 on spectrometer 1", RealTimeGetChannelNumber(1, 2, s), 4},
        {"order 4 is past the last", RealTimeGetChannelNumber(1, 4, s), 0},
        {"no channel on spectrometer 2", RealTimeGetChannelNumber(2, 1, s), 0},
        {"tunable counter 3", RealTimeGetChannelNumber2(3, s), 1},
        {"fixed counter 1 by its label", RealTimeGetChannelNumber2(1, s), 3},
        {"fixed channel after a tunable one of its symbol", RealTimeGetFixedChannel(1, s), 3},
        {"the second Fe counter has the same channel", RealTimeGetFixedChannel(2, s), 3},
        {"tunable channel's counter", RealTimeGetScalerNumber(4, s), 3},
        {"duplicate fixed labels give the first counter", RealTimeGetScalerNumber(3, s), 1},
        {"last order on spectrometer 1", RealTimeGetLastElement(1, s), 3},
        {"last order without channels", RealTimeGetLastElement(2, s), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(ChannelLookupsTest, LookupsReportWhatCannotBeMeasured) {
    SampleRecord s;
    AddChannel(s, "Fe", 3, 1);  // spectrometer 3 of two
    AddChannel(s, "Zn", 0, 0);  // no counter labelled Zn
    struct Case {
        std::function<void()> call;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {[&] { RealTimeGetScalerNumber(1, s); }, "RealTimeGetScalerNumber", "Invalid tunable spectrometer number"},
        {[&] { RealTimeGetScalerNumber(2, s); }, "RealTimeGetScalerNumber",
         "Invalid fixed spectrometer element symbol for this microprobe setup"},
        {[&] { RealTimeGetFixedChannel(2, s); }, "RealTimeGetFixedChannel",
         "Invalid fixed spectrometer scaler number"},
        {[&] { RealTimeGetFixedChannel(0, s); }, "RealTimeGetFixedChannel",
         "Invalid fixed spectrometer scaler number"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(c.call(), Abort) << c.text;
        EXPECT_EQ(LastBox().title, c.title);
        EXPECT_EQ(LastBox().text, c.text);
    }
}

TEST_F(ChannelLookupsTest, CombinedConditionsRunGroupByGroup) {
    // Conditions A, B, A, B, C on five channels.
    SampleRecord s;
    const float kv[] = {15, 20, 15, 20, 25};
    for (int i = 0; i < 5; ++i) {
        const int c = AddChannel(s, "Fe", static_cast<std::int16_t>(i % 2 + 1), 1);
        s.KiloVoltsArray[c] = kv[i];
    }
    using M = ConditionMode;
    // The conditions rank by their first channels: A 1, B 2, C 5.
    std::vector<int> ranks;
    for (std::int16_t c = 1; c <= 5; ++c) ranks.push_back(RealTimeConditionRank(c, s));
    EXPECT_EQ(ranks, (std::vector<int>{1, 2, 1, 2, 5}));
    EXPECT_FALSE(RealTimeChangedCondition(M::Reset, 0, s));
    // Channel 2 asks first, but A ranks before B and has channels to count:
    // B waits, and channel 1 puts A in force.
    EXPECT_TRUE(RealTimeChangedCondition(M::Check, 2, s));
    EXPECT_TRUE(RealTimeConditionHeld(2, s));
    EXPECT_FALSE(RealTimeChangedCondition(M::Check, 1, s));
    EXPECT_FALSE(RealTimeChangedCondition(M::Check, 3, s));
    EXPECT_TRUE(RealTimeChangedCondition(M::Check, 4, s));
    RealTimeChangedCondition(M::Finished, 1, s);
    EXPECT_TRUE(RealTimeChangedCondition(M::Check, 2, s)) << "A still has channel 3 running";
    RealTimeChangedCondition(M::Finished, 3, s);
    // A is released: C waits for B, ranked before it.
    EXPECT_TRUE(RealTimeConditionHeld(5, s));
    EXPECT_TRUE(RealTimeChangedCondition(M::Check, 5, s));
    EXPECT_FALSE(RealTimeConditionHeld(4, s));
    EXPECT_FALSE(RealTimeChangedCondition(M::Check, 4, s));
    EXPECT_FALSE(RealTimeChangedCondition(M::Check, 1, s)) << "a done channel never waits";
    RealTimeChangedCondition(M::Finished, 2, s);
    RealTimeChangedCondition(M::Finished, 4, s);
    EXPECT_FALSE(RealTimeChangedCondition(M::Check, 5, s));

    // A channel the activity will not count is never waited for: its
    // conditions are released without it, and it holds no later group back.
    RealTimeChangedCondition(M::Reset, 0, s);
    PerChannel<bool> visits{};
    visits[1] = visits[2] = visits[4] = visits[5] = true;
    RealTimeConditionVisits(visits);
    EXPECT_FALSE(RealTimeChangedCondition(M::Check, 1, s));
    RealTimeChangedCondition(M::Finished, 1, s);
    EXPECT_FALSE(RealTimeChangedCondition(M::Check, 2, s));
    // A channel that had to wait is known to wait until it passes.
    RealTimeChangedCondition(M::Reset, 0, s);
    EXPECT_TRUE(RealTimeChangedCondition(M::Check, 5, s));
    EXPECT_TRUE(RealTimeConditionWaiting(5, s));
    EXPECT_FALSE(RealTimeConditionWaiting(1, s)) << "channel 1 never asked";
    EXPECT_FALSE(RealTimeChangedCondition(M::Check, 1, s));
    EXPECT_TRUE(RealTimeConditionWaiting(5, s));

    // One channel at a time, the channels follow their conditions' ranks.
    std::vector<int> sequence;
    for (std::int16_t c = 1; c <= 5; c = RealTimeNextChannelByCondition(c, s)) sequence.push_back(c);
    EXPECT_EQ(sequence, (std::vector<int>{1, 3, 2, 4, 5}));
    EXPECT_EQ(RealTimeNextChannelByCondition(5, s), 6);

    // The order editor's copy looks only at the given spectrometer when a
    // channel finishes: on spectrometer 2 no other channel has A.
    EXPECT_FALSE(RealTimeChangedCondition2(M::Reset, 0, 0, s));
    EXPECT_FALSE(RealTimeChangedCondition2(M::Check, 1, 1, s));
    EXPECT_TRUE(RealTimeChangedCondition2(M::Check, 5, 1, s));
    RealTimeChangedCondition2(M::Finished, 1, 1, s);
    EXPECT_TRUE(RealTimeChangedCondition2(M::Check, 5, 1, s)) << "channel 3 shares A on spectrometer 1";
    RealTimeChangedCondition2(M::Finished, 1, 2, s);
    EXPECT_FALSE(RealTimeChangedCondition2(M::Check, 5, 1, s));
    EXPECT_FALSE(RealTimeChangedCondition(M::Check, 1, s)) << "the two states are separate";
}

TEST_F(ChannelLookupsTest, ConditionIsDifferentAfterAResetForTheFirstChannel) {
    SampleRecord s;
    AddChannel(s, "Fe", 1, 1);
    AddChannel(s, "Ca", 1, 2);
    s.TakeOffArray[1] = s.KiloVoltsArray[1] = s.BeamCurrentArray[1] = s.BeamSizeArray[1] = 0;
    s.TakeOffArray[2] = s.KiloVoltsArray[2] = s.BeamCurrentArray[2] = s.BeamSizeArray[2] = 0;
    s.ColumnConditionStringArray[2] = "HighRes";
    using M = ConditionMode;
    EXPECT_FALSE(RealTimeConditionIsDifferent(M::Reset, 0, s));
    EXPECT_TRUE(RealTimeConditionIsDifferent(M::Check, 1, s)) << "nothing was sent yet, even zeros";
    EXPECT_FALSE(RealTimeConditionIsDifferent(M::Check, 1, s));
    EXPECT_TRUE(RealTimeConditionIsDifferent(M::Check, 2, s));
    EXPECT_FALSE(RealTimeConditionIsDifferent(M::Check, 2, s));
    EXPECT_TRUE(RealTimeConditionIsDifferent(M::Check, 1, s));
    EXPECT_TRUE(RealTimeSameCondition(1, 1, s));
    EXPECT_FALSE(RealTimeSameCondition(1, 2, s));
}

TEST_F(ChannelLookupsTest, TheFaradayCupComesOutAtAHighCurrentOnlyWhenConfirmed) {
    Settings.FaradayBeamCurrentSafeThreshold = 500;
    struct Case {
        float defaultCurrent, lastSent;
        bool asks;
    };
    const Case cases[] = {{499, 0, false}, {500, 0, true}, {20, 500, true}, {20, 499.9f, false}};
    for (const Case& c : cases) {
        op().boxes.clear();
        Settings.DefaultBeamCurrent = c.defaultCurrent;
        Instrument.LastSentBeamCurrent = c.lastSent;
        RealTimeConfirmFaraday();
        ASSERT_EQ(op().boxes.size(), c.asks ? 1u : 0u) << c.defaultCurrent << " " << c.lastSent;
        if (c.asks) {
            EXPECT_EQ(LastBox().title, "RealTimeConfirmFaraday");
            EXPECT_EQ(LastBox().text,
                      "Beam current may be greater than  500 nA, are you sure it is OK to remove the faraday cup?");
        }
    }
    Settings.DefaultBeamCurrent = 600;
    op().answers.push_back(MsgBoxAnswer::Cancel);
    EXPECT_THROW(RealTimeConfirmFaraday(), Abort);
}

}  // namespace
}  // namespace tarvelin
