/*
 * Keeps the state behind the dead time window and stores the chosen dead time in the selected
 * samples. GetDeadLoad has to run first: it fills the lists, whose positions must match, and the
 * scaler index that GetDeadSave turns back into rows and a scaler number. The window works in
 * microseconds, the tables in seconds.
 */
#include "database/dead_time_editor.h"

#include <cmath>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/run_lists.h"
#include "base/quantity_ranges.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "database/digitized_points.h"
#include "database/sample_rows.h"

namespace tarvelin {

namespace {

// Fixed spectrometers are numbered first and tunable ones after them: 2 fixed and 3 tunable give
// scalers 1 to 5.
int DeadTimeEditorScalerCount() { return Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs; }

}  // namespace

void GetDeadLoad() {
    auto& g = GetDead;
    g.Items.clear();
    g.Rows.clear();
    for (int row = 1; row <= SampleIndex.NumberOfSamples; ++row) {
        // Rows without a sample are skipped, so a list position is not a run row; Rows leads back
        // from one to the other.
        if (!SampleIndex.HoldsSample(row)) continue;
        g.Items.push_back(SampleGetString(static_cast<std::int16_t>(row)));
        g.Rows.push_back(static_cast<std::int16_t>(row));
    }
    g.Selected.assign(g.Items.size(), false);
    if (!g.Selected.empty()) g.Selected.back() = true;
    g.Scalers.clear();
    for (int i = 1; i <= DeadTimeEditorScalerCount() && i <= MAXSPEC; ++i) g.Scalers.push_back(Tables.ScalerLabels[i]);
    // LastScaler counts from 1 and the index from 0: scaler 3 gives index 2, and one beyond the
    // list gives -1.
    g.ScalerIndex = g.LastScaler >= 1 && g.LastScaler <= static_cast<int>(g.Scalers.size()) ? g.LastScaler - 1 : -1;
    GetDeadSetDeadTime();
}

void GetDeadSelectAll() { GetDead.Selected.assign(GetDead.Items.size(), true); }

void GetDeadSetDeadTime() {
    const int scaler = GetDead.ScalerIndex + 1;
    if (scaler < 1 || scaler > DeadTimeEditorScalerCount() || scaler > MAXSPEC) return;
    const float seconds = Tables.ScalerDeadTimes[scaler];
    GetDead.DeadTimeText = ShownNumber::Of(static_cast<double>(seconds) * 1.0e6, StrNoBlank(seconds * 1.0e6f));
}

void GetDeadSave() {
    static constexpr std::string_view title = "GetDeadSave";
    auto& g = GetDead;
    const float deadTime =
        CheckedShownScaledSingle(title, quantity::kDeadTime.Box("Deadtime (usec)"), g.DeadTimeText, 1.0e6f);
    const int scaler = g.ScalerIndex + 1;
    if (scaler < 1 || scaler > DeadTimeEditorScalerCount() || scaler > MAXSPEC) Fail(title, "Invalid scaler number");
    // Remembered before the selection is checked, so it stays even when no sample was selected.
    g.LastScaler = scaler;

    std::vector<std::int16_t> rows;
    for (std::size_t i = 0; i < g.Items.size() && i < g.Selected.size(); ++i)
        if (g.Selected[i]) rows.push_back(g.Rows[i]);
    if (rows.empty()) Fail(title, "No samples were selected for updating");
    // One write for all of them: a run of thousands of samples is updated at
    // once, and a failure leaves every sample as it was.
    DataUpdateDeadTimes(rows, static_cast<std::int16_t>(scaler), deadTime);
}

}  // namespace tarvelin
