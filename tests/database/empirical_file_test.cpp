// The empirical MAC and APF data files: the shipped EMPMAC.DAT against the
// published values it was made from, and records the reading refuses.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "base/config_readers.h"
#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/table_reader.h"
#include "database/empirical.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// Checks EmpReadDataFile in two ways: the shipped data file is compared with a CSV list, and small
// files written to the temporary folder try out the accepted format and the refusals. The fixture
// first loads the vocabularies and the shipped crystal and element tables; records then come back
// with atomic numbers and a line number in place of symbols. A refused file ends in an Abort and
// exactly one message box, whose text the tests inspect.
class EmpiricalFileTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        InitVocabularies();
        TableReader crystals = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/CRYSTALS.DAT");
        InitCrystals(crystals);
        TableReader elements = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/ELEMENTS.DAT");
        InitElements(elements);
    }

private:
    // These members are built before SetUp runs, so they take the three globals as they were
    // before the tables were loaded.
    test::Restore<ConfigTables> savedTables_{Tables};
    test::Restore<SpectrometerState> savedSpectrometers_{Spectrometers};
    test::Restore<VocabularyLists> savedVocabularies_{Vocabularies};
};

// The published values: emitter Z, line name, absorber Z, MAC and source.
struct Published {
    int emitter, absorber;
    std::string line, source;
    float mac;
};

std::vector<Published> ReadPublished() {
    std::ifstream in(std::string(TARVELIN_TEST_DATA) + "/empirical-macs.csv");
    // An ASSERT cannot be used in a function that returns a value. Without the file the list stays
    // empty, and the caller's count of 132 stops the test.
    EXPECT_TRUE(in.good());
    std::vector<Published> out;
    std::string text;
    bool header = true;
    while (std::getline(in, text)) {
        // Dropped before the header is looked for, so notes may stand above the column names.
        if (text.empty() || text[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        std::stringstream row(text);
        std::string e, l, a, v, source;
        std::getline(row, e, ',');
        std::getline(row, l, ',');
        std::getline(row, a, ',');
        std::getline(row, v, ',');
        // No delimiter here: the source runs to the end of the line and may contain commas.
        std::getline(row, source);
        // The braces follow the member order of Published, not the column order: the absorber,
        // third in the row, goes second. Both numbers are int, so a swap would still compile.
        out.push_back({std::stoi(e), std::stoi(a), l, source, std::stof(v)});
    }
    return out;
}

TEST_F(EmpiricalFileTest, ShippedFileHoldsEveryPublishedValueMostRecentSourceFirst) {
    const std::vector<EmpFileRecord> records = EmpReadDataFile(std::string(TARVELIN_PROGRAM_FOLDER) + "/EMPMAC.DAT");
    const std::vector<Published> published = ReadPublished();
    ASSERT_EQ(published.size(), 132u);
    // Equal counts, together with every published value being found below, leave no room for extra
    // records as long as no published row repeats.
    ASSERT_EQ(records.size(), published.size());

    using Key = std::tuple<int, int, int, std::string>;  // emitter, line, absorber, source
    // The source is part of the key because a pair may have a value from each; without it the
    // later record would overwrite the earlier.
    std::map<Key, float> shipped;
    std::map<std::tuple<int, int, int>, std::vector<std::string>> order;
    for (const EmpFileRecord& r : records) {
        shipped[{r.Emitter, r.Xray, r.Absorber, r.Comment}] = r.Value;
        // Keeps the sources in file order, which the sorted map of values loses.
        order[{r.Emitter, r.Xray, r.Absorber}].push_back(r.Comment);
    }
    for (const Published& p : published) {
        const int line = IPOS1(MAXRAY, p.line, Vocabularies.XrayNames);
        // Reduces the CSV's source to the comment the data file uses; one without the searched
        // name counts as the older source.
        const std::string source = p.source.find("Pouchou") != std::string::npos ? "Pouchou & Pichoir 1991"
                                                                                  : "Bastin & Heijligers 1989";
        const auto found = shipped.find({p.emitter, line, p.absorber, source});
        ASSERT_NE(found, shipped.end()) << p.emitter << " " << p.line << " in " << p.absorber << ", " << source;
        EXPECT_EQ(found->second, p.mac) << p.emitter << " " << p.line << " in " << p.absorber;
    }
    // Both sources of a pair are kept, the more recent one first.
    int both = 0;
    for (const auto& [pair, sources] : order) {
        if (sources.size() < 2) continue;
        ++both;
        EXPECT_EQ(sources, (std::vector<std::string>{"Pouchou & Pichoir 1991", "Bastin & Heijligers 1989"}));
    }
    // Keeps the loop above from passing without having compared a single pair.
    EXPECT_GT(both, 0);
}

TEST_F(EmpiricalFileTest, FreeFormatFields) {
    // Unquoted fields may have blanks around them and any letter case, a comma inside quotes
    // belongs to the comment, and the empty line gives no record. So b, KA, ni reads as 5, 1, 28.
    WriteFile("EMP.DAT",
              "  b , KA,ni,37000, \"Pouchou, Pichoir\"  \r\n"
              "\r\n"
              "\"Cu\",\"lb\",\"Cu\",6.75e3,\"\"\n");
    const auto r = EmpReadDataFile(folder() + "EMP.DAT");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(std::tie(r[0].Emitter, r[0].Xray, r[0].Absorber), std::make_tuple(std::int16_t{5}, std::int16_t{1}, std::int16_t{28}));
    EXPECT_EQ(r[0].Value, 37000.0f);
    EXPECT_EQ(r[0].Comment, "Pouchou, Pichoir");
    EXPECT_EQ(std::tie(r[1].Emitter, r[1].Xray, r[1].Absorber), std::make_tuple(std::int16_t{29}, std::int16_t{4}, std::int16_t{29}));
    EXPECT_EQ(r[1].Value, 6750.0f);
    EXPECT_EQ(r[1].Comment, "");
}

// A bad second record refuses the whole file, naming the record.
TEST_F(EmpiricalFileTest, BadRecordsRefuseTheFile) {
    // Each record breaks one rule: known symbols, five fields, and a value that is wholly a finite
    // number above zero, so 0 and 37000x both fail.
    struct Case {
        const char* record;
        const char* message;
    } cases[] = {
        {"\"Xx\",\"ka\",\"Ni\",37000,\"c\"", "Bad element or x-ray symbol"},
        {"\"B\",\"ka\",\"Qq\",37000,\"c\"", "Bad element or x-ray symbol"},
        {"\"B\",\"kc\",\"Ni\",37000,\"c\"", "Bad element or x-ray symbol"},
        {"\"B\",\"ka\",\"Ni\",-1,\"c\"", "Bad value \"-1\""},
        {"\"B\",\"ka\",\"Ni\",0,\"c\"", "Bad value \"0\""},
        {"\"B\",\"ka\",\"Ni\",NaN,\"c\"", "Bad value \"NaN\""},
        {"\"B\",\"ka\",\"Ni\",inf,\"c\"", "Bad value \"inf\""},
        {"\"B\",\"ka\",\"Ni\",37000x,\"c\"", "Bad value \"37000x\""},
        {"\"B\",\"ka\",\"Ni\",37000", "Wrong number of fields (4, not 5)"},
        {"\"B\",\"ka\",\"Ni\",37000,\"c\",9", "Wrong number of fields (6, not 5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        op().boxes.clear();
        WriteFile("EMP.DAT", std::string("\"B\",\"ka\",\"Fe\",27800,\"good\"\r\n") + c.record + "\r\n");
        EXPECT_THROW(EmpReadDataFile(folder() + "EMP.DAT"), Abort);
        // Asserted because the checks below read boxes[0]; clearing the boxes above keeps the
        // count to this case.
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "EmpReadDataFile");
        EXPECT_NE(op().boxes[0].text.find(c.message), std::string::npos) << op().boxes[0].text;
        EXPECT_NE(op().boxes[0].text.find(folder() + "EMP.DAT on line 2"), std::string::npos) << op().boxes[0].text;
    }
}

TEST_F(EmpiricalFileTest, MissingFileIsNamed) {
    EXPECT_THROW(EmpReadDataFile(folder() + "NONE.DAT"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "File not found: " + folder() + "NONE.DAT");
}

}  // namespace
}  // namespace tarvelin
