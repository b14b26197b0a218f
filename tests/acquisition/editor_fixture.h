#pragma once
// The run of the peak-and-scan and PHA editor tests: the acquisition tests'
// instrument on the simulator, the shipped crystal, element and x-ray line
// tables, and an open run whose last sample measures Fe ka on spectrometer 1
// (LIF), Cr ka on spectrometer 2 (PET) and Si ka on the fixed spectrometer.

#include <string>

#include "acquisition/moves.h"
#include "acquisition/position_count_tick.h"
#include "acquisition_fixture.h"
#include "base/config_readers.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/run_lists.h"
#include "base/table_reader.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/run_schema.h"
#include "database/samples.h"
#include "setup/new_sample.h"

namespace tarvelin::test {

class EditorTest : public AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        LoadScanTables();
        Motion = {};
        MotionForms = {};
        Counting = {};
        SampleIndex = {};
        CurrentParameters = {};
        Flags.RealTimeMode = true;
        UseSimulator();
        for (int m = 1; m <= 2; ++m) Instrument.MotorPositions[m] = 50000;
        Spectrometers.CurrentCrystals[1] = "LIF";
        OpenRun();
        sample = LastSample();
        try {
            DataMakeNewSample(2, sample);
            DataReplaceAddSample(0, SampleIndex.NumberOfSamples, sample);
        } catch (const Abort&) {
            // Say why the run could not take the sample.
            for (const ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
            throw;
        }
    }
    void TearDown() override {
        onPump = nullptr;
        AcquisitionTest::TearDown();
    }

    SampleRecord LastSample() {
        SampleRecord s;
        s.Types = 2;
        s.Names = "garnet";
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        AddChannel(s, "Fe", 1, 1, "LIF");
        AddChannel(s, "Cr", 2, 1, "PET");
        AddChannel(s, "Si", 0, 1, "TAP");
        s.Crystal2d[3] = 25.757f;
        const float onPeaks[] = {48000, 73000, 0};
        for (int c = 1; c <= 3; ++c) {
            s.OnPeak[c] = onPeaks[c - 1];
            s.HiPeak[c] = onPeaks[c - 1] + 300;
            s.LoPeak[c] = onPeaks[c - 1] - 300;
            s.BaseLine[c] = 0.5f;
            s.Window[c] = 4.5f;
            s.Gain[c] = 32;
            s.Bias[c] = 1650;
            s.DeadTime[c] = 2.5e-6f;
        }
        return s;
    }

    // A run file with an empty Run record, open as the run of the program.
    void OpenRun() {
        const std::string path = folder() + "RUN.MDB";
        {
            Database db = Database::Create(path);
            for (const TableDef& def : RunTableDefs()) db.CreateTable(def);
            Recordset run = db.OpenTable("Run");
            run.AddNew();
            run.Update();
            FileInfoAddTable(db, DatabaseKind::Run, ProgramData.ProgramVersion);
        }
        Files.RunFileName = path;
        FileInfo.RunFileVersion = ProgramData.ProgramVersion;
    }

    // Stores a first data line of the last sample, as an acquisition does.
    void MeasureLastSample() {
        SampleRecord s;
        const std::int16_t row = SampleIndex.NumberOfSamples;
        DataGetMDBSample(row, s);
        s.DataRows = 1;
        s.Number[1] = ++SampleIndex.LastLineNumber;
        s.Status[1] = -1;
        s.DateTime[1] = 46001.25;
        s.OnBeamCount[1] = 20;
        if (s.WeightPercent.Empty()) s.WeightPercent.Redim(MAXCHAN, MAXROW);
        if (s.InteIncrements.Empty()) s.InteIncrements.Redim(MAXCHAN, MAXROW);
        if (s.IntePositions.Extent1() < 7) {
            s.IntePositions.Redim(7, MAXCHAN, MAXROW);
            s.InteIntensities.Redim(7, MAXCHAN, MAXROW);
            s.InteCountTimes.Redim(7, MAXCHAN, MAXROW);
        }
        for (int c = 1; c <= s.ChannelCount; ++c) s.OnCount[c][1] = 1000;
        DataAddMDBLine(1, s);
        DataAddMDBCounts(0, row, 1, s);
    }

    // The acquisition window's tick runs on every pass of the event pump.
    void TickOnPump() {
        onPump = [] { AcquirePositionCountTick(); };
    }

    SampleRecord sample;

private:
    Restore<SampleIndexTable> index_{SampleIndex};
    Restore<CountingState> counting_{Counting};
    Restore<InstrumentState> instrument_{Instrument};
    Restore<ProgramFiles> files_{Files};
    Restore<NewSampleState> newSample_{NewSample};
};

}  // namespace tarvelin::test
