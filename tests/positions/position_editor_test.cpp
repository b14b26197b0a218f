#include <gtest/gtest.h>

#include <functional>

#include "base/run_lists.h"
#include "positions/position_editor.h"
#include "positions/positions_fixture.h"

namespace tarvelin {
namespace {

class PositionEditorTest : public test::PositionsTest {
protected:
    void SetUp() override {
        PositionsTest::SetUp();
        PositionSampleRecord s;
        s.Types = 2;
        s.Numbers = 5;
        s.Names = "Mount";
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        s.Magnification = 400;
        s.BeamCenter[1] = 10;
        s.BeamCenter[2] = 20;
        s.BeamCenter[3] = 30;
        s.BeamCenter[4] = 40;
        s.MultipleSetupCount = 2;
        s.MultipleSetupNumbers = {3, 7};
        PositionAddSample(1, s);
        PositionAddPosition(1, 1, Point(1, 2));
        PositionGetSample(1, sample);
        fields = PositionEditLoad(sample);
    }

    PositionSampleRecord sample;
    PositionEditFields fields;
    test::Restore<SampleIndexTable> index_{SampleIndex};
};

TEST_F(PositionEditorTest, SavingWithoutChangesKeepsEverything) {
    EXPECT_EQ(fields.MultipleSetups, "3, 7");
    ASSERT_FALSE(fields.FiducialSets.empty());
    EXPECT_EQ(fields.FiducialIndex, 0) << "No Fiducial Set";
    const auto contents = [this] {
        auto rows = Rows("SELECT * FROM Sample");
        for (const char* table : {"Position", "Digitize", "Multiple"})
            for (auto& r : Rows(std::string("SELECT * FROM ") + table)) rows.push_back(r);
        return rows;
    };
    const auto before = contents();
    Flags.AutomateReloadFlag = false;
    PositionEditSave(sample, fields);
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(Flags.AutomateReloadFlag);
}

TEST_F(PositionEditorTest, EachBadFieldIsRefusedWithItsMessageAndNothingWritten) {
    WriteFile("setup.MDB", "x");
    struct Case {
        const char* what;
        std::function<void(PositionEditFields&)> change;
        std::string message;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"kV 0.5", [](auto& f) { f.KiloVolts = "0.5"; }, "0.5 kilovolts is out of range!"},
        {"kV 50", [](auto& f) { f.KiloVolts = "50"; }, ""},
        {"kV 50.01", [](auto& f) { f.KiloVolts = "50.01"; }, "50.01 kilovolts is out of range!"},
        {"take-off 95", [](auto& f) { f.TakeOff = "95"; }, "95 takeoff is out of range!"},
        {"current 0", [](auto& f) { f.BeamCurrent = "0"; }, "Beam current is out of range!"},
        {"size 0", [](auto& f) { f.BeamSize = "0"; }, ""},
        {"size 501", [](auto& f) { f.BeamSize = "501"; }, "Beam size is out of range!"},
        {"magnification 9.9", [](auto& f) { f.Magnification = "9.9"; }, "Magnification is out of range!"},
        {"magnification 10", [](auto& f) { f.Magnification = "10"; }, ""},
        {"magnification 10000", [](auto& f) { f.Magnification = "10000"; }, ""},
        {"magnification 10001", [](auto& f) { f.Magnification = "10001"; }, "Magnification is out of range!"},
        {"blank column string with the option on",
         [](auto& f) {
             f.UseColumnConditionString = true;
             f.ColumnConditionString = "   ";
         },
         "Column condition string is blank"},
        {"blank column string with the option off", [](auto& f) { f.ColumnConditionString = ""; }, ""},
        {"setup 13 of 12 samples",
         [](auto& f) {
             Files.RunFileName = "open.MDB";
             SampleIndex.NumberOfSamples = 12;
             f.SetupNumber = "13";
         },
         "Setup number is invalid for this run"},
        {"setup 12 of 12 samples",
         [](auto& f) {
             Files.RunFileName = "open.MDB";
             SampleIndex.NumberOfSamples = 12;
             f.SetupNumber = "12";
         },
         ""},
        {"setup 13 without a run", [](auto& f) { f.SetupNumber = "13"; }, ""},
        {"setup -1", [](auto& f) { f.SetupNumber = "-1"; }, "Setup number is invalid for this run"},
        {"missing file setup", [](auto& f) { f.FileSetupName = "/nowhere/setup.MDB"; },
         "File setup name does not exist"},
        {"file setup 2001", [](auto& f) { f.FileSetupNumber = "2001"; }, "File setup number is out of range"},
        {"beam centre X out of limits", [](auto& f) { f.BeamCenter[0] = "10001"; },
         "Beam Center X position is out of range!"},
        {"beam centre Y out of limits", [](auto& f) { f.BeamCenter[1] = "-10001"; },
         "Beam Center Y position is out of range!"},
        {"two axes: Z neither tested nor taken", [](auto& f) { f.BeamCenter[2] = "1e9"; }, ""},
        {"a missing fiducial set",
         [](auto& f) {
             f.FiducialSets.push_back({"Fid  9 gone", 9});
             f.FiducialIndex = static_cast<int>(f.FiducialSets.size()) - 1;
         },
         "Fiducial set number  9 was not found in " + Files.PositionDatabaseFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files.RunFileName.clear();
        SampleIndex.NumberOfSamples = 0;
        PositionEditFields f = fields;
        c.change(f);
        const std::string before = Dump();
        op().boxes.clear();
        PositionSampleRecord s = sample;
        if (c.message.empty()) {
            EXPECT_NO_THROW(PositionEditSave(s, f));
            EXPECT_EQ(Rows("SELECT BeamCenterZ FROM Sample"), std::vector<std::string>{"30"});
        } else {
            EXPECT_THROW(PositionEditSave(s, f), Abort);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.back().text, c.message);
            EXPECT_EQ(Dump(), before);
        }
    }
    Files.RunFileName.clear();
}

TEST_F(PositionEditorTest, NumbersReadTheirLeadingNumericPart) {
    fields.SetupNumber = "12abc";
    fields.KiloVolts = "20kV";
    PositionEditSave(sample, fields);
    EXPECT_EQ(Rows("SELECT SetupNumbers, KiloVolts FROM Sample"), std::vector<std::string>{"12|20"});
}

TEST_F(PositionEditorTest, ASampleOfAVanishedFiducialSetOpensWithoutOneAndSavesSetZero) {
    PositionSampleRecord s = sample;
    s.FiducialSets = 4;
    PositionEditSample(1, s);
    PositionGetSample(1, s);
    const PositionEditFields f = PositionEditLoad(s);
    EXPECT_EQ(f.FiducialIndex, -1);
    PositionEditSave(s, f);
    EXPECT_EQ(Rows("SELECT FiducialSets FROM Sample"), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace tarvelin
