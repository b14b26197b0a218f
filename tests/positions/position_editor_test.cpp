/*
 * Tests the position editor by loading a stored sample into edit fields, changing those fields as
 * an operator would type them, and saving them back. The fixture keeps one stored record and its
 * untouched fields; a test changes a copy, so one bad value is tried at a time. A refused save
 * must throw Abort, show its message and leave the position database as it was, which is checked
 * by comparing dumps taken before and after. The upper limit for setup numbers also depends on
 * shared run state, namely the open run's name and its number of samples.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/run_lists.h"
#include "base/text.h"
#include "positions/position_editor.h"
#include "positions/positions_fixture.h"
#include "support/typed_inputs.h"

namespace tarvelin {
namespace {

// Holds one sample in row 1 of the position database, with one position and two multiple setups,
// together with the fields the editor shows for it.
class PositionEditorTest : public test::PositionsTest {
protected:
    // The record is stored and then read back, so that sample and fields start from what the
    // database holds and not from the values assigned here.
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
        // The record counts its axes from 1 while the edit fields count from 0: BeamCenter[3] here
        // is Z, the same axis as BeamCenter[2] in the fields.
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
    PositionEditFields fields, edited;
    test::Restore<SampleIndexTable> index_{SampleIndex};
};

// Load and save must be exact inverses for an untouched sample. Here the two setups 3 and 7 become
// the text "3, 7" and have to come back as the same rows.
TEST_F(PositionEditorTest, SavingWithoutChangesKeepsEverything) {
    EXPECT_EQ(fields.MultipleSetups, "3, 7");
    ASSERT_FALSE(fields.FiducialSets.empty());
    EXPECT_EQ(fields.FiducialIndex, 0) << "No Fiducial Set";
    // Joins the rows of four tables into one list, so a row lost, added or altered in the
    // position, digitize or multiple setup data shows as well as one in the sample.
    const auto contents = [this] {
        auto rows = Rows("SELECT * FROM Sample");
        for (const char* table : {"Position", "Digitize", "Multiple"})
            for (auto& r : Rows(std::string("SELECT * FROM ") + table)) rows.push_back(r);
        return rows;
    };
    const auto before = contents();
    // Cleared first, so that the true value checked below can only come from the save.
    Flags.AutomateReloadFlag = false;
    PositionEditSave(sample, fields);
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(Flags.AutomateReloadFlag);
}

TEST_F(PositionEditorTest, EachBadFieldIsRefusedWithItsMessageAndNothingWritten) {
    WriteFile("setup.MDB", "x");
    struct Case {
        // A case changes a fresh copy of the fields and may also set the run name and sample
        // count, which the setup number's limit depends on.
        const char* what;
        std::function<void(PositionEditFields&)> change;
        std::string message;  // empty: accepted
    };
    // Range limits are tried from both sides where that matters: 100 kilovolts passes and 100.01
    // is refused, magnification 10 passes and 9.9 is refused. The limits themselves belong to the
    // range.
    const std::vector<Case> cases = {
        {"kV 0.5", [](auto& f) { f.KiloVolts = "0.5"; }, "0.5 kilovolts is out of range! (must be between 1 and 100)"},
        {"kV 100", [](auto& f) { f.KiloVolts = "100"; }, ""},
        {"kV 100.01", [](auto& f) { f.KiloVolts = "100.01"; },
         "100.01 kilovolts is out of range! (must be between 1 and 100)"},
        {"take-off 95", [](auto& f) { f.TakeOff = "95"; }, "95 takeoff is out of range! (must be between 1 and 90)"},
        {"current 0.05", [](auto& f) { f.BeamCurrent = "0.05"; },
         "Beam current 0.05 is out of range! (must be between 0.1 and 1000)"},
        {"current 0.1", [](auto& f) { f.BeamCurrent = "0.1"; }, ""},
        {"size 0", [](auto& f) { f.BeamSize = "0"; }, ""},
        {"size 501", [](auto& f) { f.BeamSize = "501"; }, "Beam size 501 is out of range! (must be between 0 and 500)"},
        {"magnification 9.9", [](auto& f) { f.Magnification = "9.9"; },
         "Magnification 9.9 is out of range! (must be between 10 and 100000)"},
        {"magnification 10", [](auto& f) { f.Magnification = "10"; }, ""},
        {"magnification 100000", [](auto& f) { f.Magnification = "100000"; }, ""},
        {"magnification 100001", [](auto& f) { f.Magnification = "100001"; },
         "Magnification 100001 is out of range! (must be between 10 and 100000)"},
        {"blank column string with the option on",
         [](auto& f) {
             // Spaces alone count as blank. The string is only required while its option is on, as
             // the next case shows with an empty one.
             f.UseColumnConditionString = true;
             f.ColumnConditionString = "   ";
         },
         "Column condition string is blank"},
        {"blank column string with the option off", [](auto& f) { f.ColumnConditionString = ""; }, ""},
        {"setup 13 of 12 samples",
         [](auto& f) {
             // With a run open the upper limit is its number of samples, 12 here. Without one, 13
             // is accepted and the limit in the messages is 32767.
             Files.RunFileName = "open.MDB";
             SampleIndex.NumberOfSamples = 12;
             f.SetupNumber = "13";
         },
         "Setup number 13 is invalid for this run (must be between 0 and 12)"},
        {"setup 12 of 12 samples",
         [](auto& f) {
             Files.RunFileName = "open.MDB";
             SampleIndex.NumberOfSamples = 12;
             f.SetupNumber = "12";
         },
         ""},
        {"setup 13 without a run", [](auto& f) { f.SetupNumber = "13"; }, ""},
        {"setup -1", [](auto& f) { f.SetupNumber = "-1"; },
         "Setup number -1 is invalid for this run (must be between 0 and 32767)"},
        {"setup -5 of 12 samples",
         [](auto& f) {
             Files.RunFileName = "open.MDB";
             SampleIndex.NumberOfSamples = 12;
             f.SetupNumber = "-5";
         },
         "Setup number -5 is invalid for this run (must be between 0 and 12)"},
        {"setup 12.4 of 12 samples, rounded",
         [](auto& f) {
             // The typed number is rounded before the range test, so 12.4 counts as 12 and passes.
             Files.RunFileName = "open.MDB";
             SampleIndex.NumberOfSamples = 12;
             f.SetupNumber = "12.4";
         },
         ""},
        {"setup 12.5 of 12 samples, rounded",
         [](auto& f) {
             // The half counts upward: 12.5 is refused, where rounding to the even number would
             // give 12 and pass. The message quotes the text as typed, not the rounded number.
             Files.RunFileName = "open.MDB";
             SampleIndex.NumberOfSamples = 12;
             f.SetupNumber = "12.5";
         },
         "Setup number 12.5 is invalid for this run (must be between 0 and 12)"},
        {"setup 1e39", [](auto& f) { f.SetupNumber = "1e39"; },
         "Setup number 1e39 is invalid for this run (must be between 0 and 32767)"},
        {"setup chosen from the list beyond the run's samples",
         [](auto& f) {
             // A setup picked from the list goes through the same range test as a typed one, so an
             // entry for sample 14 is refused in a run of 12.
             Files.RunFileName = "open.MDB";
             SampleIndex.NumberOfSamples = 12;
             f.Setups = {{"14 gone", 14}};
             f.SetupIndex = 0;
         },
         "Setup number 14 is invalid for this run (must be between 0 and 12)"},
        {"missing file setup", [](auto& f) { f.FileSetupName = "/nowhere/setup.MDB"; },
         "File setup name does not exist"},
        {"file setup 2001", [](auto& f) { f.FileSetupNumber = "2001"; },
         "File setup number 2001 is out of range (must be between 0 and 2000)"},
        {"beam centre X out of limits", [](auto& f) { f.BeamCenter[0] = "10001"; },
         "Beam Center X position 10001 is out of range! (must be between -10000 and 10000)"},
        {"beam centre Y out of limits", [](auto& f) { f.BeamCenter[1] = "-10001"; },
         "Beam Center Y position -10001 is out of range! (must be between -10000 and 10000)"},
        {"two axes: Z neither tested nor taken", [](auto& f) { f.BeamCenter[2] = "1e9"; }, ""},
        {"a missing fiducial set",
         [](auto& f) {
             // Appends an entry for a set the database does not hold and makes it the chosen one,
             // hence the index of the last element.
             f.FiducialSets.push_back({"Fid  9 gone", 9});
             f.FiducialIndex = static_cast<int>(f.FiducialSets.size()) - 1;
         },
         "Fiducial set number  9 was not found in " + Files.PositionDatabaseFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the case before may have set. This has to come before the change, which may
        // name a run and its sample count again.
        Files.RunFileName.clear();
        SampleIndex.NumberOfSamples = 0;
        PositionEditFields f = fields;
        c.change(f);
        // Taken anew for each case, because accepted cases do write and so move the state a later
        // refusal is compared with.
        const std::string before = Dump();
        op().boxes.clear();
        PositionSampleRecord s = sample;
        if (c.message.empty()) {
            EXPECT_NO_THROW(PositionEditSave(s, f));
            // Z must stay 30 after every accepted save. This matters for the case that types 1e9
            // there: with two axes the value is neither refused nor stored.
            EXPECT_EQ(Rows("SELECT BeamCenterZ FROM Sample"), std::vector<std::string>{"30"});
        } else {
            EXPECT_THROW(PositionEditSave(s, f), Abort);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.back().text, c.message);
            EXPECT_EQ(Dump(), before);
        }
    }
    // Keeps a run name set by a case from lasting beyond this test.
    Files.RunFileName.clear();
}

// Each number box reads the whole text: what it cannot take (a number with
// letters after it included) is refused naming the box and its range, and
// the position database is not written.
TEST_F(PositionEditorTest, EveryNumberBoxRefusesWhatItCannotTake) {
    const auto stored = [this] { return Dump(); };
    // Makes a reader for one column: it fetches the stored value of the single sample and parses
    // it, with -1 standing for text that is no number. The inner function copies the column
    // pointer, so it stays usable after the outer one has returned.
    const auto saved = [this](const char* column) {
        return [this, column] {
            return ParseNumber(Rows(std::string("SELECT ") + column + " FROM Sample")[0]).value_or(-1);
        };
    };
    struct Box {
        test::TypedBoxRange box;
        // Returns a reference to one number box, so the same typing code serves all of them. The
        // functions in the table state their return type because a deduced one would be a copy,
        // and typing into that would change nothing.
        ShownNumber& (*field)(PositionEditFields&);
        const char* column;
    };
    const Box boxes[] = {
        {{"kilovolts", "between 1 and 100", 1, 100},
         [](PositionEditFields& f) -> ShownNumber& { return f.KiloVolts; },
         "KiloVolts"},
        {{"takeoff", "between 1 and 90", 1, 90},
         [](PositionEditFields& f) -> ShownNumber& { return f.TakeOff; },
         "TakeOffs"},
        {{"beam current", "between 0.1 and 1000", 0.1, 1000},
         [](PositionEditFields& f) -> ShownNumber& { return f.BeamCurrent; },
         "BeamCurrents"},
        {{"beam size", "between 0 and 500", 0, 500},
         [](PositionEditFields& f) -> ShownNumber& { return f.BeamSize; },
         "BeamSizes"},
        {{"magnification", "between 10 and 100000", 10, 100000},
         [](PositionEditFields& f) -> ShownNumber& { return f.Magnification; },
         "Magnification"},
        {{"Beam Center X", "between -10000 and 10000", -10000, 10000},
         [](PositionEditFields& f) -> ShownNumber& { return f.BeamCenter[0]; },
         "BeamCenterX"},
    };
    // The helper is given the steps of one attempt: type a text, press OK, then look at the dump
    // and the stored column.
    for (const Box& b : boxes)
        test::ExpectTypedInputs(op(), b.box,
                                {.type =
                                     [&](const std::string& text) {
                                         // Starts from the untouched fields at each typing, so a
                                         // bad text from the attempt before, or from another box,
                                         // cannot cause the refusal. The result is kept in a
                                         // member because the OK step reads it later.
                                         edited = fields;
                                         b.field(edited) = text;
                                     },
                                 .ok = [this] { PositionEditSave(sample, edited); },
                                 .stored = stored,
                                 .value = saved(b.column)});
    // The setup numbers: blank is none; text that is no number is refused
    // naming the text and the range.
    const std::pair<const char*, const char*> setups[] = {
        {"12abc", "Setup number 12abc is not a number (must be between 0 and 32767)"},
        {"1e39", "Setup number 1e39 is invalid for this run (must be between 0 and 32767)"},
    };
    // Both texts are refused but for different reasons: "12abc" is not cut down to 12 but reported
    // as no number, while 1e39 is a number outside the range. No run is open, so that range ends
    // at 32767.
    for (const auto& [typed, refusal] : setups) {
        SCOPED_TRACE(typed);
        edited = fields;
        edited.SetupNumber = typed;
        const std::string before = Dump();
        EXPECT_THROW(PositionEditSave(sample, edited), Abort);
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(op().boxes.back().text, refusal);
    }
    edited = fields;
    // The file setup number has a range of its own that ends at 2000, and "3x" is likewise not
    // read as 3.
    edited.FileSetupNumber = "3x";
    EXPECT_THROW(PositionEditSave(sample, edited), Abort);
    EXPECT_EQ(op().boxes.back().text, "File setup number 3x is not a number (must be between 0 and 2000)");
}

// The column condition string is sent to the instrument as one line: a
// control character or more than its field holds is refused.
TEST_F(PositionEditorTest, TheColumnConditionStringIsOneLineThatFitsItsField) {
    // The first text would reach the instrument as two lines; the second is one character longer
    // than the 64 the field holds.
    for (const std::string& typed : {std::string("HIGH\r\nBEAM OFF"), std::string(65, 'C')}) {
        edited = fields;
        edited.UseColumnConditionString = true;
        edited.ColumnConditionString = typed;
        const std::string before = Dump();
        EXPECT_THROW(PositionEditSave(sample, edited), Abort);
        EXPECT_EQ(op().boxes.back().title, "PositionEditSave");
        EXPECT_EQ(Dump(), before);
    }
    // The option is still on from the loop's last pass, so only the length differs: 64 characters
    // are accepted and stored uncut.
    edited.ColumnConditionString = std::string(64, 'C');
    PositionEditSave(sample, edited);
    EXPECT_EQ(Rows("SELECT ColumnConditionStrings FROM Sample"), std::vector<std::string>{std::string(64, 'C')});
}

// Set 4 is written straight into the record although no such set exists, so the editor finds no
// entry for it and shows index -1, not 0, which is the entry for no set. Saving then stores 0
// instead of refusing, unlike the case above where a missing set is actually chosen in the list.
TEST_F(PositionEditorTest, ASampleOfAVanishedFiducialSetOpensWithoutOneAndSavesSetZero) {
    PositionSampleRecord s = sample;
    s.FiducialSets = 4;
    PositionEditSample(1, s);
    // Reads the record back so that the editor is opened on the set number as stored.
    PositionGetSample(1, s);
    const PositionEditFields f = PositionEditLoad(s);
    EXPECT_EQ(f.FiducialIndex, -1);
    PositionEditSave(s, f);
    EXPECT_EQ(Rows("SELECT FiducialSets FROM Sample"), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace tarvelin
