// The Analyze window's editors over the selected samples: the copy rules of
// the element edits, the volatile checks, specified concentrations and names.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisition_options.h"
#include "acquisition/count_times.h"
#include "acquisition/peak_editor.h"
#include "acquisition/pha_editor.h"
#include "analysis/analysis_fixture.h"
#include "analysis/element_editor.h"
#include "analysis/sample_lists.h"
#include "base/config_readers.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/message_boxes.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "base/table_reader.h"
#include "database/current_parameters.h"
#include "database/plain_sqlite.h"
#include "database/run_fixture.h"
#include "database/transactions.h"
#include "analysis/sample_options.h"
#include "setup/conditions.h"
#include "setup/new_sample.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "physics/conversions.h"
#include "setup/sample_edits.h"
#include "setup/setup_records.h"
#include "support/comma_locale.h"
#include "support/record_difference.h"

namespace tarvelin {
namespace {

struct Chan {
    const char* symbol;
    const char* xray;  // "" a specified channel
    int motor = 1;
    const char* crystal = "TAP";
};

std::unique_ptr<SampleRecord> Make(int number, const std::vector<Chan>& channels, int type = 2) {
    auto s = std::make_unique<SampleRecord>();
    InitSample(*s);
    s->Types = static_cast<std::int16_t>(type);
    s->Numbers = static_cast<std::int16_t>(number);
    s->Sets = 1;
    s->Names = "Sample " + std::to_string(number);
    s->TakeOffs = 40;
    s->KiloVolts = 15;
    s->OxideOrElementals = 2;
    int i = 0;
    for (const Chan& c : channels) {
        ++i;
        s->Symbol[i] = c.symbol;
        s->Xray[i] = c.xray;
        const bool analysed = std::string(c.xray).size() > 0;
        s->Motor[i] = static_cast<std::int16_t>(analysed ? c.motor : 0);
        s->Crystal[i] = analysed ? c.crystal : "";
        s->Order[i] = 1;
        s->NumCat[i] = 1;
        s->OnPeak[i] = 100.0f * static_cast<float>(i);
        s->TakeOffArray[i] = 40;
        s->KiloVoltsArray[i] = 15;
        if (analysed) s->AnalyzedChannelCount = static_cast<std::int16_t>(i);
    }
    s->ChannelCount = static_cast<std::int16_t>(i);
    return s;
}

// ---------------------------------------------------------------- copy rules

TEST(GetElmApplyTest, CopyRules) {
    const struct {
        const char* rule;
        int mode;
        std::function<void(SampleRecord& e, SampleRecord& t)> arrange;
        std::function<void(const SampleRecord& t)> check;
    } cases[] = {
        {"cations reach the matching channel", 1, [](auto& e, auto&) { e.NumCat[1] = 2, e.NumOxd[1] = 3; },
         [](const auto& t) {
             EXPECT_EQ(t.NumCat[1], 2);
             EXPECT_EQ(t.NumOxd[1], 3);
         }},
        {"a sample with data keeps its positions and PHA", 1,
         [](auto& e, auto& t) {
             t.DataRows = 1;
             e.OnPeak[1] = 5, e.Gain[1] = 7, e.Crystal[1] = "tap";
         },
         [](const auto& t) {
             EXPECT_EQ(t.OnPeak[1], 100.0f);
             EXPECT_EQ(t.Gain[1], 0.0f);
             EXPECT_EQ(t.Crystal[1], "TAP");
         }},
        {"a sample without data takes them", 1, [](auto& e, auto&) { e.OnPeak[1] = 5, e.Gain[1] = 7; },
         [](const auto& t) {
             EXPECT_EQ(t.OnPeak[1], 5.0f);
             EXPECT_EQ(t.Gain[1], 7.0f);
         }},
        {"background models follow only an identical crystal name", 1,
         [](auto& e, auto&) {
             e.ElmOffPeakCorrectionType[1] = 4, e.ElmOffPeakCorrectionType[2] = 4, e.Crystal[2] = "pet ";
         },
         [](const auto& t) {
             EXPECT_EQ(t.ElmOffPeakCorrectionType[1], 4);
             EXPECT_EQ(t.ElmOffPeakCorrectionType[2], 0);
         }},
        {"a specified element is appended without its concentration", 1,
         [](auto& e, auto&) {
             const int n = ++e.ChannelCount;
             e.Symbol[n] = "ti", e.NumCat[n] = 1, e.NumOxd[n] = 2, e.ElmPercent[n] = 0.5f;
         },
         [](const auto& t) {
             ASSERT_EQ(t.ChannelCount, 4);
             EXPECT_EQ(t.Symbol[4], "ti");
             EXPECT_EQ(t.NumOxd[4], 2);
             EXPECT_EQ(t.ElmPercent[4], 0.0f);
         }},
        {"no room for a specified element", 1,
         [](auto& e, auto& t) {
             const int n = ++e.ChannelCount;
             e.Symbol[n] = "ti";
             for (int i = t.ChannelCount + 1; i <= MAXCHAN; ++i) t.Symbol[i] = "h", t.Xray[i] = "";
             t.ChannelCount = MAXCHAN;
         },
         [](const auto& t) { EXPECT_EQ(t.Symbol[MAXCHAN], "h"); }},
        {"an analysed channel missing from the sample is not added", 1,
         [](auto& e, auto&) { e.Xray[3] = "kb"; }, [](const auto& t) { EXPECT_EQ(t.ChannelCount, 3); }},
        {"standards and their flags", 2, [](auto& e, auto&) { e.StdAssign[2] = 12, e.StdAssignsFlag[2] = 1; },
         [](const auto& t) {
             EXPECT_EQ(t.StdAssign[2], 12);
             EXPECT_EQ(t.StdAssignsFlag[2], 1);
         }},
        {"an interference by an element the sample does not analyse is dropped", 2,
         [](auto& e, auto& t) {
             e.IntfElement[1][1] = "fe", e.IntfStd[1][1] = 5;
             e.IntfElement[2][1] = "mn", e.IntfStd[2][1] = 6;
             t.IntfElement[3][1] = "al", t.IntfStd[3][1] = 9;
         },
         [](const auto& t) {
             EXPECT_EQ(t.IntfElement[1][1], "fe");
             EXPECT_EQ(t.IntfStd[1][1], 5);
             EXPECT_EQ(t.IntfElement[2][1], "");
             EXPECT_EQ(t.IntfStd[2][1], 0);
             EXPECT_EQ(t.IntfElement[3][1], "");
         }},
        {"a self calibration stays a self calibration", 2, [](auto& e, auto&) { e.VolatileCorrectionUnks[1] = 3; },
         [](const auto& t) { EXPECT_EQ(t.VolatileCorrectionUnks[1], 7); }},
        {"an assigned calibration is carried as it is", 2, [](auto& e, auto&) { e.VolatileCorrectionUnks[1] = 9; },
         [](const auto& t) { EXPECT_EQ(t.VolatileCorrectionUnks[1], 9); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        auto e = Make(3, {{"si", "ka"}, {"mg", "ka", 2, "PET"}, {"fe", "ka", 3, "LIF"}});
        auto t = Make(7, {{"si", "ka"}, {"mg", "ka", 2, "PET"}, {"fe", "ka", 3, "LIF"}});
        c.arrange(*e, *t);
        GetElmApply(c.mode, *e, *t);
        c.check(*t);
    }
}

// ---------------------------------------------------------------- on a run

class SampleEditsTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        Settings.NumberOfFixedSpecs = 0;
        // The editor checks each analysed line against the X-ray data.
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT"}) CopyShippedFile(f);
        DataRun(2);
        previousList_ = SetElementListDialog([this] { return gridOk; });
        // The acquisition's copy of a sample into the current parameters,
        // reduced to the on-peak positions: this instrument has no
        // spectrometer calibration to compute the others from.
        previousProcedures_ = SetElementEditorProcedures(nullptr, nullptr);
        SetElementEditorProcedures(previousProcedures_.first, [](SampleRecord& s) {
            for (int i = 1; i <= s.ChannelCount; ++i) CurrentParameters.CurOnPeak[i] = s.OnPeak[i];
        });
    }
    void TearDown() override {
        SetElementEditorProcedures(previousProcedures_.first, previousProcedures_.second);
        SetElementListDialog(previousList_);
        RunTest::TearDown();
    }
    // Stores the samples at rows 1.. and lists them all, selected.
    void Store(std::vector<std::unique_ptr<SampleRecord>> samples) {
        std::vector<test::IndexRow> rows;
        for (auto& s : samples) rows.push_back({s->Numbers, s->Types, s->Names});
        test::FillSampleIndex(rows);
        list.Clear();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto row = static_cast<std::int16_t>(i + 1);
            DataReplaceAddSample(0, row, *samples[i]);
            list.AddItem(SampleGetString(row), row);
        }
        list.Selected.assign(samples.size(), true);
    }
    static std::unique_ptr<SampleRecord> Load(int row) {
        auto s = std::make_unique<SampleRecord>();
        DataGetMDBSample(static_cast<std::int16_t>(row), *s);
        return s;
    }

    SampleListBox list;
    bool gridOk = true;

private:
    ElementListDialog previousList_;
    std::pair<ElementOrderProcedure, ElementCurrentProcedure> previousProcedures_;
    test::Restore<CurrentParameterArrays> current_{CurrentParameters};
    test::Restore<ElementEditorState> editor_{ElementEditor};
    test::Restore<GetSpecState> spec_{GetSpec};
    test::Restore<GetNameState> name_{GetName};
    test::Restore<SetupState> setups_{Setups};
    test::Restore<ProgramFlags> flags_{Flags};
    test::Restore<ProgramDataState> data_{ProgramData};
    test::Restore<EMailOptions> email_{EMail};
    test::Restore<NewSampleState> newSample_{NewSample};
    test::Restore<CountTimesEditor> countTimes_{CountTimes};
    test::Restore<PHAEditorState> pha_{PHAEditor};
    test::Restore<PeakEditorState> peak_{PeakEditor};
    test::Restore<AcquisitionOptionsEditor> acquisitionOptions_{AcquisitionOptions};
};

TEST_F(SampleEditsTest, EditedCationsReachEverySelectedSample) {
    std::vector<std::unique_ptr<SampleRecord>> samples;
    for (int n = 1; n <= 5; ++n) samples.push_back(Make(n, {{"si", "ka"}, {"al", "ka", 2, "PET"}}));
    Store(std::move(samples));
    ElementEditor.GetElmMode = 1;
    SetElementListDialog([] {
        ElementEditor.ElementEditorSample = ElementEditor.ElementWorkSample;
        ElementEditor.ElementEditorSample.NumCat[2] = 2;
        ElementEditor.ElementEditorSample.NumOxd[2] = 3;
        return true;
    });
    GetElmAll(list);
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(Load(row)->NumCat[2], 2) << row;
        EXPECT_EQ(Load(row)->NumOxd[2], 3) << row;
    }
    // The run's last sample, without data, is the one about to be acquired:
    // the current parameters were stored with it.
    CurrentParameters = {};
    DataCurrent(1, *Load(5));
    EXPECT_EQ(CurrentParameters.CurOnPeak[2], 200);
    EXPECT_EQ(ElementEditor.SelectedSamples.size(), 5u);
    EXPECT_EQ(Setups.SetupLoadMode, 2);
}

TEST_F(SampleEditsTest, CancelInTheGridOrNothingSelectedWritesNothing) {
    Store([] {
        std::vector<std::unique_ptr<SampleRecord>> v;
        v.push_back(Make(1, {{"si", "ka"}}));
        return v;
    }());
    ElementEditor.GetElmMode = 1;
    SetElementListDialog([] {
        ElementEditor.ElementEditorSample.NumCat[1] = 4;
        return false;
    });
    GetElmAll(list);
    EXPECT_EQ(Load(1)->NumCat[1], 1);
    list.Selected.assign(1, false);
    EXPECT_THROW(GetElmAll(list), Abort);
    EXPECT_EQ(LastBox().text, "No sample(s) was selected");
}

TEST_F(SampleEditsTest, VolatileAssignmentsAreCheckedAgainstHowEachSampleWasAcquired) {
    auto second = Make(2, {{"si", "ka"}, {"na", "ka"}});
    second->Order[2] = 2;  // the second element acquired on spectrometer 1
    std::vector<std::unique_ptr<SampleRecord>> samples;
    samples.push_back(Make(1, {{"si", "ka"}, {"na", "ka"}}));
    samples.push_back(std::move(second));
    samples.push_back(Make(9, {{"si", "ka"}}));  // an unknown acquired without volatile data
    Store(std::move(samples));
    list.Selected = {true, true, false};
    const auto t = Load(2);
    const struct {
        const char* what;
        int channel, unknown;
        std::string text;
    } cases[] = {
        {"not first on its spectrometer", 2, 9,
         "Cannot assign a volatile correction to an element that is not the first element acquired on the "
         "spectrometer, see sample " +
             SampleGetString2(*t) + ", channel  2"},
        {"self calibration not acquired so", 1, 1,
         "Cannot assign a self volatile correction to a sample that was not acquired using the self volatile "
         "acquisition mode (see the Special Options button in the Acquire! window), see sample " +
             SampleGetString2(*t) + ", channel  1"},
        {"assigned sample missing", 1, 8,
         "Volatile assigned unknown sample  8 does not exist in this run, see sample " + SampleGetString2(*t) +
             ", channel  1"},
        {"assigned sample not acquired so", 1, 9,
         "Cannot assign an assigned volatile correction to a sample that was not acquired using the assigned "
         "volatile acquisition mode (see the Special Options button in the Acquire! window), see sample " +
             SampleGetString2(*t) + ", channel  1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = Load(1);
        e->VolatileCorrectionUnks[c.channel] = static_cast<std::int16_t>(c.unknown);
        EXPECT_THROW(GetElmCheckVolatile(*e, *t, 2), Abort);
        EXPECT_EQ(LastBox().text, c.text);
        EXPECT_EQ(LastBox().title, "GetElmAll");
    }
    // Acquired for a self calibration, but without its data.
    auto self = Load(2);
    self->VolatileAcquisitionTypes = 1;
    self->DataRows = 1;
    auto e = Load(1);
    e->Numbers = 2;
    e->VolatileCorrectionUnks[1] = 2;
    EXPECT_THROW(GetElmCheckVolatile(*e, *self, 2), Abort);
    EXPECT_EQ(LastBox().text,
              "Cannot assign a self volatile correction to a sample that has no self volatile acquisition data, see "
              "sample " +
                  SampleGetString2(*self) + ", channel  1");

    // In the whole edit a refused sample is not written.
    ElementEditor.GetElmMode = 2;
    test::MakeStandardDatabase(folder() + "STANDARD.MDB", {{33, "Albite", {{"na", 8.8f}, {"si", 32}, {"o", 48.8f}}}});
    ProgramData.StandardDatabaseFile = folder() + "STANDARD.MDB";
    RunStandardList.NumberOfStandards = 1;
    RunStandardList.StandardNumbers[1] = 33;
    SetElementListDialog([] {
        auto& e = ElementEditor.ElementEditorSample;
        e = ElementEditor.ElementWorkSample;
        e.StdAssign[2] = 33;
        e.VolatileCorrectionUnks[2] = 1;  // self: sample 1 was not acquired so either
        return true;
    });
    EXPECT_THROW(GetElmAll(list), Abort);
    EXPECT_EQ(LastBox().title, "GetElmAll");
    EXPECT_EQ(Load(1)->StdAssign[2], 0);
}

TEST_F(SampleEditsTest, SpecifiedConcentrationsReachTheSamplesThatSpecifyTheElement) {
    std::vector<std::unique_ptr<SampleRecord>> samples;
    samples.push_back(Make(1, {{"si", "ka"}, {"ti", ""}, {"o", ""}}));
    samples.push_back(Make(2, {{"si", "ka"}, {"o", ""}}));
    samples.push_back(Make(3, {{"si", "ka"}, {"o", ""}, {"ti", ""}}));
    samples.push_back(Make(4, {{"ti", "ka"}, {"si", "ka"}}));  // Ti analysed here
    Store(std::move(samples));
    GetSpecAll(list, [] {
        EXPECT_TRUE(GetSpecSetSpecLoadElement(2));
        GetSpec.TextComposition = "2.5";
        GetSpecSetSpecSave();
        EXPECT_EQ(GetSpec.GridRows[2][5], "   2.500");
        GetSpecSave();
        return true;
    });
    EXPECT_EQ(Load(1)->ElmPercent[2], 2.5f);
    EXPECT_EQ(Load(2)->ElmPercent[2], 0.0f);
    EXPECT_EQ(Load(3)->ElmPercent[3], 2.5f);
    EXPECT_EQ(Load(4)->ElmPercent[1], 0.0f);

    // An analysed row and a row past the channels open no dialog.
    EXPECT_FALSE(GetSpecSetSpecLoadElement(1));
    EXPECT_EQ(LastBox().text, "Cannot specify element concentrations for analyzed elements");
    EXPECT_FALSE(GetSpecSetSpecLoadElement(4));
    EXPECT_EQ(LastBox().title, "GetSpec");
}

TEST_F(SampleEditsTest, AnOxidePercentIsStoredAsItsElementalEquivalent) {
    auto s = Make(1, {{"fe", "ka"}, {"si", ""}, {"mg", ""}});
    s->NumOxd[2] = 2;
    s->OxideOrElementals = 1;
    s->ElmPercent[3] = 12;
    std::vector<std::unique_ptr<SampleRecord>> samples;
    samples.push_back(std::move(s));
    Store(std::move(samples));
    GetSpecAll(list, [] {
        EXPECT_TRUE(GetSpec.OptionEnterOxide);
        GetSpecSetSpecLoadElement(2);
        EXPECT_EQ(GetSpec.LabelComposition, "Enter Composition In SiO2 Oxide Weight Percent ");
        GetSpec.TextComposition = "10";
        GetSpecSetSpecSave();
        EXPECT_EQ(GetSpec.GridRows[2][6], "  10.000");
        GetSpecSave();
        return true;
    });
    EXPECT_NEAR(Load(1)->ElmPercent[2], ConvertOxdToElm(10, "si", 1, 2), 1e-5);
    EXPECT_NEAR(Load(1)->ElmPercent[2], 4.674f, 0.01f);

    // "Clear" zeroes every specified channel, and OK writes the zeros.
    GetSpecAll(list, [] {
        GetSpecClear();
        EXPECT_EQ(GetSpec.GridRows[3][5], "    .000");
        GetSpecSave();
        return true;
    });
    EXPECT_EQ(Load(1)->ElmPercent[2], 0.0f);
    EXPECT_EQ(Load(1)->ElmPercent[3], 0.0f);
}

// A concentration dialog left alone keeps the stored elemental percent,
// entered as elements or as oxides, not the three decimals it shows.
TEST_F(SampleEditsTest, ASpecifiedConcentrationLeftAloneKeepsItsStoredValue) {
    std::vector<std::unique_ptr<SampleRecord>> samples;
    for (const int oxide : {2, 1}) {
        auto s = Make(3 - oxide, {{"fe", "ka"}, {"si", ""}, {"mg", ""}});
        s->NumOxd[2] = 2;
        s->OxideOrElementals = static_cast<std::int16_t>(oxide);
        s->ElmPercent[2] = 4.6745678f;
        samples.push_back(std::move(s));
    }
    Store(std::move(samples));
    for (const int row : {1, 2}) {
        SCOPED_TRACE(row == 2 ? "oxide" : "elemental");
        list.Selected = {row == 1, row == 2};
        GetSpecAll(list, [&] {
            EXPECT_EQ(GetSpec.OptionEnterOxide, row == 2);
            EXPECT_TRUE(GetSpecSetSpecLoadElement(2));
            GetSpecSetSpecSave();
            GetSpecSave();
            return true;
        });
        EXPECT_EQ(Load(row)->ElmPercent[2], 4.6745678f);
    }
}

TEST_F(SampleEditsTest, ASpecifiedConcentrationMustBeAPercent) {
    std::vector<std::unique_ptr<SampleRecord>> samples;
    samples.push_back(Make(1, {{"fe", "ka"}, {"ti", ""}}));
    Store(std::move(samples));
    const struct {
        const char* text;
        bool oxide;
        const char* message;
    } cases[] = {
        {"abc", false, "Concentration of ti abc is not a number (must be between 0 and 100)"},
        {"12abc", false, "Concentration of ti 12abc is not a number (must be between 0 and 100)"},
        {"12,5", false, "Concentration of ti 12,5 is not a number (must be between 0 and 100)"},
        {"-5", false, "Concentration of ti -5 is out of range (must be between 0 and 100)"},
        {"250", true, "Concentration of ti 250 is out of range (must be between 0 and 100)"},
        {"1e39", false, "Concentration of ti 1e39 is out of range (must be between 0 and 100)"},
        {"", true, "Concentration of ti is blank (must be between 0 and 100)"},
    };
    GetSpecAll(list, [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            GetSpec.OptionEnterOxide = c.oxide;
            GetSpecSetSpecLoadElement(2);
            GetSpec.TextComposition = c.text;
            EXPECT_THROW(GetSpecSetSpecSave(), Abort);
            EXPECT_EQ(LastBox().text, c.message);
            EXPECT_EQ(GetSpec.GetSpecWorkSample.ElmPercent[2], 0.0f);
        }
        // Under a locale of the decimal comma, "12,5" is 12.5 percent.
        test::CommaDecimalLocale comma;
        GetSpec.OptionEnterOxide = false;
        GetSpecSetSpecLoadElement(2);
        GetSpec.TextComposition = "12,5";
        GetSpecSetSpecSave();
        EXPECT_EQ(GetSpec.GetSpecWorkSample.ElmPercent[2], 12.5f);
        return false;  // Cancel
    });
    EXPECT_EQ(Load(1)->ElmPercent[2], 0.0f);
}

TEST_F(SampleEditsTest, ANewNameReachesEverySelectedSampleAndTheIndexAlike) {
    std::vector<std::unique_ptr<SampleRecord>> samples;
    for (int n = 1; n <= 5; ++n) samples.push_back(Make(n, {{"si", "ka"}}));
    Store(std::move(samples));
    const std::string name(70, 'n');
    bool refreshed = false;
    GetNameAll(
        list,
        [&] {
            EXPECT_EQ(GetName.TextNumber, "1");
            GetName.TextName = name;
            GetName.TextDescription = "Polished mount 3";
            GetNameSave();
            return true;
        },
        [&] { refreshed = true; });
    EXPECT_TRUE(refreshed);
    for (int row = 1; row <= 5; ++row) {
        const auto s = Load(row);
        EXPECT_EQ(s->Names, name.substr(0, 64)) << row;
        EXPECT_EQ(SampleIndex.SampleNames[row], s->Names) << row;
        EXPECT_EQ(s->Descriptions, "Polished mount 3");
        EXPECT_EQ(s->Numbers, row);
        EXPECT_EQ(s->Sets, 1);
    }

    // Cancel changes nothing.
    GetNameAll(
        list,
        [&] {
            GetName.TextName = "Other";
            return false;
        },
        [] {});
    EXPECT_EQ(Load(3)->Names, name.substr(0, 64));
}

// The editors over selected samples: of five samples, the first, a middle
// and the last of a selection of three take the edit; the other two keep
// every value of their own.
constexpr int kSelectedSamples = 5;
const std::vector<bool> kSelection = {false, true, true, false, true};  // rows 2, 3 and 5
constexpr int kTemplateRow = 2;  // the first selected: the one the editor shows

// Each value of the element grid's sample, every channel of every sample its
// own number; each changed alone in the grid, on the first, a middle and the
// last channel, reaches that field of that channel in every selected sample
// (which takes the edited sample's channel values as its copy rules say) and
// no other field; a value the rules do not copy stays each sample's own.
TEST_F(SampleEditsTest, EachElementFieldReachesItsOwnFieldOfEverySelectedSampleOnly) {
    constexpr int kChannels = 3;
    struct Field {
        const char* name;
        std::function<double(const SampleRecord&, int)> get;
        std::function<void(SampleRecord&, int, double)> set;
        bool copied;
    };
    const Field fields[] = {
        {"cations", [](const auto& r, int i) { return r.NumCat[i]; },
         [](auto& r, int i, double v) { r.NumCat[i] = static_cast<std::int16_t>(v); }, true},
        {"oxygens", [](const auto& r, int i) { return r.NumOxd[i]; },
         [](auto& r, int i, double v) { r.NumOxd[i] = static_cast<std::int16_t>(v); }, true},
        {"charge", [](const auto& r, int i) { return r.AtomicCharge[i]; },
         [](auto& r, int i, double v) { r.AtomicCharge[i] = static_cast<float>(v); }, true},
        {"dead time", [](const auto& r, int i) { return r.DeadTime[i]; },
         [](auto& r, int i, double v) { r.DeadTime[i] = static_cast<float>(v); }, true},
        {"exponent", [](const auto& r, int i) { return r.BackgroundExponentialBase[i]; },
         [](auto& r, int i, double v) { r.BackgroundExponentialBase[i] = static_cast<float>(v); }, true},
        {"slope hi", [](const auto& r, int i) { return r.BackgroundSlopeCoefficients[1][i]; },
         [](auto& r, int i, double v) { r.BackgroundSlopeCoefficients[1][i] = static_cast<float>(v); }, true},
        {"polynomial 3", [](const auto& r, int i) { return r.BackgroundPolynomialCoefficients[3][i]; },
         [](auto& r, int i, double v) { r.BackgroundPolynomialCoefficients[3][i] = static_cast<float>(v); }, true},
        {"APF", [](const auto& r, int i) { return r.SpecifiedAreaPeakFactor[i]; },
         [](auto& r, int i, double v) { r.SpecifiedAreaPeakFactor[i] = static_cast<float>(v); }, true},
        {"on-peak", [](const auto& r, int i) { return r.OnPeak[i]; },
         [](auto& r, int i, double v) { r.OnPeak[i] = static_cast<float>(v); }, true},
        {"hi-peak", [](const auto& r, int i) { return r.HiPeak[i]; },
         [](auto& r, int i, double v) { r.HiPeak[i] = static_cast<float>(v); }, true},
        {"lo-peak", [](const auto& r, int i) { return r.LoPeak[i]; },
         [](auto& r, int i, double v) { r.LoPeak[i] = static_cast<float>(v); }, true},
        {"baseline", [](const auto& r, int i) { return r.BaseLine[i]; },
         [](auto& r, int i, double v) { r.BaseLine[i] = static_cast<float>(v); }, true},
        {"window", [](const auto& r, int i) { return r.Window[i]; },
         [](auto& r, int i, double v) { r.Window[i] = static_cast<float>(v); }, true},
        {"gain", [](const auto& r, int i) { return r.Gain[i]; },
         [](auto& r, int i, double v) { r.Gain[i] = static_cast<float>(v); }, true},
        {"bias", [](const auto& r, int i) { return r.Bias[i]; },
         [](auto& r, int i, double v) { r.Bias[i] = static_cast<float>(v); }, true},
        {"initial step", [](const auto& r, int i) { return r.IntegratedIntensitiesInitialStepSize[i]; },
         [](auto& r, int i, double v) { r.IntegratedIntensitiesInitialStepSize[i] = static_cast<float>(v); }, true},
        {"minimum step", [](const auto& r, int i) { return r.IntegratedIntensitiesMinimumStepSize[i]; },
         [](auto& r, int i, double v) { r.IntegratedIntensitiesMinimumStepSize[i] = static_cast<float>(v); }, true},
        {"on-peak time", [](const auto& r, int i) { return r.LastOnCountTime[i]; },
         [](auto& r, int i, double v) { r.LastOnCountTime[i] = static_cast<float>(v); }, false},
        {"kilovolts", [](const auto& r, int i) { return r.KiloVoltsArray[i]; },
         [](auto& r, int i, double v) { r.KiloVoltsArray[i] = static_cast<float>(v); }, false},
    };
    constexpr auto kFields = static_cast<int>(std::size(fields));
    // Field f of channel i of sample r: 100 f + 10 r + i; changed, 100 f + 60 + i.
    const auto value = [](int f, int r, int i) { return 100.0 * (f + 1) + 10.0 * r + i; };
    const auto sample = [&](int r) {
        auto s = Make(r, {{"si", "ka"}, {"mg", "ka", 2, "PET"}, {"fe", "ka", 3, "LIF"}});
        for (int f = 0; f < kFields; ++f)
            for (int i = 1; i <= kChannels; ++i) fields[f].set(*s, i, value(f, r, i));
        return s;
    };
    std::vector<std::unique_ptr<SampleRecord>> samples;
    for (int r = 1; r <= kSelectedSamples; ++r) samples.push_back(sample(r));
    Store(std::move(samples));
    list.Selected = kSelection;
    ElementEditor.GetElmMode = 1;
    for (int channel = 1; channel <= kChannels; ++channel) {
        for (int f = 0; f < kFields; ++f) {
            if (!fields[f].copied) continue;
            SCOPED_TRACE(std::string(fields[f].name) + " of channel " + std::to_string(channel));
            for (int r = 1; r <= kSelectedSamples; ++r) DataReplaceAddSample(1, static_cast<std::int16_t>(r), *sample(r));
            const double changed = value(f, 6, channel);
            SetElementListDialog([&] {
                auto& ed = ElementEditor;
                ed.ElementEditorSample = ed.ElementWorkSample;
                fields[f].set(ed.ElementEditorSample, channel, changed);
                return true;
            });
            GetElmAll(list);
            for (int r = 1; r <= kSelectedSamples; ++r) {
                const bool selected = kSelection[static_cast<std::size_t>(r - 1)];
                const auto stored = Load(r);
                for (int g = 0; g < kFields; ++g)
                    for (int i = 1; i <= kChannels; ++i) {
                        double want = value(g, r, i);
                        if (selected && fields[g].copied)
                            want = g == f && i == channel ? changed : value(g, kTemplateRow, i);
                        EXPECT_NEAR(fields[g].get(*stored, i), want, want * 1e-6)
                            << fields[g].name << " of channel " << i << " of sample " << r;
                    }
            }
        }
    }
}

// The specified concentrations of three specified channels, each sample its
// own; one changed alone reaches that channel of every selected sample, each
// of which takes the edited sample's concentrations; the others keep theirs.
TEST_F(SampleEditsTest, EachSpecifiedConcentrationReachesItsOwnChannelOfEverySelectedSampleOnly) {
    constexpr int kFirst = 2, kLast = 4;  // the specified channels
    const auto percent = [](int r, int i) { return static_cast<float>(r) + 0.25f * static_cast<float>(i); };
    const auto sample = [&](int r) {
        auto s = Make(r, {{"si", "ka"}, {"ti", ""}, {"mg", ""}, {"ca", ""}});
        for (int i = kFirst; i <= kLast; ++i) s->ElmPercent[i] = percent(r, i);
        return s;
    };
    std::vector<std::unique_ptr<SampleRecord>> samples;
    for (int r = 1; r <= kSelectedSamples; ++r) samples.push_back(sample(r));
    Store(std::move(samples));
    list.Selected = kSelection;
    for (int channel = kFirst; channel <= kLast; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        for (int r = 1; r <= kSelectedSamples; ++r) DataReplaceAddSample(1, static_cast<std::int16_t>(r), *sample(r));
        const float changed = 40.5f + static_cast<float>(channel);
        GetSpecAll(list, [&] {
            EXPECT_TRUE(GetSpecSetSpecLoadElement(channel));
            GetSpec.TextComposition = StrNoBlank(changed);
            GetSpecSetSpecSave();
            GetSpecSave();
            return true;
        });
        for (int r = 1; r <= kSelectedSamples; ++r) {
            const bool selected = kSelection[static_cast<std::size_t>(r - 1)];
            const auto stored = Load(r);
            for (int i = kFirst; i <= kLast; ++i) {
                const float want = !selected ? percent(r, i) : i == channel ? changed : percent(kTemplateRow, i);
                EXPECT_FLOAT_EQ(stored->ElmPercent[i], want) << "channel " << i << " of sample " << r;
            }
        }
    }
}

// The name and the description, each changed alone, reach every selected
// sample and its index entry; number and set stay each sample's own, and
// the samples not selected keep everything.
TEST_F(SampleEditsTest, TheNameAndTheDescriptionEachReachTheirOwnFieldOfEverySelectedSampleOnly) {
    const auto sample = [](int r) {
        auto s = Make(r, {{"si", "ka"}});
        s->Sets = static_cast<std::int16_t>(10 + r);
        s->Descriptions = "Mount " + std::to_string(r);
        return s;
    };
    std::vector<std::unique_ptr<SampleRecord>> samples;
    for (int r = 1; r <= kSelectedSamples; ++r) samples.push_back(sample(r));
    Store(std::move(samples));
    list.Selected = kSelection;
    struct Field {
        const char* name;
        std::string GetNameState::*box;
        std::string SampleRecord::*stored;
    };
    const Field fields[] = {{"name", &GetNameState::TextName, &SampleRecord::Names},
                            {"description", &GetNameState::TextDescription, &SampleRecord::Descriptions}};
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        for (int r = 1; r <= kSelectedSamples; ++r) {
            DataReplaceAddSample(1, static_cast<std::int16_t>(r), *sample(r));
            SampleIndex.SampleNames[r] = sample(r)->Names;
            SampleIndex.SampleDescriptions[r] = sample(r)->Descriptions;
        }
        GetNameAll(
            list,
            [&] {
                GetName.*f.box = "Changed " + std::string(f.name);
                GetNameSave();
                return true;
            },
            [] {});
        for (int r = 1; r <= kSelectedSamples; ++r) {
            SCOPED_TRACE("sample " + std::to_string(r));
            const bool selected = kSelection[static_cast<std::size_t>(r - 1)];
            SampleRecord want = *sample(r);
            if (selected) {
                const auto templ = sample(kTemplateRow);
                want.Names = templ->Names;
                want.Descriptions = templ->Descriptions;
                want.*f.stored = "Changed " + std::string(f.name);
            }
            const auto stored = Load(r);
            EXPECT_EQ(stored->Names, want.Names);
            EXPECT_EQ(stored->Descriptions, want.Descriptions);
            EXPECT_EQ(SampleIndex.SampleNames[r], want.Names);
            EXPECT_EQ(SampleIndex.SampleDescriptions[r], want.Descriptions);
            EXPECT_EQ(stored->Numbers, r);
            EXPECT_EQ(stored->Sets, 10 + r);
        }
    }
}

// The standard and interference assignments, every channel of every sample
// its own; each changed alone in the grid, on the first, a middle and the
// last channel, reaches that field of that channel in every selected sample
// (which takes the edited sample's assignments) and nothing else: the
// cations stay each sample's own, the samples not selected keep everything.
TEST_F(SampleEditsTest, EachAssignmentReachesItsOwnFieldOfEverySelectedSampleOnly) {
    constexpr int kChannels = 3;
    const char* symbols[kChannels + 1] = {"", "si", "mg", "fe"};
    struct Field {
        const char* name;
        std::function<std::string(const SampleRecord&, int)> get;
        std::function<void(SampleRecord&, int, int r)> own;  // sample r's value
        std::function<void(SampleRecord&, int)> change;
        bool copied;
    };
    const Field fields[] = {
        {"standard", [](const auto& s, int i) { return std::to_string(s.StdAssign[i]); },
         [](auto& s, int i, int r) { s.StdAssign[i] = static_cast<std::int16_t>(10 * r + i); },
         [](auto& s, int i) { s.StdAssign[i] = static_cast<std::int16_t>(60 + i); }, true},
        {"standard flag", [](const auto& s, int i) { return std::to_string(s.StdAssignsFlag[i]); },
         [](auto& s, int i, int r) { s.StdAssignsFlag[i] = static_cast<std::int16_t>((r + i) % 2); },
         [](auto& s, int i) { s.StdAssignsFlag[i] = static_cast<std::int16_t>(1 - s.StdAssignsFlag[i]); }, true},
        {"interfering element", [](const auto& s, int i) { return s.IntfElement[1][i]; },
         [&](auto& s, int i, int) { s.IntfElement[1][i] = symbols[i % kChannels + 1]; },
         [&](auto& s, int i) { s.IntfElement[1][i] = symbols[(i + 1) % kChannels + 1]; }, true},
        {"interference standard", [](const auto& s, int i) { return std::to_string(s.IntfStd[1][i]); },
         [](auto& s, int i, int r) { s.IntfStd[1][i] = static_cast<std::int16_t>(100 * r + i); },
         [](auto& s, int i) { s.IntfStd[1][i] = static_cast<std::int16_t>(600 + i); }, true},
        {"cations", [](const auto& s, int i) { return std::to_string(s.NumCat[i]); },
         [](auto& s, int i, int r) { s.NumCat[i] = static_cast<std::int16_t>(r + i); }, nullptr, false},
    };
    const auto sample = [&](int r) {
        auto s = Make(r, {{"si", "ka"}, {"mg", "ka", 2, "PET"}, {"fe", "ka", 3, "LIF"}});
        for (const Field& f : fields)
            for (int i = 1; i <= kChannels; ++i) f.own(*s, i, r);
        return s;
    };
    std::vector<std::unique_ptr<SampleRecord>> samples;
    for (int r = 1; r <= kSelectedSamples; ++r) samples.push_back(sample(r));
    Store(std::move(samples));
    list.Selected = kSelection;
    ElementEditor.GetElmMode = 2;
    for (int channel = 1; channel <= kChannels; ++channel) {
        for (const Field& f : fields) {
            if (!f.copied) continue;
            SCOPED_TRACE(std::string(f.name) + " of channel " + std::to_string(channel));
            for (int r = 1; r <= kSelectedSamples; ++r) DataReplaceAddSample(1, static_cast<std::int16_t>(r), *sample(r));
            SampleRecord edited = *sample(kTemplateRow);
            f.change(edited, channel);
            SetElementListDialog([&] {
                auto& ed = ElementEditor;
                ed.ElementEditorSample = ed.ElementWorkSample;
                f.change(ed.ElementEditorSample, channel);
                return true;
            });
            GetElmAll(list);
            for (int r = 1; r <= kSelectedSamples; ++r) {
                const bool selected = kSelection[static_cast<std::size_t>(r - 1)];
                const auto own = sample(r);
                const auto stored = Load(r);
                for (const Field& g : fields)
                    for (int i = 1; i <= kChannels; ++i)
                        EXPECT_EQ(g.get(*stored, i), selected && g.copied ? g.get(edited, i) : g.get(*own, i))
                            << g.name << " of channel " << i << " of sample " << r;
            }
        }
    }
}

// The last of the samples the editors below are given.
constexpr int kEditedLast = 3;

// An edit over several samples is checked on every selected sample before
// any is written, and written in one piece: refused by the last selected
// sample (its volatile assignment, or the run refusing to store it), it
// leaves every sample's stored rows exactly as they were; allowed, it
// reaches the first and the last alike. The acquisition set-up editors edit
// the run's last sample together with the run options or the current
// parameters, which they write first: the run refusing that sample leaves
// those tables, too, as they were.
TEST_F(SampleEditsTest, AnEditRefusedByTheLastSelectedSampleChangesNone) {
    // The editors' working samples as the operator's OK finds them, each
    // taken by the case as its dialog closes: a refused save leaves them so.
    static std::vector<std::pair<SampleRecord*, std::unique_ptr<SampleRecord>>> atOk;
    atOk.clear();
    static const auto take = [](SampleRecord& s) { atOk.emplace_back(&s, std::make_unique<SampleRecord>(s)); };
    const auto conditions = [](SampleListBox& l) {
        GetCondAll(l, [] {
            SampleConditions.CondSample2.KiloVolts = 20;
            take(SampleConditions.CondSample2);
            return true;
        });
    };
    const auto options = [](SampleListBox& l) {
        OptionsAll(l, [](OptionsRecords& r, const std::vector<std::string>&) {
            r.OptionsSample.DetectionLimitsFlags = true;
            return true;
        });
    };
    const auto elements = [](int mode, std::function<void(SampleRecord&)> edit) {
        return [mode, edit](SampleListBox& l) {
            ElementEditor.GetElmMode = static_cast<std::int16_t>(mode);
            SetElementListDialog([edit] {
                ElementEditor.ElementEditorSample = ElementEditor.ElementWorkSample;
                edit(ElementEditor.ElementEditorSample);
                take(ElementEditor.ElementWorkSample);
                return true;
            });
            GetElmAll(l);
        };
    };
    const auto specified = [](SampleListBox& l) {
        GetSpecAll(l, [] {
            GetSpec.GetSpecSample.ElmPercent[3] = 12.5f;
            take(GetSpec.GetSpecWorkSample);
            return true;
        });
    };
    const auto names = [](SampleListBox& l) {
        GetNameAll(
            l,
            [] {
                GetName.TextName = "Renamed";
                GetNameSave();
                take(GetName.GetNameWorkSample);
                return true;
            },
            [] {});
    };
    // The acquisition editors, with the values their dialogs would have
    // stored; each is checked on the last sample, the Current table and the
    // Run table alike.
    const auto countTimes = [](SampleListBox&) {
        GetTimLoad();
        for (std::size_t row = 1; row < CountTimes.Grid.size(); ++row)
            for (int b = 0; b < kCountTimeBoxes; ++b)
                CountTimes.Grid[row][static_cast<std::size_t>(4 + b)] =
                    std::array{"10", "5", "5", "100000000", "1", "1", "1", "1"}[static_cast<std::size_t>(b)];
        CountTimes.Grid[1][4] = "12.50";
        CountTimes.TextFaradayCountTime = "7";
        take(CountTimes.TimeSample);
        take(CountTimes.TimeSample2);
        GetTimSave();
    };
    const auto pha = [](SampleListBox&) {
        DataCurrent(1, *Load(kEditedLast));
        PHAEditor.Current = CurrentParameters;  // the window's own copy, edited
        PHAEditor.Current.CurGain[1] = 64;
        take(PHAEditor.Sample);
        GetPHASave();
    };
    const auto peak = [](SampleListBox&) {
        PeakEditor.Sample = *Load(kEditedLast);
        DataCurrent(1, PeakEditor.Sample);
        PeakEditor.Current = CurrentParameters;  // the window's own copy, edited
        PeakEditor.Current.CurOnPeak[1] = 150;
        take(PeakEditor.Sample);
        GetPeakSaveAll();
    };
    const auto acquisitionOptions = [](SampleListBox&) {
        GetOptLoad();
        AcquisitionOptions.Check[CheckReturnToOnPeak] = false;
        AcquisitionOptions.Grid[1][6] = "MAN";
        take(AcquisitionOptions.OptWorkSample);
        GetOptSave();
    };
    const auto current = [](const SampleRecord& s) {
        DataCurrent(1, s);
        return CurrentParameters;
    };
    const std::string volatileRefusal =
        "Cannot assign a volatile correction to an element that is not the first element acquired on the "
        "spectrometer, see sample ";
    const struct Case {
        const char* editor;
        std::function<void(SampleListBox&)> run;
        std::function<bool(const SampleRecord&)> edited;
        bool volatileOnLast;  // the edit assigns a volatile calibration the last sample cannot take
        int firstEdited = 1;  // the editors of the last sample leave the others
        // The program's own values the save would change, which a refused one
        // leaves as they were.
        std::function<std::string()> held = nullptr;
    } cases[] = {
        {"cations", elements(1, [](SampleRecord& e) { e.NumCat[2] = 3; }),
         [](const SampleRecord& s) { return s.NumCat[2] == 3; }, false},
        {"standard assignments", elements(2, [](SampleRecord& e) { e.StdAssign[1] = 33; }),
         [](const SampleRecord& s) { return s.StdAssign[1] == 33; }, false},
        {"volatile assignment",
         elements(2,
                  [](SampleRecord& e) {
                      e.StdAssign[1] = 33;
                      e.VolatileCorrectionUnks[2] = e.Numbers;
                  }),
         [](const SampleRecord& s) { return s.StdAssign[1] == 33 && s.VolatileCorrectionUnks[2] == s.Numbers; },
         true},
        {"specified concentrations", specified, [](const SampleRecord& s) { return s.ElmPercent[3] == 12.5f; },
         false},
        {"names", names, [](const SampleRecord& s) { return s.Names == "Renamed"; }, false},
        {"conditions", conditions, [](const SampleRecord& s) { return s.KiloVolts == 20; }, false},
        {"calculation options", options, [](const SampleRecord& s) { return s.DetectionLimitsFlags; }, false},
        {"count times", countTimes,
         [&](const SampleRecord& s) {
             DataRun(1);
             return s.LastOnCountTime[1] == 12.5f && current(s).CurOnCountTime[1] == 12.5f &&
                    Settings.FaradayCountTime == 7;
         },
         false, kEditedLast,
         [] {
             return StrPlain(Settings.FaradayCountTime) + StrPlain(ProgramData.NominalBeam) +
                    StrPlain(CurrentParameters.CurOnCountTime[1]);
         }},
        {"PHA", pha, [&](const SampleRecord& s) { return s.Gain[1] == 64 && current(s).CurGain[1] == 64; }, false,
         kEditedLast},
        {"peak and scan", peak,
         [&](const SampleRecord& s) { return s.OnPeak[1] == 150 && current(s).CurOnPeak[1] == 150; }, false,
         kEditedLast},
        {"acquisition options", acquisitionOptions,
         [&](const SampleRecord& s) {
             DataRun(1);
             return s.BackgroundType[1] == 1 && current(s).CurUnkBackgroundType[1] == 1 &&
                    !RunOptions.ReturnToOnPeakFlag;
         },
         false, kEditedLast,
         [] {
             return StrPlain(RunOptions.ReturnToOnPeakFlag) + StrPlain(CurrentParameters.CurUnkBackgroundType[1]);
         }},
    };
    test::MakeStandardDatabase(folder() + "STANDARD.MDB", {{33, "Albite", {{"na", 8.8f}, {"si", 32}, {"o", 48.8f}}}});
    ProgramData.StandardDatabaseFile = folder() + "STANDARD.MDB";
    constexpr int kLast = kEditedLast;
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        OpenRun(ProgramData.ProgramVersion, "RUN" + std::to_string(++run) + ".MDB");
        Settings.FaradayCountTime = 3;
        Settings.NumberOfTunableSpecs = 2;
        RunOptions.ReturnToOnPeakFlag = true;
        DataRun(2);
        RunStandardList.NumberOfStandards = 1;
        RunStandardList.StandardNumbers[1] = 33;
        std::vector<std::unique_ptr<SampleRecord>> samples;
        for (int n = 1; n <= kLast; ++n) {
            auto s = Make(n, {{"si", "ka"}, {"na", "ka", 2, "TAP"}, {"ti", ""}});
            s->VolatileAcquisitionTypes = 1;
            s->StdAssign[2] = 33;
            if (n == kLast && c.volatileOnLast) s->Order[2] = 2;
            samples.push_back(std::move(s));
        }
        Store(std::move(samples));
        const std::string before = test::PlainSqlite(Files.RunFileName).Dump();

        std::string expected;
        if (c.volatileOnLast) {
            expected = volatileRefusal + SampleGetString2(*Load(kLast)) + ", channel  2";
        } else {
            test::PlainSqlite(Files.RunFileName)
                .Exec("CREATE TRIGGER refuse BEFORE INSERT ON Sample WHEN NEW.Numbers = " + std::to_string(kLast) +
                      " BEGIN SELECT RAISE(ABORT, 'sample " + std::to_string(kLast) + " is locked'); END");
        }
        const std::string refused = test::PlainSqlite(Files.RunFileName).Dump();
        op().boxes.clear();
        // The program holds what the run holds, as the editors find it.
        DataRun(1);
        DataCurrent(1, *Load(kLast));
        const std::string held = c.held ? c.held() : "";
        atOk.clear();
        EXPECT_THROW(c.run(list), Abort);
        EXPECT_EQ(test::PlainSqlite(Files.RunFileName).Dump(), refused);
        for (const auto& [live, taken] : atOk)
            EXPECT_EQ(test::RecordDifference("the working sample", *taken, *live), "");
        if (c.held) {
            EXPECT_EQ(c.held(), held);
        }
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
        ASSERT_FALSE(op().boxes.empty());
        if (c.volatileOnLast) {
            EXPECT_EQ(LastBox().title, "GetElmAll");
            EXPECT_EQ(LastBox().text, expected);
            continue;
        }
        EXPECT_EQ(LastBox().title, "DataReplaceAddSample");
        EXPECT_NE(LastBox().text.find("sample 3 is locked"), std::string::npos) << LastBox().text;

        // The same edit, the run taking it: every selected sample has it.
        test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuse");
        EXPECT_EQ(test::PlainSqlite(Files.RunFileName).Dump(), before);
        c.run(list);
        for (int row = c.firstEdited; row <= kLast; ++row) EXPECT_TRUE(c.edited(*Load(row))) << row;
    }
}

}  // namespace
}  // namespace tarvelin
