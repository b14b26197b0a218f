// The wavescan window offscreen: a scan started from "Start Wavescan" on the
// simulated instrument drawn live, the rows of a small instrument, enlarging,
// printing and exporting, and the close refused while a scan runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "acquisition/sample_acquisition_fixture.h"
#include "acquisition/wavescan.h"
#include "acquisition/windows/FormWAVESCAN.h"
#include "physics/spectrometer_positions.h"
#include "physics/windows/FormXRAY.h"
#include "physics/xray_lines.h"
#include "base/windows/graph_adapter.h"
#include "database/current_parameters.h"
#include "support/graph_print.h"
#include "support/graph_texts.h"

namespace tarvelin {
namespace {

// Exercises the wavescan window through a full scan on the simulator, through points fed directly
// into its graphs, and through its enlarge, print, export and close actions. The started scan goes
// through the acquisition window's button and is advanced by Tick until the progress flag drops.
// Other tests fill graphs with WavescanInitGraph followed by WavescanUpdateGraph, since a graph
// needs its range before its points. Graph data lives in the shared WavescanGraphs, which is reset
// before and after each test. File and message boxes are answered and recorded by the fixture, so
// file answers must be queued before the click that needs them.
class WavescanWindowTest : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        WavescanGraphs = {};
    }
    void TearDown() override {
        // Closing is refused while this flag is set. The window is deleted directly, which asks no
        // such question, but the flag would still reach whatever runs next.
        Flags.WavescanInProgress = false;
        if (FormWAVESCAN* w = LoadedFormWAVESCAN()) delete w;
        WavescanGraphs = {};
        SampleAcquisitionTest::TearDown();
    }

    // A wavescan sample of Fe ka on spectrometer 1 over `points` points.
    void AddScan(int points) {
        // The second channel is emptied and the counts are set to 1, so that only spectrometer 1
        // has something to scan.
        SampleRecord s = Sample(3, "Scan");
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.Symbol[2].clear();
        s.Xray[2].clear();
        const std::int16_t row = Add(s);
        SampleRecord loaded = Row(row);
        // The changes to CurrentParameters must fall between this call and the one with 2. Made
        // earlier they would be overwritten by the loaded sample, and made later they would not
        // reach it.
        DataCurrent(1, loaded);
        // With 5 points the range gives steps of 2000 / 4 = 500.
        CurrentParameters.CurWaveScanLoPeak[1] = 47000;
        CurrentParameters.CurWaveScanHiPeak[1] = 49000;
        CurrentParameters.CurWaveScanPoint[1] = static_cast<std::int16_t>(points);
        CurrentParameters.CurWaveCountTime[1] = 0.2f;
        DataCurrent(2, loaded);
    }

    std::string Read(const std::string& file) {
        // Binary mode keeps the carriage returns, which the export test looks for and which a text
        // stream may drop on Windows.
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(WavescanWindowTest, StartWavescanDrawsLiveAndExportsWhatWasMeasured) {
    AddScan(5);
    RunOptions.UseWavescanXIncrement = true;
    RunOptions.WavescanXIncrementInterval = 10;
    AcquireButtonClick(AcquireButton::CommandStartWavescan);
    // The option is needed only at the start: the timer is still active afterwards, with its 10
    // seconds kept as 10000 ms.
    RunOptions.UseWavescanXIncrement = false;
    ASSERT_TRUE(Flags.WavescanInProgress);
    FormWAVESCAN* w = LoadedFormWAVESCAN();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->TimerStageIncrement->isActive());
    EXPECT_EQ(w->TimerStageIncrement->interval(), 10000);
    EXPECT_EQ(w->windowTitle(), "Wavescan Acquisition (click graph to toggle size)");
    // The limit turns a scan that never ends into a failed check rather than an endless test.
    for (int i = 0; i < 2000 && Flags.WavescanInProgress; ++i) Tick();
    ASSERT_FALSE(Flags.WavescanInProgress);
    EXPECT_FALSE(w->TimerStageIncrement->isActive());
    TarvGraph* g = w->GraphWavescan[0];
    ASSERT_EQ(g->Points(), 5);
    EXPECT_FALSE(g->Missing(1, 5));
    // The scan runs downwards: point 1 is at the high limit, 49000, and point 5 at the low one,
    // 47000.
    EXPECT_NEAR(g->XPosition(1, 1), 49000, 0.5);
    EXPECT_NEAR(g->XPosition(1, 5), 47000, 0.5);
    EXPECT_GT(g->Value(1, 3), 0);

    const std::string file = folder() + "scan.dat";
    op().fileAnswers.push_back(file);
    w->Command3->click();
    // The file must match the writer's own text byte for byte. The next check makes sure the two
    // are not merely both empty.
    EXPECT_EQ(Read(file), WavescanWriteData(WavescanGraphs, Settings.NumberOfTunableSpecs));
    EXPECT_NE(Read(file).find("\r\n"), std::string::npos);
}

TEST_F(WavescanWindowTest, ExportWithoutDataAsksForNoFile) {
    FormWAVESCAN* w = ShowFormWAVESCAN();
    w->Command3->click();
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().text, "No graph data to write to disk");
    EXPECT_TRUE(op().fileAnswers.empty());
    op().boxes.clear();
}

TEST_F(WavescanWindowTest, OneSpectrometerShowsThreeRows) {
    Settings.NumberOfTunableSpecs = 1;
    FormWAVESCAN* w = ShowFormWAVESCAN();
    EXPECT_EQ(w->Rows(), 3);
    // Six graphs exist whatever the setting; the ones beyond the three rows are only hidden.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w->GraphWavescan[static_cast<std::size_t>(i)]->isVisible(), i < 3) << i;
}

TEST_F(WavescanWindowTest, PrintOnlyWhileEnlargedAndOnlyWithData) {
    FormWAVESCAN* w = ShowFormWAVESCAN();
    EXPECT_FALSE(w->CommandPrint->isVisible());
    WavescanInitGraph(2, 3, 100, 300, "Fe ka LIF");
    // Only one of the three points is filled, and printing treats that as no data. The second
    // point, added further down, is what makes the graph printable.
    WavescanUpdateGraph(1, 2, 1, 100, 5, 0);
    w->WavescanToggleGraph(true, 2);
    EXPECT_TRUE(w->CommandPrint->isVisible());
    // The toggle counts graphs from 1 while Enlarged() counts from 0, so graph 2 reads as 1 and is
    // GraphWavescan[1].
    EXPECT_EQ(w->Enlarged(), 1);
    EXPECT_FALSE(w->GraphWavescan[0]->isVisible());
    EXPECT_TRUE(w->GraphWavescan[1]->isVisible());

    w->CommandPrint->click();
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().text, "No wavescan data to print");
    op().boxes.clear();

    WavescanUpdateGraph(1, 2, 2, 200, 7, 0);
    const std::string pdf = folder() + "scan.PDF";
    op().fileAnswers.push_back(pdf);
    w->CommandPrint->click();
    QFile out(QString::fromStdString(pdf));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Every PDF file begins with these five characters, so this tells a real document from an
    // empty or foreign file.
    EXPECT_TRUE(out.read(5) == "%PDF-");
    test::ExpectPrintedAsShown(*w->GraphWavescan[1], pdf, folder() + "shown.pdf",
                               test::TickLabelsOf(*w->GraphWavescan[1]), "an enlarged wavescan");

    w->WavescanToggleGraph(false, 2);
    EXPECT_FALSE(w->CommandPrint->isVisible());
    EXPECT_TRUE(w->GraphWavescan[0]->isVisible());
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(WavescanWindowTest, LoadXrayListsTheLinesOfTheEnlargedGraphsRange) {
    CopyShippedFile("XRAY.MDB");
    FormWAVESCAN* w = ShowFormWAVESCAN();
    WavescanInitGraph(1, 3, 47000, 49000, "Fe ka LIF");
    // Ticked before the graph is enlarged, because enlarging is the step that loads the lines.
    w->CheckLoadXray->setChecked(true);
    w->WavescanToggleGraph(true, 1);
    // The expected ends are converted from the graph's positions, with the low position giving the
    // start of the range.
    const float a = XrayConvert(1, 47000, 0), b = XrayConvert(1, 49000, 0);
    EXPECT_FLOAT_EQ(XrayLines.XrayRangeStart, a);
    EXPECT_FLOAT_EQ(XrayLines.XrayRangeStop, b);
    FormXRAY* x = nullptr;
    // The X-ray window is opened by the wavescan window and not handed back, so it is looked up
    // among the top-level widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<FormXRAY*>(top)) x = f;
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->isVisible());
    EXPECT_GT(x->ListXray->count(), 0);
    x->close();
    op().boxes.clear();
}

TEST_F(WavescanWindowTest, CloseIsRefusedDuringAScan) {
    FormWAVESCAN* w = ShowFormWAVESCAN();
    // The flag alone stands for a running scan; close() returns false when the window refuses the
    // close event.
    Flags.WavescanInProgress = true;
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "Wavescan");
    EXPECT_EQ(op().boxes.back().text,
              "Please cancel the wavescan or peakscan acquisition before closing the wavescan window");
    op().boxes.clear();
    Flags.WavescanInProgress = false;
    EXPECT_TRUE(w->close());
}

TEST_F(WavescanWindowTest, MouseReadsPositionCountsAndWavelength) {
    FormWAVESCAN* w = ShowFormWAVESCAN();
    // Called directly in place of a mouse move, with the graph's index and the point in graph
    // units.
    w->Track(0, 48000, 123.5);
    EXPECT_EQ(w->LabelXPos->text().toStdString(), "48000.0");
    EXPECT_EQ(w->LabelYPos->text().toStdString(), "123.500");
    EXPECT_FALSE(w->LabelAngstroms->text().isEmpty());
}

// Five spectrometers scanning in the tens of thousands, counts of thousands
// on some and hundreds on others, the fifth with nothing to scan: at the
// window's least size, at the size it opens with and on a 1280x800 screen,
// with all graphs shown and with one enlarged, no tick label or title
// touches another, within a graph or across neighbouring graphs.
TEST_F(WavescanWindowTest, TickLabelsAndTitlesStayApartAtEverySize) {
    Settings.NumberOfTunableSpecs = 5;
    FormWAVESCAN* w = ShowFormWAVESCAN();
    const struct {
        const char* title;
        float lo, hi, peak;
    } scans[] = {{"Fe ka LIF", 47000, 49000, 4000}, {"Ni ka LIF", 40000, 42000, 1500},
                 {"Cr ka LIF", 68500, 71500, 250}, {"Si ka TAP", 27000, 28000, 35000}};
    const int points = 41;
    for (int s = 1; s <= 4; ++s) {
        const auto& c = scans[s - 1];
        WavescanInitGraph(static_cast<std::int16_t>(s), points, c.lo, c.hi, c.title);
        for (int p = 1; p <= points; ++p) {
            const float x = c.lo + (c.hi - c.lo) * static_cast<float>(p - 1) / (points - 1);
            // Each peak is a bell curve on a background of 20 counts, its width a twelfth of the
            // range. For the first scan that is 2000 / 12, about 167, around 48000. At both ends u
            // is 6 in size and the curve is practically zero, so counts run from 20 to about 4020.
            const float u = (x - (c.lo + c.hi) / 2) / ((c.hi - c.lo) / 12);
            WavescanUpdateGraph(1, static_cast<std::int16_t>(s), static_cast<std::int16_t>(p), x,
                                20 + c.peak * std::exp(-u * u), 0);
        }
    }
    TarvGraph* idle = w->GraphWavescan[4];
    // Noted before the loop resizes the window; later it would no longer be the opening size.
    const QSize opened = w->size();
    const QSize sizes[] = {w->minimumSizeHint(), opened, QSize(1280, 800)};
    for (const QSize& size : sizes) {
        // 0 stands for all graphs shown and 2 for the second one enlarged.
        for (int enlarged : {0, 2}) {
            if (enlarged) w->WavescanToggleGraph(true, enlarged);
            w->resize(size);
            // The layout must settle at the new size before the graphs are redrawn, since the tick
            // labels depend on the room each graph has.
            QApplication::processEvents();
            std::vector<test::DrawnText> texts;
            int labels = 0;
            for (TarvGraph* g : w->GraphWavescan) {
                if (!g->isVisible()) continue;
                g->replot();
                // Rectangles are asked for relative to the window, so that texts of different
                // graphs can be compared with one another.
                for (const test::DrawnText& t : test::GraphTexts(*g, w)) {
                    texts.push_back(t);
                    labels += t.title ? 0 : 1;
                    // A label reaches no further than its own graph (a pixel of rounding
                    // where a title is centred).
                    EXPECT_TRUE(g->geometry().adjusted(-1, -1, 1, 1).contains(t.rect)) << t.text.toStdString();
                }
            }
            const std::string where = std::to_string(w->width()) + "x" + std::to_string(w->height()) +
                                      (enlarged ? " enlarged" : "");
            // Every scanned graph reads at least one position and one count.
            EXPECT_GE(labels, enlarged ? 2 : 8) << where;
            test::ExpectApart(texts, where);
            // Goes back to all graphs, so that the next size starts from the same state.
            if (enlarged) w->WavescanToggleGraph(false, enlarged);
        }
    }
    // Large positions read in thousands.
    const QVector<QString> x = w->GraphWavescan[1]->xAxis->tickVectorLabels();
    EXPECT_TRUE(std::any_of(x.begin(), x.end(), [](const QString& l) { return l.endsWith('k'); }));
    // The spectrometer with nothing to scan shows no axes and says so.
    EXPECT_FALSE(idle->xAxis->visible());
    EXPECT_FALSE(idle->yAxis->visible());
    bool says = false;
    // The notice is an item placed on the plot and not a title, so the graph's items are searched
    // for a text with that wording.
    for (int i = 0; i < idle->itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(idle->item(i)))
            says = says || text->text() == "Nothing scanned on spectrometer 5";
    EXPECT_TRUE(says);
}

}  // namespace
}  // namespace tarvelin
