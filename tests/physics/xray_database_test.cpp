// The x-ray line database as shipped (XRAY.MDB from xraylib), its query and
// its list entries, and the line window's range checks and highlighting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "base/files.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/engine.h"
#include "physics/physics_fixture.h"
#include "physics/xray_database.h"
#include "physics/xray_lines.h"
#include "support/comma_locale.h"

namespace tarvelin {
namespace {

// Runs the line query on a copy of the shipped database, then the window built on it.
// XrayLoadDatabase returns the rows between two wavelengths for a minimum intensity and a voltage;
// XrayListString and XrayExtractListString turn a row into a list entry and back. For the window,
// XrayGetDatabaseLoad shows the held range in the boxes and XrayLoadNewRange checks the boxes and
// takes them over, so the first must run before boxes are typed into. The window and its range are
// globals, which TearDown resets after each test.
class XrayDatabaseTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        CopyShippedFile("XRAY.MDB");
    }
    void TearDown() override {
        XrayWindow = XrayWindowControls{};
        XrayLines = XrayLineWindowGlobals{};
        PhysicsTest::TearDown();
    }
    test::Restore<XrayLineWindowGlobals> savedLines_{XrayLines};

    // Gives the first row that matches in symbol, line and order, or null. The pointer refers to
    // an element of the caller's vector, which still owns the row.
    static const XrayLineRow* Find(const std::vector<XrayLineRow>& rows, const char* symbol, const char* line,
                                   int order = 1) {
        for (const auto& r : rows)
            if (r.XraySymbol == symbol && r.XrayLine == line && r.XrayOrder == order) return &r;
        return nullptr;
    }
};

TEST_F(XrayDatabaseTest, PublishedLinesAtTheirWavelengths) {
    struct Case {
        const char* symbol;
        const char* line;
        int order;
        float keV, angstroms, start, stop;
    } cases[] = {
        {"Fe", "ka1", 1, 6.4039f, 1.9361f, 1.9f, 2.0f},
        {"Fe", "kb1", 1, 7.058f, 1.7567f, 1.7f, 1.8f},
        {"Pb", "ma1", 1, 2.3477f, 5.2811f, 5.2f, 5.4f},
        {"Fe", "ka1", 2, 6.4039f, 3.8722f, 3.8f, 3.9f},  // twice the wavelength, the first order's energy
    };
    for (const auto& c : cases) {
        // Each case asks for a narrow range around its own wavelength. The second order of Fe ka1
        // is sought near 3.87, at twice 1.9361, and not near the first.
        const auto rows = XrayLoadDatabase(0, 0.01f, 30, c.start, c.stop);
        const XrayLineRow* r = Find(rows, c.symbol, c.line, c.order);
        // Has to stop the test, since the next lines read through the pointer.
        ASSERT_NE(r, nullptr) << c.symbol << " " << c.line << " " << c.order;
        EXPECT_NEAR(r->XrayEnergy, c.keV, 0.001) << c.symbol << " " << c.line;
        EXPECT_NEAR(r->XrayLambda, c.angstroms, 0.0005) << c.symbol << " " << c.line;
    }
    // The strongest K line of an element is 150; higher orders are weaker.
    const auto fe = XrayLoadDatabase(0, 0.01f, 30, 1.9f, 3.9f);
    EXPECT_FLOAT_EQ(Find(fe, "Fe", "ka1")->XrayIntensity, 150);
    EXPECT_LT(Find(fe, "Fe", "ka1", 2)->XrayIntensity, 150);
}

TEST_F(XrayDatabaseTest, WindowBoundsVoltageAndEdges) {
    const auto rows = XrayLoadDatabase(0, 0.01f, 30, 1.9f, 2.0f);
    // Taken from the loaded row itself, so the bounds below equal the stored wavelength exactly. A
    // rounded literal might fall just beside it and test nothing.
    const float feKa1 = Find(rows, "Fe", "ka1")->XrayLambda;
    // A line exactly at a bound is left out; start and stop in either order.
    EXPECT_EQ(Find(XrayLoadDatabase(0, 0.01f, 30, feKa1, 2.0f), "Fe", "ka1"), nullptr);
    EXPECT_EQ(Find(XrayLoadDatabase(0, 0.01f, 30, 1.9f, feKa1), "Fe", "ka1"), nullptr);
    const auto swapped = XrayLoadDatabase(0, 0.01f, 30, 2.0f, 1.9f);
    // The same number of rows shows that a start above the stop is put in order and not treated as
    // an empty range.
    EXPECT_EQ(swapped.size(), rows.size());
    // Not excited at a voltage below the line's energy.
    EXPECT_EQ(Find(XrayLoadDatabase(0, 0.01f, 6, 1.9f, 2.0f), "Fe", "ka1"), nullptr);
    // Edges (intensity 0) only on request.
    EXPECT_EQ(Find(XrayLoadDatabase(0, 0.01f, 30, 1.70f, 1.76f), "Fe", "k"), nullptr);
    const XrayLineRow* edge = Find(XrayLoadDatabase(1, 0.01f, 30, 1.70f, 1.76f), "Fe", "k");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->XrayAbsEdge, "ABS");
    EXPECT_EQ(edge->XrayIntensity, 0);
}

// Repeats the query directly with a doubling minimum, 0.01, 0.02, 0.04 and so on, until fewer than
// 1000 rows remain. XrayLoadDatabase must arrive at the same minimum by itself.
TEST_F(XrayDatabaseTest, MinimumDoublesUntilFewerThanAThousandRows) {
    Database db = Database::Open(Files.XrayDatabaseFile, false, true);
    const auto count = [&](float m) {
        Recordset rs = db.Select(
            "SELECT Xray.* FROM Xray WHERE XrayIntensity >= ? AND XrayEnergy <= ? AND XrayLambda > ? AND XrayLambda < ?",
            {m, 50.0f, 0.5f, 200.0f});
        // The L matters: a lambda without a declared return type needs the same type from all its
        // returns, and the comparison further down casts to long.
        if (rs.Eof()) return 0L;
        rs.MoveLast();
        return rs.RecordCount();
    };
    // If the first minimum already gave fewer than 1000 rows, no doubling would happen and the
    // rest would show nothing.
    ASSERT_GE(count(0.01f), 1000);
    float m = 0.01f;
    while (count(m) >= 1000) m *= 2;
    const auto rows = XrayLoadDatabase(0, 0.01f, 50, 0.5f, 200);
    EXPECT_EQ(static_cast<long>(rows.size()), count(m));
    EXPECT_LT(rows.size(), 1000u);
    for (const auto& r : rows) EXPECT_GE(r.XrayIntensity, m);
}

TEST_F(XrayDatabaseTest, MissingDatabaseIsReportedUnderTheQuery) {
    Files.XrayDatabaseFile = folder() + "NOSUCH.MDB";
    EXPECT_THROW(XrayLoadDatabase(0, 0.5f, 15, 9.8f, 10.1f), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "XrayLoadDatabase");
    // The wait cursor must be released on the way out of a failed query too, or it would stay on
    // after the message.
    EXPECT_EQ(op().hourglassDepth, 0);
}

TEST_F(XrayDatabaseTest, ListEntriesReadBack) {
    XrayLineRow row{26, 3, "Fe", "ka1", "", "XRLIB", 1.23457f, 6.4039f, 50};
    const std::string entry = XrayListString(row);
    // Symbol and line fill the first 12 characters, the order follows as a Roman numeral in 4, and
    // a tab closes the part. The wavelength starts at column 17, right-aligned in 8.
    EXPECT_EQ(entry.substr(0, 17), "Fe ka1      III \t");
    EXPECT_EQ(entry.substr(17, 8), " 1.23457");
    EXPECT_EQ(entry.substr(47), "\tXRLIB");
    std::string symbol, line, label, edge;
    int order = 0;
    float wavelength = 0, intensity = 0;
    XrayExtractListString(entry, symbol, line, order, wavelength, intensity, label, edge);
    EXPECT_EQ(symbol, "Fe");
    EXPECT_EQ(Trim(line), "ka1");
    EXPECT_EQ(order, 3);
    EXPECT_FLOAT_EQ(wavelength, 1.23457f);
    EXPECT_FLOAT_EQ(intensity, 50);
    EXPECT_EQ(label, " Fe ka1      III ");
    EXPECT_EQ(Trim(edge), "");

    row.XrayOrder = 1;
    row.XrayAbsEdge = "ABS";
    const std::string first = XrayListString(row);
    // A first order is written as blanks and not as I, so the reader has to take an empty field as
    // 1.
    EXPECT_EQ(first.substr(12, 4), "    ");
    XrayExtractListString(first, symbol, line, order, wavelength, intensity, label, edge);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(edge, "ABS");
    row.XrayOrder = 2;
    EXPECT_EQ(XrayListString(row).substr(12, 4), "II  ");
}

TEST_F(XrayDatabaseTest, NewRangeChecksAndTheWindowsOwnVoltage) {
    Settings.DefaultKiloVolts = 15;
    XrayGetDatabaseLoad();
    EXPECT_EQ(XrayLines.XrayRangeStart, 9.8f);
    EXPECT_EQ(XrayLines.XrayRangeStop, 10.1f);
    EXPECT_EQ(XrayWindow.TextStart, "9.8");
    // The refused values lie just outside each limit, such as .0099 and 10.1 for the minimum. The
    // two accepted rows, with no message, show that 0.01, 10 and 200 themselves are allowed and
    // that the start may lie above the stop.
    struct Case {
        const char *minimum, *kev, *start, *stop, *message;
    } cases[] = {
        {".0099", "20", "9.8", "10.1", "Minimum Intensity .0099 is out of range (must be between 0.01 and 10)"},
        {"10.1", "20", "9.8", "10.1", "Minimum Intensity 10.1 is out of range (must be between 0.01 and 10)"},
        {".5", ".9", "9.8", "10.1", "KeV .9 is out of range (must be between 1 and 100)"},
        {".5", "100.1", "9.8", "10.1", "KeV 100.1 is out of range (must be between 1 and 100)"},
        {".5", "20", ".4", "10.1", "Start Angstroms .4 is out of range (must be between 0.5 and 200)"},
        {".5", "20", "200.1", "10.1", "Start Angstroms 200.1 is out of range (must be between 0.5 and 200)"},
        {".5", "20", "9.8", "200.1", "Stop Angstroms 200.1 is out of range (must be between 0.5 and 200)"},
        {".01", "20", "200", "199", nullptr},
        {"10", "20", "5", "6", nullptr},
    };
    for (const auto& c : cases) {
        // Boxes pile up across calls, and the count of one below holds for a single case.
        op().boxes.clear();
        XrayWindow.TextMinimumKLM = c.minimum;
        XrayWindow.TextKev = c.kev;
        XrayWindow.TextStart = c.start;
        XrayWindow.TextStop = c.stop;
        if (c.message) {
            EXPECT_THROW(XrayLoadNewRange(), Abort) << c.message;
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].text, c.message);
            EXPECT_EQ(op().boxes[0].title, "XrayLoadNewRange");
        } else {
            EXPECT_NO_THROW(XrayLoadNewRange()) << c.minimum << " " << c.start;
            EXPECT_EQ(XrayLines.XrayKiloVolts, 20);
        }
    }
    // The run's default voltage is not the window's.
    EXPECT_EQ(Settings.DefaultKiloVolts, 15);
}

// A new range with the boxes left alone keeps the window's values as held,
// each a single its shown digits do not give back; a box typed is taken as
// typed and the others keep theirs.
TEST_F(XrayDatabaseTest, NewRangeWithBoxesLeftAloneKeepsTheHeldValues) {
    // The minimum intensity lives in the program settings and not in XrayLines, so it needs a
    // guard of its own here.
    const test::Restore<ProgramSettings> settings{Settings};
    Settings.MinimumKLMDisplay = 0.123456789f;
    // The next single above 15. Its text is just 15, so a value read back from the box would
    // differ in the last bit.
    XrayLines.XrayKiloVolts = std::nextafter(15.0f, 16.0f);
    XrayLines.XrayRangeStart = 9.81234567f;
    XrayLines.XrayRangeStop = 10.1234567f;
    // Reads the globals at each call, so the same lambda gives the state before and after a new
    // range.
    const auto held = [] {
        return std::vector<float>{Settings.MinimumKLMDisplay, XrayLines.XrayKiloVolts, XrayLines.XrayRangeStart,
                                  XrayLines.XrayRangeStop};
    };
    const std::vector<float> before = held();
    // Guards the data of the test: if a value survived the trip through its text, reading the box
    // again would go unnoticed.
    for (const float v : before)
        ASSERT_NE(static_cast<float>(Val(StrNoBlank(v))), v) << "a value its text gives back tells nothing";
    XrayGetDatabaseLoad();
    XrayLoadNewRange();
    EXPECT_EQ(held(), before);
    XrayWindow.TextStop = "12";
    XrayLoadNewRange();
    // The typed 12 replaces the stop while the other three must stay bit for bit the same.
    EXPECT_EQ(held(), (std::vector<float>{before[0], before[1], before[2], 12}));
    EXPECT_TRUE(op().boxes.empty());
}

// A decimal comma typed under a locale that writes one is read whole; where
// the locale writes a point it is refused with the box's own message, and
// never read as its leading digits.
TEST_F(XrayDatabaseTest, NewRangeReadsTheOperatorsDecimalCommaWhole) {
    XrayGetDatabaseLoad();
    XrayWindow.TextMinimumKLM = ".5";
    XrayWindow.TextKev = "20";
    XrayWindow.TextStart = "1,9";
    XrayWindow.TextStop = "2,25";
    // Under a point locale the comma makes the text no number. Reading the leading digits would
    // give 1, which is within 0.5 to 200 and would pass unnoticed.
    EXPECT_THROW(XrayLoadNewRange(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Start Angstroms 1,9 is not a number (must be between 0.5 and 200)");
    op().boxes.clear();
    {
        const test::CommaDecimalLocale german;
        // The boxes are the same as in the refused call, so the locale alone makes the difference.
        XrayLoadNewRange();
        EXPECT_TRUE(op().boxes.empty());
        EXPECT_FLOAT_EQ(XrayLines.XrayRangeStart, 1.9f);
        EXPECT_FLOAT_EQ(XrayLines.XrayRangeStop, 2.25f);
        // A comma locale does not relax the check for trailing characters.
        XrayWindow.TextStart = "1,9x";
        EXPECT_THROW(XrayLoadNewRange(), Abort);
        EXPECT_EQ(op().boxes.back().text, "Start Angstroms 1,9x is not a number (must be between 0.5 and 200)");
    }
}

TEST_F(XrayDatabaseTest, HighlightSelectsAnElementInAnyCase) {
    // This range takes in both Fe ka1 at 1.9361 and kb1 at 1.7567, so there are several iron
    // entries to select among those of other elements.
    XrayLines.XrayRangeStart = 1.7f;
    XrayLines.XrayRangeStop = 2.0f;
    XrayGetDatabaseLoad();
    // A reference, so the loop sees the selection that XrayHighlightElement makes afterwards.
    const XrayLineList& list = XrayWindow.ListXray;
    ASSERT_GT(list.Count(), 0u);
    // Typed in lower case while the entries begin with Fe, so the match has to ignore case.
    XrayWindow.ComboElement = "fe";
    XrayHighlightElement();
    int selected = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Selected[i], list.Item(i).substr(0, 2) == "Fe") << list.Item(i);
        selected += list.Selected[i];
    }
    // The loop would also pass if there were no iron entries and nothing was selected; the count
    // rules that out.
    EXPECT_GT(selected, 2);
}

}  // namespace
}  // namespace tarvelin
