#pragma once
// What the EDS tests share: an EDS interface configured present, element
// symbols for the elements they use, a sample with analysed and specified
// channels, and the log as the operator would read it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "base/program_data.h"
#include "instrument/eds.h"
#include "instrument_fixture.h"

namespace tarvelin::test {

class EDSTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        EDSState = {};
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        Settings.EDSInterfacePresent = true;
        Settings.EDSInterfaceType = 0;
        const struct {
            int z;
            const char* symbol;
            const char* display;
        } elements[] = {{8, "o", "O"}, {12, "mg", "Mg"}, {14, "si", "Si"}, {26, "fe", "Fe"}};
        for (const auto& e : elements) {
            Tables.ElementSymbols[e.z] = e.symbol;
            Tables.ElementDisplaySymbols[e.z] = e.display;
        }
    }
    void TearDown() override {
        EDSState = {};
        InstrumentTest::TearDown();
    }

    // One analysed Si channel, then the specified channels given as
    // symbol and EDS flag; `lines` data lines already acquired.
    static SampleRecord Sample(const std::vector<std::pair<std::string, bool>>& specified, int lines = 0) {
        SampleRecord s;
        s.Names = "Olivine 1";
        s.AnalyzedChannelCount = 1;
        s.Symbol[1] = "Si";
        s.ChannelCount = static_cast<std::int16_t>(1 + specified.size());
        for (std::size_t i = 0; i < specified.size(); ++i) {
            s.Symbol[static_cast<int>(i) + 2] = specified[i].first;
            s.EDSWeightPercentsElementFlag[static_cast<int>(i) + 2] = specified[i].second;
        }
        s.DataRows = static_cast<std::int16_t>(lines);
        s.EDSWeightPercentsFlags = true;
        return s;
    }

    std::string LogText() { return op().logWindow + Log.WindowPending + Log.LogBuffer; }

    template <class Scripted>
    struct LayerFailure {
        std::function<void(Scripted&)> script;
        const char* title;
        const char* message;
    };

    // For each case: a fresh library layer scripted by the case and a fresh
    // EDS state; one acquisition started, polled and stopped must fail with
    // the case's box, before any result is reported done.
    template <class Scripted>
    void ExpectEachFailure(Scripted& layer, const std::vector<LayerFailure<Scripted>>& cases, int style) {
        for (const auto& c : cases) {
            layer = Scripted{};
            c.script(layer);
            EDSState = {};
            op().boxes.clear();
            SampleRecord s = Sample({{"Fe", true}});
            bool done = false;
            EXPECT_THROW(
                {
                    RealTimeEDSStart(s);
                    RealTimeEDSGet(done, s);
                    RealTimeEDSStop();
                },
                Abort)
                << c.message;
            ASSERT_FALSE(op().boxes.empty()) << c.message;
            EXPECT_EQ(LastBox().title, c.title);
            EXPECT_EQ(LastBox().text, c.message);
            EXPECT_EQ(LastBox().style, style);
            if (!std::string_view(c.title).ends_with("Stop")) {
                EXPECT_FALSE(done) << c.message;
            }
        }
    }

private:
    Restore<VocabularyLists> vocabularies_{Vocabularies};
};

}  // namespace tarvelin::test
