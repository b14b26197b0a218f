#include <string>

#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "database/automation_setups.h"
#include "database/fiducials.h"
#include "database/file_info.h"
#include "database/position_fiducial.h"
#include "database/run_access.h"
#include "database/run_lists_kept.h"
#include "database/run_schema.h"
#include "database/sample_offsets.h"
#include "database/samples.h"
#include "database/special_acquisition.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

constexpr std::string_view kTitle = "DataMakeNewSample";

// Takes back the reservation of the last row when it holds a sample of
// `type`, so that the index, its rows and its counts are exactly as before
// the reservation (the rows stay dense and the next sample of that number
// gets the same set).
void UndoReservation(int type) {
    auto& ix = SampleIndex;
    const int row = ix.NumberOfSamples;
    if (row < 1 || ix.SampleTypes[row] != type) return;
    // No longer the index as the file was read: the next use reads it.
    RunListsReadFrom = {};
    ix.SampleNumbers[row] = 0;
    ix.SampleTypes[row] = 0;
    ix.SampleSets[row] = 0;
    ix.SampleNames[row].clear();
    ix.SampleDescriptions[row].clear();
    ix.SampleDeletedFlags[row] = true;
    --ix.NumberOfSamples;
    if (type == 2 && ix.NumberOfUnknowns > 0) --ix.NumberOfUnknowns;
    if (type == 3 && ix.NumberOfWavescans > 0) --ix.NumberOfWavescans;
}

void Reserve(std::int16_t type, SampleRecord& s) {
    auto& ix = SampleIndex;
    // The row is reserved ahead of the file, which holds it once the sample
    // is written: the index is then no longer the one read from the file.
    RunListsReadFrom = {};
    Bump(ix.NumberOfSamples);
    const int row = ix.NumberOfSamples;
    if (type == 2) {
        Bump(ix.NumberOfUnknowns);
        s.Numbers = ix.NumberOfUnknowns;
    } else if (type == 3) {
        Bump(ix.NumberOfWavescans);
        s.Numbers = ix.NumberOfWavescans;
    }
    s.Types = type;
    s.Sets = 1;
    for (int r = 1; r < row; ++r)
        if (ix.SampleNumbers[r] == s.Numbers && ix.SampleTypes[r] == type) Bump(s.Sets);

    ix.SampleNumbers[row] = s.Numbers;
    ix.SampleTypes[row] = s.Types;
    ix.SampleSets[row] = s.Sets;
    ix.SampleNames[row] = s.Names;
    ix.SampleDescriptions[row] = s.Descriptions;
    ix.SampleDeletedFlags[row] = true;
}

void FillDefaults(SampleRecord& s) {
    if (s.KiloVolts == 0) s.KiloVolts = Settings.DefaultKiloVolts;
    if (s.TakeOffs == 0) s.TakeOffs = Settings.DefaultTakeOff;
    if (s.BeamCurrents == 0) s.BeamCurrents = Settings.DefaultBeamCurrent;
    if (s.BeamSizes == ProgramData.NotAnalyzedValue) s.BeamSizes = Settings.DefaultBeamSize;
    if (s.ColumnConditionMethods == 0) s.ColumnConditionMethods = Settings.ColumnConditionMethod;
    if (s.ColumnConditionStrings.empty()) s.ColumnConditionStrings = Settings.ColumnConditionString;
    if (s.OxideOrElementals == 0) s.OxideOrElementals = Settings.OxideOrElemental;
}

void AttachSetups(SampleRecord& s) {
    const auto& o = RunOptions;
    s.SetupNumbers = o.SetupNumber;
    s.FileSetupNames = o.FileSetupName;
    s.FileSetupNumbers = o.FileSetupNumber;
    if (o.MultipleSetupCount <= 0) return;
    const Span1<const std::int16_t> setups(o.MultipleSetupNumbers);
    if (PendingMultipleSetupsCombined()) {
        s.CombinedConditionsFlag = true;
        s.MultipleSetupCount = o.MultipleSetupCount;
        s.MultipleSetupNumbers.clear();
        for (int i = 1; i <= o.MultipleSetupCount; ++i) s.MultipleSetupNumbers.push_back(setups[i]);
    } else {
        // The automation runs the setups one after another.
        s.CombinedConditionsFlag = false;
        const int index = AutomationSetups.MultipleSetupIndex;
        if (index > 0 && index <= o.MultipleSetupCount) s.SetupNumbers = setups[index];
    }
}

}  // namespace

void DataMakeNewSample(std::int16_t type, SampleRecord& sample) {
    if (type >= -3 && type <= -1) {
        UndoReservation(-type);
        throw Abort{};
    }
    if (type < 1 || type > 3) Fail(kTitle, "Bad sample type");
    // The row after the highest the file holds now, whatever another
    // program added or removed since the index was read.
    DataRunListsCurrent();
    if (SampleIndex.NumberOfSamples >= MAXSAMPLE) Fail(kTitle, "Too many samples in " + Files.RunFileName);

    RunTimeGuard(kTitle, [&] {
        Reserve(type, sample);
        FillDefaults(sample);
        AttachSetups(sample);
        sample.WavescanAcquisitionTypes = type != 3 ? 0 : SpecialAcquisition.QuickWavescanFlag ? 2 : 1;
        sample.DataRows = 0;
        sample.GoodDataRows = 0;
    });

    SampleGetOffsets(1, sample);

    sample.FiducialSetNumbers = 0;
    if (type == 1) return;
    sample.FiducialSetNumbers = RunOptions.FiducialSetNumber;
    if (sample.FiducialSetNumbers > 0)
        PositionFiducial(1, sample.FiducialSetNumbers, sample.FidDescription, sample.FidPositions);
}

bool DataRemoveEmptySample(std::int16_t row) {
    static constexpr std::string_view title = "DataRemoveEmptySample";
    const auto& ix = SampleIndex;
    if (row < 1 || row != ix.NumberOfSamples) return false;
    bool removed = false;
    WithRunDatabase(title, [&](Database& db) {
        if (db.Select("SELECT LineToRow FROM Line WHERE LineToRow = ?", {Value(row)}).RecordCount() > 0) return;
        // The schema says which tables hold a part of a sample: the sample's
        // own row and every table keyed to it.
        TransactionGuard tx(title, Files.RunFileName);
        for (const TableDef& def : RunTableDefs()) {
            if (!RunFileHas(def.Name)) continue;
            for (const FieldDef& f : def.Fields)
                if ((def.Name == "Sample" && f.Name == "RowOrder") || f.Name.ends_with("ToRow"))
                    db.Execute("DELETE FROM " + def.Name + " WHERE " + f.Name + " = ?", {Value(row)});
        }
        tx.Commit();
        removed = true;
    });
    if (removed) UndoReservation(ix.SampleTypes[row]);
    return removed;
}

}  // namespace tarvelin
