#include "acquisition/acquisition_order.h"

#include <algorithm>
#include <vector>

#include "acquisition/channel_lookups.h"
#include "acquisition/current_acquisition.h"
#include "analysis/element_editor.h"
#include "base/errors.h"
#include "base/search.h"
#include "base/settings.h"
#include "database/current_parameters.h"

namespace tarvelin {

namespace {

void WriteOrder(const PerChannel<std::int16_t>& order, SampleRecord& sample) {
    for (int k = 1; k <= sample.AnalyzedChannelCount; ++k) {
        sample.Order[k] = order[k];
        CurrentParameters.CurOrderNumber[k] = order[k];
    }
}

}  // namespace

void GetOptOrder(int rule, SampleRecord& sample) {
    if (sample.CombinedConditionsFlag) {
        GetOptOrder2(sample);
        return;
    }
    RunTimeGuard("GetOptOrder", [&] {
        PerChannel<std::int16_t> order{};
        for (int k = 1; k <= sample.AnalyzedChannelCount; ++k)
            if (sample.Motor[k] == 0) order[k] = 1;
        for (int s = 1; s <= Settings.NumberOfTunableSpecs; ++s) {
            PerChannel<std::int16_t> channels{}, sorted{};
            PerChannel<float> keys{}, sortedKeys{};
            int n = 0;
            for (int k = 1; k <= sample.AnalyzedChannelCount; ++k)
                if (sample.Motor[k] == s) {
                    ++n;
                    channels[n] = static_cast<std::int16_t>(k);
                    keys[n] = rule == 3 ? static_cast<float>(sample.Order[k]) : sample.OnPeak[k];
                }
            sorted = channels;
            if (rule >= 1 && rule <= 3 && n >= 2)
                MiscSortRealArray(rule == 2 ? 2 : 1, n, channels, sorted, keys, sortedKeys);
            for (int j = 1; j <= n; ++j) order[sorted[j]] = static_cast<std::int16_t>(j);
        }
        WriteOrder(order, sample);
    });
}

void GetOptOrder2(SampleRecord& sample) {
    RunTimeGuard("GetOptOrder2", [&] {
        PerChannel<std::int16_t> order{};
        for (int k = 1; k <= sample.AnalyzedChannelCount; ++k)
            if (sample.Motor[k] == 0) order[k] = 1;
        RealTimeChangedCondition2(ConditionMode::Reset, 0, 0, sample);
        for (int s = 1; s <= Settings.NumberOfTunableSpecs; ++s) {
            std::int16_t j = 0;
            bool anyDiffered = true;
            // Each pass places at least the channel that opens a group; the
            // bound only guards against a bookkeeping that never releases.
            for (int pass = 0; anyDiffered && pass <= MAXCHAN; ++pass) {
                anyDiffered = false;
                for (int k = 1; k <= sample.AnalyzedChannelCount; ++k) {
                    if (sample.Motor[k] != s || order[k] != 0) continue;
                    const auto chan = static_cast<std::int16_t>(k);
                    if (RealTimeChangedCondition2(ConditionMode::Check, chan, static_cast<std::int16_t>(s), sample)) {
                        anyDiffered = true;
                        continue;
                    }
                    order[k] = ++j;
                    RealTimeChangedCondition2(ConditionMode::Finished, chan, static_cast<std::int16_t>(s), sample);
                }
            }
            // Every spectrometer takes the groups in the one shared order
            // (two that took them in opposite orders would each wait for the
            // conditions the other holds); within a group the places stay.
            std::vector<std::int16_t> channels;
            for (int k = 1; k <= sample.AnalyzedChannelCount; ++k)
                if (sample.Motor[k] == s && order[k] > 0) channels.push_back(static_cast<std::int16_t>(k));
            std::stable_sort(channels.begin(), channels.end(), [&](std::int16_t a, std::int16_t b) {
                const int ra = RealTimeConditionRank(a, sample), rb = RealTimeConditionRank(b, sample);
                return ra != rb ? ra < rb : order[a] < order[b];
            });
            std::int16_t place = 0;
            for (const std::int16_t k : channels) order[k] = ++place;
        }
        WriteOrder(order, sample);
    });
}

}  // namespace tarvelin

// The element editor's save reaches the acquisition order and the current
// parameters through its slots; the core library's link options keep this.
extern "C" const bool tarvelin_element_editor_installed =
    (tarvelin::SetElementEditorProcedures(&tarvelin::GetOptOrder, &tarvelin::CurrentTakeSample), true);
