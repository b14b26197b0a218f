// The "Add Empirical" dialog's work over data files written by the tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config_readers.h"
#include "base/config_tables.h"
#include "base/empirical_values.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/program_data.h"
#include "base/table_reader.h"
#include "database/empirical.h"
#include "setup/empirical_editor.h"
#include "setup/empirical_window.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class EmpiricalEditorTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        InitVocabularies();
        TableReader crystals = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/CRYSTALS.DAT");
        InitCrystals(crystals);
        TableReader elements = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/ELEMENTS.DAT");
        InitElements(elements);
        Files.EmpMACFile = folder() + "EMPMAC.DAT";
        Files.EmpAPFFile = folder() + "EMPAPF.DAT";
        EmpValues = {};
        EmpEditor = {};
    }
    // A file of `count` records: emitters from boron on, absorbed in iron.
    void WriteRecords(const std::string& name, int count, float value = 1.5f) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += Tables.ElementSymbols[5 + i] + ", ka, fe, " + std::to_string(value) + ", \"note " +
                    std::to_string(i + 1) + "\"\r\n";
        WriteFile(name, text);
    }
    void Open(int kind) {
        EmpWindow.EmpType = static_cast<std::int16_t>(kind);
        EmpLoad();
    }
    void Add(int record) {
        EmpEditor.AvailableIndex = record - 1;
        EmpAddEmp();
    }
    test::ShownBox LastBox() { return op().boxes.empty() ? test::ShownBox{} : op().boxes.back(); }

    test::Restore<ConfigTables> tables_{Tables};
    test::Restore<VocabularyLists> vocabularies_{Vocabularies};
    test::Restore<EmpiricalValueLists> values_{EmpValues};
    test::Restore<EmpEditorState> editor_{EmpEditor};
    test::Restore<EmpWindowState> window_{EmpWindow};
    test::Restore<RunOptionSet> options_{RunOptions};
};

TEST_F(EmpiricalEditorTest, ALookupWithoutAnEntryGivesTheNeutralValueAndKeepsTheComment) {
    const struct {
        std::int16_t kind;
        float expected;
    } cases[] = {{EmpKind::MAC, 0}, {EmpKind::APF, 1}};
    for (const auto& c : cases) {
        float value = 99;
        std::string comment = "kept";
        EmpLoadMACAPF(c.kind, 5, 1, 26, value, comment);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(comment, "kept");
    }
}

TEST_F(EmpiricalEditorTest, AddingTheSameRecordTwiceAndATwentyFirstAreRefused) {
    WriteRecords("EMPMAC.DAT", 22, 3000);
    Open(1);
    ASSERT_EQ(EmpEditor.Available.size(), 22u);
    EXPECT_EQ(EmpEditor.Caption, "Add Empirical MACs (mass absorption coefficients) to Run");
    Add(1);
    EXPECT_THROW(Add(1), Abort);
    EXPECT_EQ(LastBox().text, "Element, xray and absorber combination is already loaded");
    for (int r = 2; r <= 20; ++r) Add(r);
    EXPECT_THROW(Add(21), Abort);
    EXPECT_EQ(LastBox().text, "No more room in arrays to add another empirical MAC value");
    EXPECT_EQ(EmpEditor.Current.size(), 20u);
}

TEST_F(EmpiricalEditorTest, AnApfIsDividedByTheReNormalizationFactor) {
    WriteRecords("EMPAPF.DAT", 1, 1.5f);
    Open(2);
    EXPECT_TRUE(EmpEditor.ShowReNormalize);
    EmpEditor.ReNormalizeText = "2";
    Add(1);
    EmpSave();
    EXPECT_FLOAT_EQ(EmpValues.EmpAPFValues[1], 0.75f);
    EXPECT_TRUE(RunOptions.UseAPFFlag);
    float value = 0;
    std::string comment;
    EmpLoadMACAPF(EmpKind::APF, 5, 1, 26, value, comment);
    EXPECT_FLOAT_EQ(value, 0.75f);
    EXPECT_EQ(comment, "note 1");

    // The factor divides singles: a factor no single holds, or one that
    // would make an APF no single holds, is refused and adds nothing.
    const struct {
        const char* text;
        const char* refusal;
    } refused[] = {
        {"0", "Re-Normalization factor 0 is out of range (must be between 0.001 and 1000)"},
        {"-1", "Re-Normalization factor -1 is out of range (must be between 0.001 and 1000)"},
        {"x", "Re-Normalization factor x is not a number (must be between 0.001 and 1000)"},
        {"1e39", "Re-Normalization factor 1e39 is out of range (must be between 0.001 and 1000)"},
        {"1e-46", "Re-Normalization factor 1e-46 is out of range (must be between 0.001 and 1000)"},
        {"12abc", "Re-Normalization factor 12abc is not a number (must be between 0.001 and 1000)"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        const std::size_t current = EmpEditor.Current.size();
        const float factor = EmpEditor.ReNormalizeFactor;
        EmpEditor.ReNormalizeText = r.text;
        EXPECT_THROW(Add(1), Abort);
        EXPECT_EQ(LastBox().text, r.refusal);
        EXPECT_EQ(EmpEditor.Current.size(), current);
        EXPECT_EQ(EmpEditor.ReNormalizeFactor, factor);
    }
}

TEST_F(EmpiricalEditorTest, DeletedEntriesLeaveTheOthersPackedInOrder) {
    WriteRecords("EMPMAC.DAT", 5, 100);
    Open(1);
    for (int r = 1; r <= 5; ++r) Add(r);
    for (int entry : {4, 2}) {
        EmpEditor.CurrentIndex = -1;
        for (std::size_t i = 0; i < EmpEditor.Current.size(); ++i)
            if (EmpEditor.Current[i].Number == entry) EmpEditor.CurrentIndex = static_cast<int>(i);
        EmpDeleteEmp();
    }
    RunOptions.UseMACFlag = false;
    EmpSave();
    const std::vector<int> emitters = {EmpValues.EmpMACEmitters[1], EmpValues.EmpMACEmitters[2],
                                       EmpValues.EmpMACEmitters[3], EmpValues.EmpMACEmitters[4]};
    EXPECT_EQ(emitters, (std::vector<int>{5, 7, 9, 0}));
    EXPECT_TRUE(RunOptions.UseMACFlag);

    // An empty list leaves the switch as it was.
    Open(1);
    while (!EmpEditor.Current.empty()) {
        EmpEditor.CurrentIndex = 0;
        EmpDeleteEmp();
    }
    RunOptions.UseMACFlag = false;
    EmpSave();
    EXPECT_FALSE(RunOptions.UseMACFlag);
    EXPECT_EQ(EmpValues.EmpMACEmitters[1], 0);
}

TEST_F(EmpiricalEditorTest, ABadSymbolNamesItsLine) {
    WriteFile("EMPMAC.DAT", "b, ka, fe, 100, \"one\"\nc, kz, fe, 200, \"two\"\nn, ka, fe, 300, \"three\"\n");
    EXPECT_THROW(Open(1), Abort);
    EXPECT_EQ(LastBox().text, "Bad element or x-ray symbol in " + folder() + "EMPMAC.DAT on line  2");
    WriteFile("EMPMAC.DAT", "b, ka, xx, 100, \"one\"\n");
    EXPECT_THROW(Open(1), Abort);
    EXPECT_EQ(LastBox().text, "Bad element or x-ray symbol in " + folder() + "EMPMAC.DAT on line  1");
}

TEST_F(EmpiricalEditorTest, TheRunsValuesAreListedWhenTheDialogOpens) {
    WriteRecords("EMPMAC.DAT", 1);
    EmpValues.EmpMACEmitters[1] = 6;
    EmpValues.EmpMACXrays[1] = 1;
    EmpValues.EmpMACAbsorbers[1] = 26;
    EmpValues.EmpMACValues[1] = 2500;
    EmpValues.EmpMACStrings[1] = "measured";
    Open(1);
    ASSERT_EQ(EmpEditor.Current.size(), 1u);
    EXPECT_EQ(EmpEditor.Current[0].Text.substr(0, 11), " c ka in fe");
    EXPECT_NE(EmpEditor.Current[0].Text.find("measured"), std::string::npos);
}

}  // namespace
}  // namespace tarvelin
