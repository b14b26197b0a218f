// The standard arrays an open Analyze keeps between two analyses, after
// each thing they are built from was written, by this program or by another
// program writing the same run file: the second analysis in the session
// gives, bit for bit, what a fresh start analysing the changed file gives.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_driver.h"
#include "app/startup.h"
#include "app/tarv_form.h"
#include "base/files.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "database/dead_time_editor.h"
#include "database/man_assignments.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "database/plain_sqlite.h"
#include "support/program_state.h"

namespace tarvelin {
namespace {

// Every unknown's weight percents, line by line and channel by channel.
using Percents = std::vector<float>;

// The alloys of the example run, with the Cr channel of every unknown
// measured on the peak only and its background from the pure Mn, Fe, Co and
// Ni standards (MAN), their off-peak acquisitions counted as MAN points.
class KeptStandardsTest : public test::ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        op().answers.push_back(MsgBoxAnswer::No);  // no instrument
        FormMAINStartUp(Executable(), "");
    }

    std::string Run() const { return folder() + "UserData/KEPT.MDB"; }

    // A new copy of the run, opened.
    void OpenNewRun() {
        if (!Files.RunFileName.empty()) TarvFormCloseFile();
        std::filesystem::remove(Run());
        std::filesystem::copy_file(folder() + "UserData/JEOLEL.MDB", Run());
        {
            test::PlainSqlite db(Run());
            for (const char* sql :
                 {"UPDATE Element SET BackgroundType = 1 WHERE Symbol = 'Cr' AND ElementToRow IN "
                  "(SELECT RowOrder FROM Sample WHERE Types = 2)",
                  "INSERT INTO MAN (MANSymbol, MANXray, MANMotor, MANCrystal, MANStdAssign, MANLinearFitOrder, "
                  "MANAbsCorFlag) SELECT DISTINCT Symbol, Xray, Motor, Crystal, n, 1, 0 FROM Element, "
                  "(SELECT 25 AS n UNION SELECT 26 UNION SELECT 27 UNION SELECT 28) WHERE Symbol = 'Cr'",
                  "UPDATE Run SET UseOffPeakElementsForMANFlag = -1"})
                ASSERT_TRUE(db.Exec(sql)) << sql << ": " << db.error;
        }
        TarvFormOpenOldFile(Run());
        ASSERT_EQ(Files.RunFileName, Run());
    }

    // "Analyze" in the Analyze window with every unknown selected, through
    // the window's analysis context `context`.
    Percents Analyse(AnalysisContext& context) {
        Percents percents;
        AnalyzeWindowControls window;
        SampleTypeOptions unknowns;
        unknowns.OptionUnknown = true;
        AnalyzeUpdateList(0, unknowns, window.ListAnalyze);
        window.ListAnalyze.Selected.assign(window.ListAnalyze.ListCount(), true);
        window.ShowResults = [&](const AnalysisContext& c, const SampleRecord& s) {
            for (int j = 1; j <= s.DataRows; ++j)
                for (int i = 1; i <= s.AnalyzedChannelCount; ++i) percents.push_back(c.Analysis.LineWtPercents(i, j));
        };
        const std::size_t boxes = op().boxes.size();
        EXPECT_NO_THROW(AnalyzeAll(0, context, *sample_, *standard_, window));
        EXPECT_EQ(op().boxes.size(), boxes) << op().boxes.back().title << ": " << op().boxes.back().text;
        return percents;
    }

    // The sample at run row `row`, loaded.
    std::unique_ptr<SampleRecord> Row(int row) {
        auto s = std::make_unique<SampleRecord>();
        DataGetMDBSample(static_cast<std::int16_t>(row), *s);
        return s;
    }

    // Analyses the new run, makes `change`, analyses again in the session and
    // compares with a fresh start.
    void Compare(const std::function<void()>& change);

    std::unique_ptr<SampleRecord> sample_ = std::make_unique<SampleRecord>();
    std::unique_ptr<SampleRecord> standard_ = std::make_unique<SampleRecord>();
};

// SQL that copies the run's first unknown, with its elements, lines and
// counts, to the row after the last, its lines numbered past every other.
std::string CopyOfTheFirstUnknown() {
    std::string sql =
        "CREATE TEMP TABLE n AS SELECT MAX(RowOrder) + 1 AS r, "
        "(SELECT MIN(RowOrder) FROM Sample WHERE Types = 2) AS u FROM Sample;";
    const std::pair<const char*, const char*> keyed[] = {
        {"Element", "ElementToRow"}, {"Line", "LineToRow"}, {"Count", "CountToRow"}, {"Sample", "RowOrder"}};
    for (const auto& [table, column] : keyed) {
        const std::string t = table, c = column;
        sql += "CREATE TEMP TABLE c AS SELECT * FROM " + t + " WHERE " + c + " = (SELECT u FROM n);";
        sql += "UPDATE c SET " + c + " = (SELECT r FROM n);";
        if (t == "Line") sql += "UPDATE c SET Number = Number + 20000;";
        if (t == "Sample") sql += "UPDATE c SET Names = 'Copy';";
        sql += "INSERT INTO " + t + " SELECT * FROM c; DROP TABLE c;";
    }
    return sql;
}

// Bit for bit: two results that print alike may still differ.
bool SameBits(const Percents& a, const Percents& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_F(KeptStandardsTest, EveryWriterOfWhatTheStandardsReadIsSeenByTheNextAnalysis) {
    // The run's first standard is pure Cr, measured once in each of its two
    // standardisations; the Cr channel is on spectrometer 2 with Mn.
    const auto inRun = [this](const std::string& sql) {
        test::PlainSqlite other(Run());
        ASSERT_TRUE(other.Exec(sql)) << sql << ": " << other.error;
    };
    const auto ofStandard = [](int row) {
        return "(SELECT RowOrder FROM Sample WHERE Types = 1 ORDER BY RowOrder LIMIT 1 OFFSET " +
               std::to_string(row - 1) + ")";
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"dead times, by Update Sample Dead Time Constants",
         [] {
             GetDeadLoad();
             GetDeadSelectAll();
             GetDead.ScalerIndex = 1;
             GetDead.DeadTimeText = "6";
             GetDeadSave();
         }},
        {"dead times, by another program", [&] { inRun("UPDATE Element SET DeadTime = 6e-6 WHERE Motor = 2"); }},
        {"standard counts, by a new line of the Cr standard",
         [&] {
             // Its line measured again an hour later, 7 % higher on the peak.
             auto cr = Row(1);
             const int line = ++cr->DataRows;
             cr->Number[line] = ++SampleIndex.LastLineNumber;  // as an acquisition numbers it
             cr->Status[line] = cr->Status[1];
             cr->DateTime[line] = cr->DateTime[1] + 1.0 / 24;
             cr->OnBeamCount[line] = cr->OnBeamCount[1];
             cr->HiBeamCount[line] = cr->HiBeamCount[1];
             cr->OnBeamCountsArray[line] = cr->OnBeamCountsArray[1];
             cr->HiBeamCountsArray[line] = cr->HiBeamCountsArray[1];
             cr->StoredBeam.OnBeamCount[line] = cr->StoredBeam.OnBeamCount[1];
             cr->StoredBeam.HiBeamCount[line] = cr->StoredBeam.HiBeamCount[1];
             cr->StoredBeam.OnBeamCountsArray[line] = cr->StoredBeam.OnBeamCountsArray[1];
             cr->StoredBeam.HiBeamCountsArray[line] = cr->StoredBeam.HiBeamCountsArray[1];
             cr->StagePositions[line] = cr->StagePositions[1];
             cr->UnknownCountFactor[line] = cr->UnknownCountFactor[1];
             cr->UnknownMaxCount[line] = cr->UnknownMaxCount[1];
             for (int i = 1; i <= cr->ChannelCount; ++i) {
                 cr->OnCount[i][line] = cr->OnCount[i][1] * 1.07f;
                 cr->HiCount[i][line] = cr->HiCount[i][1];
                 cr->LoCount[i][line] = cr->LoCount[i][1];
                 cr->OnCountTime[i][line] = cr->OnCountTime[i][1];
                 cr->HiCountTime[i][line] = cr->HiCountTime[i][1];
                 cr->LoCountTime[i][line] = cr->LoCountTime[i][1];
             }
             DataAddMDBLineWithCounts(1, static_cast<std::int16_t>(line), *cr);
         }},
        {"standard counts, by another program",
         [&] { inRun("UPDATE Count SET OnCount = OnCount * 1.07 WHERE CountToRow = " + ofStandard(1)); }},
        {"line status, the Cr standard's first line deleted", [&] { DataChangeStatus(1, Row(1)->Number[1]); }},
        {"line status, by another program",
         [&] { inRun("UPDATE Line SET Status = 0 WHERE LineToRow = " + ofStandard(1)); }},
        {"MAN assignments, the Co standard taken out",
         [&] {
             auto unknown = Row(SampleIndex.NumberOfSamples / 2);
             DataMAN(1, *unknown);
             for (int i = 1; i <= unknown->AnalyzedChannelCount; ++i)
                 for (int j = 1; j <= MAXMAN; ++j)
                     if (unknown->MANStdAssign[j][i] == 27) unknown->MANStdAssign[j][i] = 0;
             DataMAN(2, *unknown);
         }},
        {"MAN assignments, by another program", [&] { inRun("DELETE FROM MAN WHERE MANStdAssign = 27"); }},
        {"a standard's composition in the standards database, by another program",
         [&] {
             test::PlainSqlite standards(folder() + "STANDARD.MDB");
             ASSERT_TRUE(standards.Exec("UPDATE Element SET Percent = 97 WHERE Number = 24")) << standards.error;
         }},
        {"analysis options, by the program",
         [] {
             RunOptions.UseBeamDriftCorrectionFlag = false;
             DataRun(2);
         }},
        {"analysis options, by another program", [&] { inRun("UPDATE Run SET UseBeamDriftCorrectionFlag = 0"); }},
        // The run's own samples and empirical values, kept beside the file.
        {"an empirical MAC, by another program",
         [&] {
             inRun("UPDATE Run SET UseMACFlag = -1; INSERT INTO Empirical (EmpType, EmpEmitter, EmpXray, "
                   "EmpAbsorber, EmpValue, EmpString) VALUES (1, 24, 1, 26, 150, 'Cr ka in Fe')");
         }},
        {"an unknown removed, by another program",
         [&] { inRun("DELETE FROM Sample WHERE RowOrder = (SELECT MIN(RowOrder) FROM Sample WHERE Types = 2)"); }},
        {"a standard sample removed, by another program",
         [&] { inRun("DELETE FROM Sample WHERE RowOrder = " + ofStandard(1)); }},
        {"an unknown added, by another program", [&] { inRun(CopyOfTheFirstUnknown()); }},
    };
    std::filesystem::copy_file(folder() + "STANDARD.MDB", folder() + "STANDARD.MDB.shipped");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Compare(c.change);
        } catch (const Abort&) {
            ADD_FAILURE() << "stopped: " << (op().boxes.empty() ? "" : op().boxes.back().title + ": " + op().boxes.back().text);
        }
    }
}

void KeptStandardsTest::Compare(const std::function<void()>& change) {
    {
        std::filesystem::copy_file(folder() + "STANDARD.MDB.shipped", folder() + "STANDARD.MDB",
                                   std::filesystem::copy_options::overwrite_existing);
        OpenNewRun();
        auto window = std::make_unique<AnalysisContext>();
        const Percents first = Analyse(*window);
        ASSERT_FALSE(first.empty());
        change();
        const Percents again = Analyse(*window);

        // A fresh start: the run opened anew, analysed by a new context.
        TarvFormCloseFile();
        TarvFormOpenOldFile(Run());
        auto fresh = std::make_unique<AnalysisContext>();
        const Percents anew = Analyse(*fresh);
        EXPECT_FALSE(SameBits(anew, first)) << "the change did not change the analysis";
        EXPECT_TRUE(SameBits(again, anew));
        for (std::size_t k = 0; k < again.size() && k < anew.size(); ++k)
            if (again[k] != anew[k]) {
                ADD_FAILURE() << "result " << k << ": in the session " << again[k] << ", fresh " << anew[k];
                break;
            }
    }
}

}  // namespace
}  // namespace tarvelin
