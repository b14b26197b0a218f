#pragma once
// A fixture for tests that run the program's own start-up, run-file commands
// or shutdown: a temporary program folder holding every shipped data file,
// and every global those steps touch put back after the test.

#include <filesystem>
#include <string>

#include "acquisition/move_window.h"
#include "app/demo_counts.h"
#include "analysis/element_editor.h"
#include "app/tarv_form.h"
#include "base/config_tables.h"
#include "base/ini_file.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/main_form.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "database/current_parameters.h"
#include "database/empirical_factors.h"
#include "database/file_info.h"
#include "database/run_tables.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "instrument/demo/demo.h"
#include "instrument/realtime.h"
#include "support/fixtures.h"

namespace tarvelin::test {

class ProgramStateTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        cwd_ = std::filesystem::current_path();
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(TARVELIN_PROGRAM_FOLDER)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || entry.path().extension().empty()) continue;
            fs::copy_file(entry.path(), folder() + name);
        }
        MainForm = {};
        Demo = {};
        Instrument = {};
        Log = {};
        FileInfo = {};
        Transactions = {};
        ProgramData = {};
        SampleIndex = {};
        RunStandardList = {};
        // The start-up's position confirmation, answered by the test.
        confirmShown = 0;
        confirmAnswer = true;
        savedConfirm_ = SetMoveConfirmDialog([] {
            ++confirmShown;
            return confirmAnswer;
        });
    }
    void TearDown() override {
        SetMoveConfirmDialog(savedConfirm_);
        if (Log.DiskLogFlag) IOCloseOUTFile();
        std::filesystem::current_path(cwd_);
        ProgramFolderTest::TearDown();
    }

    // The executable as the program folder would hold it.
    std::string Executable() const { return folder() + "tarvelin"; }
    // Sets one key of the settings file.
    void SetKey(const std::string& section, const std::string& key, const std::string& value) const {
        ASSERT_TRUE(WriteProfileString(Files.ProgramIniFile.empty() ? folder() + "TARVELIN.INI" : Files.ProgramIniFile,
                                       section, key, value));
    }
    // The titles of the boxes shown so far, in order.
    std::vector<std::string> BoxTitles() const {
        std::vector<std::string> titles;
        for (const ShownBox& b : const_cast<ProgramStateTest*>(this)->op().boxes) titles.push_back(b.title);
        return titles;
    }

    // How often the position confirmation was shown, and its answer (OK).
    static inline int confirmShown = 0;
    static inline bool confirmAnswer = true;

private:
    MoveConfirmDialog savedConfirm_ = nullptr;
    std::filesystem::path cwd_;
    Restore<ProgramSettings> settings_{Settings};
    Restore<RunOptionSet> options_{RunOptions};
    Restore<ConfigTables> tables_{Tables};
    Restore<SampleIndexTable> index_{SampleIndex};
    Restore<RunStandardTable> standards_{RunStandardList};
    Restore<StandardIndexTable> standardIndex_{StandardIndex};
    Restore<CurrentParameterArrays> current_{CurrentParameters};
    Restore<EmpiricalValueLists> empirical_{EmpValues};
    Restore<MotorTableState> motorSave_{MotorSave};
    Restore<VocabularyLists> vocabularies_{Vocabularies};
    Restore<ProgramDataState> data_{ProgramData};
    Restore<MainFormState> mainForm_{MainForm};
    Restore<DemoIntensityState> demo_{DemoIntensities};
    // The mode the Analyze window's editor buttons leave behind.
    Restore<ElementEditorState> editor_{ElementEditor};
};

// Stores in the open run a pure iron standard (number 26) named `name`,
// its one channel Fe ka on spectrometer 2 (LIF), at 15 kV, 40 degrees and
// 30 nA; gives the sample as stored.
inline SampleRecord StoreIronStandard(const std::string& name) {
    SampleRecord s;
    InitSample(s);
    s.Numbers = 26;
    s.Names = name;
    s.TakeOffs = 40;
    s.KiloVolts = 15;
    s.BeamCurrents = 30;
    s.Symbol[1] = "Fe";
    s.Xray[1] = "ka";
    s.Motor[1] = 2;
    s.Crystal[1] = "LIF";
    s.NumCat[1] = 1;
    s.Order[1] = 1;
    s.AnalyzedChannelCount = s.ChannelCount = 1;
    DataMakeNewSample(1, s);
    DataReplaceAddSample(2, SampleIndex.NumberOfSamples, s);
    return s;
}

}  // namespace tarvelin::test
