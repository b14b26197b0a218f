// Every window of the program on a small laptop screen: each opens within
// 1280 x 800 (less a title bar) and shows every text of realistic content
// whole. The windows are found as the program finds them, through the window
// registry, and the window classes of the source tree are checked to have all
// been opened, so that a new window cannot go unmeasured.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QListWidget>
#include <QPlainTextEdit>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/windows/FormACQUIRE.h"
#include "analysis/sample_options.h"
#include "analysis/windows/FormANALYSIS.h"
#include "analysis/windows/FormANALYZE.h"
#include "analysis/windows/FormMAN.h"
#include "analysis/windows/FormMODEL.h"
#include "analysis/windows/FormOPTIONS.h"
#include "app/windows/FormMAIN.h"
#include "app/windows/FormSPLASH.h"
#include "app_windows/example_run.h"
#include "base/graph_control.h"
#include "base/windows/FormABOUT.h"
#include "base/windows/FormMSGBOXALL.h"
#include "base/windows/FormMSGBOXTIM.h"
#include "base/windows/FormPOLYGON.h"
#include "base/windows/FormSTATUS.h"
#include "base/windows/FormSTATUSANAL.h"
#include "base/windows/graph_adapter.h"
#include "database/windows/FormFILEINFO.h"
#include "instrument/windows/FormFARADAYSTAGE.h"
#include "physics/graph_window.h"
#include "physics/windows/FormGETZAF.h"
#include "physics/windows/FormGETZAFALL.h"
#include "physics/windows/FormMAC.h"
#include "physics/windows/FormXRAY.h"
#include "physics/zaf_presets.h"
#include "reports/windows/FormGRAPH.h"
#include "setup/windows/FormSETUP.h"
#include "support/program_state.h"
#include "positions/windows/FormAUTOMATE.h"
#include "positions/windows/FormPOSITION.h"
#include "positions/windows/FormPOSEDIT.h"
#include "acquisition/windows/FormMOVE.h"
#include "acquisition/windows/FormMOVE2.h"
#include "acquisition/windows/FormGETELM.h"
#include "acquisition/windows/FormSETELM.h"
#include "analysis/windows/FormSETSTD.h"
#include "reports/windows/FormOUTPUT4.h"
#include "reports/windows/FormOUTPUT5.h"
#include "base/windows/FormMSGBOXPASSWORD.h"
#include "base/windows/FormSTATUSAUTO.h"
#include "database/windows/FormADDSTD.h"
#include "database/windows/FormGETDEAD.h"
#include "physics/windows/FormVIRTUAL.h"
#include "setup/windows/FormEMP.h"
#include "setup/windows/FormGETNAME.h"
#include "setup/windows/FormGETSPEC.h"
#include "acquisition/windows/FormGETOPT.h"
#include "acquisition/windows/FormSETOPT.h"
#include "acquisition/windows/FormGETTIM.h"
#include "acquisition/windows/FormSETTIM.h"
#include "setup/windows/FormGETCOND.h"
#include "setup/windows/FormCOND.h"
#include "acquisition/windows/FormSELECT.h"
#include "acquisition/windows/FormGETPEAK.h"
#include "acquisition/windows/FormGETPHA.h"
#include "acquisition/windows/FormNEW.h"
#include "acquisition/windows/FormPEAK.h"
#include "acquisition/windows/FormRATEMETER.h"
#include "acquisition/windows/FormSETPEAK.h"
#include "acquisition/windows/FormSETPHA.h"
#include "acquisition/windows/FormSTAGEMAP.h"
#include "acquisition/windows/FormWAVESCAN.h"
#include "acquisition/wavescan.h"
#include "base/windows/box_title.h"
#include "base/windows/screen_fit.h"
#include "acquisition/element_properties.h"
#include "analysis/element_editor.h"
#include "app_windows/window_fit.h"
#include "base/window_registry.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "database/samples.h"
#include "positions/windows/FormCLUSTER.h"
#include "positions/windows/FormCONFIRM.h"
#include "positions/windows/FormDIGITIZE.h"
#include "positions/windows/FormFIDUCONF.h"
#include "positions/windows/FormFIDUSELE.h"
#include "positions/windows/FormGRID.h"
#include "positions/windows/FormGRID2.h"
#include "positions/windows/FormGRIDP.h"
#include "positions/windows/FormIMAGE.h"
#include "positions/windows/FormLOCATE.h"
#include "positions/windows/FormTRAVERSE.h"
#include "reports/windows/FormPLOT.h"
#include "setup/windows/setup_choosers.h"
#include "support/source_tree.h"
#include "support/window_test_helpers.h"
#include "acquisition/acquire_window.h"
#include "acquisition/new_sample.h"
#include "base/run_lists.h"

namespace tarvelin {
namespace {

using test::kLaptopFree;
using test::kSmallFree;
using test::WindowFaults;

// The window classes of the source tree: every class named Form... that a
// windows folder declares.
std::set<std::string> WindowClassesOfTheSource() {
    namespace fs = std::filesystem;
    std::set<std::string> classes;
    const std::regex declaration(R"(^class\s+(Form\w+)\b[^;]*:\s*public\s)");
    for (const auto& entry : fs::recursive_directory_iterator(test::SourceFolder())) {
        if (entry.path().extension() != ".h" || entry.path().parent_path().filename() != "windows") continue;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, declaration)) classes.insert(m[1]);
    }
    return classes;
}

std::string Lines(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& f : faults) text += "\n  " + f;
    return text;
}

// Measures every window as it comes up, and puts it away again.
class WindowCatcher {
public:
    // What to do in a window before it is measured, by its name.
    std::map<std::string, std::function<void(QWidget*)>> prepare;
    // The faults of each window measured, by its name.
    std::map<std::string, std::vector<std::string>> measured;

    void Measure(QWidget* w) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const std::string name = w->objectName().toStdString();
        if (const auto it = prepare.find(name); it != prepare.end()) {
            it->second(w);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        std::vector<std::string>& faults = measured[name];
        for (const std::string& f : WindowFaults(w))
            if (std::find(faults.begin(), faults.end(), f) == faults.end()) faults.push_back(f);
    }

private:
    test::WindowVisitor visitor_{[this](QWidget* w) { Measure(w); }};
};

class WindowSizesTest : public test::ExampleRunTest {
protected:
    // The last unknown of the run, read as the editors read it.
    SampleRecord LastUnknown() const {
        SampleRecord sample;
        for (int row = SampleIndex.NumberOfSamples; row >= 1; --row)
            if (SampleIndex.SampleTypes[row] == 2) {
                DataGetMDBSample(static_cast<std::int16_t>(row), sample);
                break;
            }
        return sample;
    }

    // Three standards of the run and a traverse of an unknown in the
    // position database.
    static void AddPositionSamples() {
        for (int i = 1; i <= 4; ++i) {
            std::int16_t row = 0;
            PositionGetNewRow(row);
            PositionSampleRecord sample;
            sample.Types = i <= 3 ? 1 : 2;
            sample.Numbers = static_cast<std::int16_t>(i <= 3 ? RunStandardList.StandardNumbers[i] : 1);
            sample.Names = i <= 3 ? RunStandardList.StandardNames[i] : "basalt traverse";
            sample.TakeOffs = 40;
            sample.KiloVolts = 15;
            sample.BeamCurrents = 20;
            sample.BeamSizes = 1;
            PositionAddSample(row, sample);
            for (std::int16_t n = 1; n <= (i <= 3 ? 3 : 40); ++n) {
                PositionRecord point;
                point.StageX = -12.5f + 0.2625f * n;
                point.StageY = 8.125f;
                point.GrainNumber = 1;
                PositionAddPosition(row, n, point);
            }
        }
    }
};

// A status text of the kind peak centering writes for five spectrometers.
constexpr const char* kLongStatus =
    "cr ka (5) 2/ Interval 3, si ka (2) 1/ Interval 2, fe ka (4) 3/ Interval 4, ti ka (1) 2/ Interval 1, "
    "mg ka (3) 1/ Interval 3, ";

TEST_F(WindowSizesTest, EveryWindowFitsASmallScreenAndShowsItsTextsWhole) {
    const std::set<std::string> classes = WindowClassesOfTheSource();
    ASSERT_GT(classes.size(), 50u);

    WindowCatcher catcher;
    // Content an operator meets in each window.
    catcher.prepare["FormANALYZE"] = [](QWidget* w) {
        // The last sample analysed: its description, results and statistics.
        w->findChild<QPushButton*>("CommandAnalyze")->click();
    };
    catcher.prepare["FormACQUIRE"] = [](QWidget* w) {
        // The readouts of the instrument and the run's last sample.
        auto* acquire = static_cast<FormACQUIRE*>(w);
        acquire->Form_Activate();
        acquire->TimerPositionCount_Timer();
        acquire->Refresh();
        EXPECT_FALSE(acquire->LabelRealTimePositions->text().isEmpty());
    };
    // The automation's lists: three standards and a traverse of an unknown
    // in the position database, the traverse's points shown.
    ASSERT_GE(RunStandardList.NumberOfStandards, 3);
    try {
        if (!std::filesystem::exists(Files.PositionDatabaseFile)) PositionOpenNewFile();
        AddPositionSamples();
    } catch (const Abort&) {
        FAIL() << (op().boxes.empty() ? "" : op().boxes.back().text);
    }
    catcher.prepare["FormAUTOMATE"] = [](QWidget* w) {
        PositionControls& c = static_cast<FormAUTOMATE*>(w)->controls;
        c.OptionAllSamples->click();
        ASSERT_EQ(c.ListDigitize->count(), 4);
        QListWidgetItem* traverse = nullptr;
        for (int i = 0; i < c.ListDigitize->count(); ++i)
            if (c.ListDigitize->item(i)->text().contains("basalt traverse")) traverse = c.ListDigitize->item(i);
        ASSERT_NE(traverse, nullptr);
        c.ListDigitize->setCurrentItem(traverse);
        emit c.ListDigitize->itemDoubleClicked(traverse);
        EXPECT_EQ(c.GridDigitize->rowCount(), 40);
    };
    catcher.prepare["FormSTAGEMAP"] = [](QWidget* w) {
        // The longer of the Faraday captions.
        auto* beam = w->findChild<QPushButton*>("CommandBeamOnOff");
        if (beam->text() != "Remove Faraday") beam->click();
        EXPECT_EQ(beam->text().toStdString(), "Remove Faraday");
        // The stage coordinates under the pointer at the picture's lower left corner.
        auto* map = static_cast<FormSTAGEMAP*>(w);
        map->Picture_MouseMove(QPointF(1, map->Picture->height() - 1));
        EXPECT_FALSE(map->LabelX->text().isEmpty());
    };

    // The windows the program opens by name, opened as its commands do; then
    // the editors of Analyze!'s buttons, on the sample it has selected.
    std::vector<std::string> names;
    for (const std::string& name : RegisteredWindowNames())
        if (name.rfind("Form", 0) == 0) names.push_back(name);
    for (const char* editor : {"GetElmAll", "GetSpecAll", "GetNameAll", "GetCondAll"}) names.push_back(editor);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        try {
            ShowRegisteredWindow(name, name, "WindowSizesTest");
        } catch (const Abort&) {
        }
        QApplication::processEvents();
    }

    // The windows that open only from within others, made here directly.
    ZAFSelections zaf = ZAFCurrentSelections();
    OptionsRecords options;
    GraphWindowControls graphControls;
    TarvGraph graph;
    const SampleRecord unknown = LastUnknown();
    ASSERT_GT(unknown.ChannelCount, 0);
    FormAUTOMATE automate;
    FormDIGITIZE digitize(&automate);
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"FormACQUIRE", [] { return new FormACQUIRE(); }},
        {"FormANALYZE", [] { return new FormANALYZE(); }},
        {"FormANALYSIS", [] { return new FormANALYSIS(); }},
        {"FormMAN", [] { return new FormMAN(); }},
        {"FormOPTIONS", [&] { return new FormOPTIONS(options, {"Si", "Fe"}); }},
        {"FormMODEL", [&] { return new FormMODEL(graph, graphControls); }},
        {"FormGETZAFALL", [] { return new FormGETZAFALL(); }},
        {"FormGETZAF", [&] { return new FormGETZAF(zaf); }},
        {"FormMAC", [&] { return new FormMAC(zaf); }},
        {"FormXRAY", [] { return new FormXRAY(); }},
        {"FormGRAPH", [] { return new FormGRAPH(); }},
        {"FormSETUP", [] { return new FormSETUP(); }},
        {"FormFARADAYSTAGE", [] { return new FormFARADAYSTAGE(); }},
        {"FormFILEINFO", [] { return new FormFILEINFO(); }},
        {"FormABOUT", [] { return new FormABOUT(); }},
        {"FormSPLASH", [] { return new FormSPLASH(); }},
        {"FormMSGBOXALL", [] { return new FormMSGBOXALL(); }},
        {"FormMSGBOXTIM", [] { return new FormMSGBOXTIM(); }},
        {"FormPOLYGON", [] { return new FormPOLYGON(); }},
        {"FormSTATUS", [] { return new FormSTATUS(); }},
        {"FormSTATUSANAL", [] { return new FormSTATUSANAL(); }},
        {"FormAUTOMATE", [] { return new FormAUTOMATE(); }},
        {"FormPOSITION", [] { return new FormPOSITION(); }},
        {"FormPOSEDIT", [] { return new FormPOSEDIT(); }},
        {"FormMOVE", [] { return new FormMOVE(); }},
        {"FormMOVE2", [] { return new FormMOVE2(); }},
        {"FormGETELM", [] { return new FormGETELM(); }},
        {"FormSETELM",
         [&] {
             // The properties of the unknown's first element.
             GetElmLoad(unknown);
             GetElmSetElmLoad(1, unknown);
             GetElmSetElmLoadForm();
             auto* form = new FormSETELM();
             form->Refresh();
             // A symbol typed with its line.
             auto* element = form->findChild<QComboBox*>("ComboElement");
             const QSignalBlocker quiet(element);
             element->setEditText("Fe ka");
             return form;
         }},
        {"FormSETSTD", [] { return new FormSETSTD(); }},
        {"FormOUTPUT4", [] { return new FormOUTPUT4(); }},
        {"FormOUTPUT5", [] { return new FormOUTPUT5(); }},
        {"FormMSGBOXPASSWORD", [] { return new FormMSGBOXPASSWORD(); }},
        {"FormSTATUSAUTO",
         [] {
             auto* form = new FormSTATUSAUTO();
             form->ShowText(kLongStatus);
             return form;
         }},
        {"FormADDSTD", [] { return new FormADDSTD(); }},
        {"FormGETDEAD", [] { return new FormGETDEAD(); }},
        {"FormEMP", [] { return new FormEMP(); }},
        {"FormVIRTUAL", [] { return new FormVIRTUAL(); }},
        {"FormGETSPEC", [] { return new FormGETSPEC(); }},
        {"FormSETSPEC", [] { return new FormSETSPEC(); }},
        {"FormGETNAME", [] { return new FormGETNAME(); }},
        {"FormGETOPT", [] { return new FormGETOPT(); }},
        {"FormSETOPT", [] { return new FormSETOPT(); }},
        {"FormGETTIM", [] { return new FormGETTIM(); }},
        {"FormSETTIM", [] { return new FormSETTIM(); }},
        {"FormGETCOND", [] { return new FormGETCOND(); }},
        {"FormCOND", [] { return new FormCOND(); }},
        {"FormSELECT", [] { return new FormSELECT(); }},
        {"FormGETPEAK", [] { return new FormGETPEAK(); }},
        {"FormSETPEAK", [] { return new FormSETPEAK(); }},
        {"FormGETPHA", [] { return new FormGETPHA(); }},
        {"FormSETPHA", [] { return new FormSETPHA(); }},
        {"FormNEW", [] { return new FormNEW(); }},
        {"FormPEAK", [] { return new FormPEAK(); }},
        {"FormRATEMETER", [] { return new FormRATEMETER(); }},
        {"FormSTAGEMAP", [] { return new FormSTAGEMAP(); }},
        {"FormWAVESCAN", [] { return new FormWAVESCAN(); }},
        {"FormPLOT", [] { return new FormPLOT(); }},
        {"FormCLUSTER", [] { return new FormCLUSTER(); }},
        {"FormCONFIRM", [] { return new FormCONFIRM(); }},
        {"FormSTDPOS", [] { return new FormSTDPOS(); }},
        {"FormFIDUCONF", [] { return new FormFIDUCONF(); }},
        {"FormFIDUSELE", [] { return new FormFIDUSELE(); }},
        {"FormGRID", [] { return new FormGRID(); }},
        {"FormGRID2", [] { return new FormGRID2(); }},
        {"FormGRIDP", [] { return new FormGRIDP(); }},
        {"FormIMAGE", [&] { return new FormIMAGE(&digitize); }},
        {"FormLOCATE", [] { return new FormLOCATE(); }},
        {"FormTRAVERSE", [] { return new FormTRAVERSE(); }},
        {"FormSETUPSAM", [] { return new FormSETUPSAM(); }},
        {"FormSETUPRUN", [] { return new FormSETUPRUN(); }},
        {"FormSPECIAL", [] { return new FormSPECIAL(); }},
    };
    for (const Case& c : cases) {
        // A window the program opened by name was measured as it opened.
        if (catcher.measured.count(c.name)) continue;
        SCOPED_TRACE(c.name);
        QWidget* w = c.make();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->objectName().toStdString(), c.name);
        w->show();
        QApplication::processEvents();
        if (catcher.measured.count(c.name) == 0) catcher.Measure(w);
        delete w;
    }
    // The main window with its log, as it stands after the run was opened.
    main->show();
    QApplication::processEvents();
    catcher.Measure(main.get());

    for (const std::string& name : classes)
        EXPECT_EQ(catcher.measured.count(name), 1u) << name << " was never opened: open it in this test";
    for (const auto& [name, faults] : catcher.measured)
        EXPECT_TRUE(faults.empty()) << name << ":" << Lines(faults);
}

// The analytical conditions as its two commands open it, with the samples'
// captions and list in: Acquire!'s "Analytical Conditions" on a new standard
// of the run's longest name, and Analyze!'s "Conditions" on every sample of
// the run. Each opens at least as large as what it shows, without a scroll
// bar, its texts whole.
TEST_F(WindowSizesTest, TheConditionsOpenAtTheSizeOfTheirSamples) {
    int longest = 1;
    for (int i = 1; i <= RunStandardList.NumberOfStandards; ++i)
        if (RunStandardList.StandardNames[i].size() > RunStandardList.StandardNames[longest].size()) longest = i;
    ASSERT_GT(RunStandardList.NumberOfStandards, 0);

    std::vector<std::string> captions;
    const auto measure = [&](FormGETCOND* w) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        captions.push_back(w->Conditions.FrameConditions->title().toStdString());
        EXPECT_EQ(Lines(WindowFaults(w)), "") << captions.back();
        const QSize content = w->layout()->sizeHint();
        EXPECT_GE(w->width(), content.width()) << captions.back();
        EXPECT_GE(w->height(), content.height()) << captions.back();
        for (const QScrollArea* area : w->findChildren<QScrollArea*>()) {
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << captions.back();
            EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << captions.back();
        }
        w->reject();
    };

    main->Command1[0]->click();
    FormACQUIRE* acquire = main->AcquireWindow();
    ASSERT_NE(acquire, nullptr);
    acquire->Form_Activate();
    AcquireRecords* records = AcquireWindowRecords();
    ASSERT_NE(records, nullptr);
    NewMakeNewSample(1, RunStandardList.StandardNumbers[longest], "", "", records->WorkingSample);
    acquire->Form_Activate();
    ASSERT_EQ(records->WorkingSample.DataRows, 0);
    test::WhenShown<FormGETCOND>(measure);
    acquire->button(AcquireButton::CommandConditions)->click();
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_NE(captions[0].find(RunStandardList.StandardNames[longest]), std::string::npos) << captions[0];

    main->Command1[1]->click();
    FormANALYZE* analyze = main->AnalyzeWindow();
    ASSERT_NE(analyze, nullptr);
    ASSERT_GT(analyze->ListAnalyze->count(), 1);
    for (int i = 0; i < analyze->ListAnalyze->count(); ++i) analyze->ListAnalyze->item(i)->setSelected(true);
    op().boxes.clear();
    test::WhenShown<FormGETCOND>(measure);
    analyze->CommandConditions->click();
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(op().boxes.size(), 0u) << op().boxes.front().text;
}

// The automation status shows a long status text whole, and opens where the
// acquisition window's readouts stay in sight.
TEST_F(WindowSizesTest, TheAutomationStatusLeavesTheAcquisitionReadoutsInSight) {
    FormACQUIRE acquire;
    acquire.show();
    FormSTATUSAUTO status;
    status.ShowText(kLongStatus);
    status.show();
    QApplication::processEvents();
    EXPECT_EQ(Lines(WindowFaults(&status)), "");
    EXPECT_TRUE(status.screen()->availableGeometry().contains(status.frameGeometry()));
    for (const QLabel* readout : {acquire.LabelCurrentPositionLabels, acquire.LabelRealTimePositions,
                                  acquire.LabelCurrentCountLabels, acquire.LabelRealTimeCountTimes,
                                  acquire.LabelRealTimeCounts}) {
        SCOPED_TRACE(readout->objectName().toStdString());
        const QRect onScreen(readout->mapToGlobal(QPoint(0, 0)), readout->size());
        EXPECT_FALSE(status.frameGeometry().intersects(onScreen));
    }
    // A shorter text that follows keeps the window where it is.
    const QRect before = status.geometry();
    status.ShowText("si ka Counting On Peak, ");
    QApplication::processEvents();
    EXPECT_EQ(status.geometry(), before);
}

// What of `window` the operator reads, on the screen, by the widgets' names.
std::vector<std::pair<std::string, QRect>> ReadAreas(QWidget* window, const std::vector<QWidget*>& widgets) {
    std::vector<std::pair<std::string, QRect>> areas;
    for (QWidget* w : widgets) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        areas.emplace_back(window->objectName().toStdString() + "." + w->objectName().toStdString() + " \"" +
                               w->property("text").toString().toStdString() + "\"",
                           QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    }
    return areas;
}

// The readouts of `areas` that the frame of `over` covers, one line each.
std::string Covered(const std::vector<std::pair<std::string, QRect>>& areas, QWidget* over) {
    std::string covered;
    const QRect frame = MiscOuterFrame(over);
    for (const auto& [name, area] : areas)
        if (frame.intersects(area)) covered += "\n  " + name + " under " + over->objectName().toStdString();
    return covered;
}

// The wavescan window's graphs, readouts and the buttons that end and keep the scan.
std::vector<QWidget*> ScanReadouts(FormWAVESCAN* w) {
    std::vector<QWidget*> widgets{w->LabelXPos, w->LabelAngstroms, w->LabelYPos, w->Command1, w->Command3};
    for (QLabel* heading : w->findChildren<QLabel*>())
        if (heading->text() == "Position" || heading->text() == "Angstroms" || heading->text() == "Counts") {
            heading->setObjectName("Heading" + heading->text());
            widgets.push_back(heading);
        }
    for (int i = 0; i < w->Rows(); ++i) widgets.push_back(w->GraphWavescan[static_cast<std::size_t>(i)]);
    return widgets;
}

// A wavescan on the five-spectrometer instrument, shown with the acquisition
// window and the automation status, whichever of the two scan windows comes
// up first: no window covers what another shows the operator, and all stand
// on the screen with their texts whole.
TEST_F(WindowSizesTest, TheWindowsOfAScanLeaveEachOthersReadoutsInSight) {
    ASSERT_EQ(Settings.NumberOfTunableSpecs, 5);
    for (const bool statusFirst : {true, false}) {
        SCOPED_TRACE(statusFirst ? "the status first, as under the automation" : "the scan first");
        FormACQUIRE acquire;
        acquire.show();
        QApplication::processEvents();
        FormSTATUSAUTO status;
        const auto showStatus = [&] {
            status.show();
            status.ShowText(kLongStatus);
            QApplication::processEvents();
        };
        if (statusFirst) showStatus();
        FormWAVESCAN* scan = ShowFormWAVESCAN();
        QApplication::processEvents();
        if (!statusFirst) showStatus();

        const auto acquireReadouts =
            ReadAreas(&acquire, {acquire.LabelCurrentPositionLabels, acquire.LabelRealTimePositions,
                                 acquire.LabelCurrentCountLabels, acquire.LabelRealTimeCountTimes,
                                 acquire.LabelRealTimeCounts});
        const auto scanReadouts = ReadAreas(scan, ScanReadouts(scan));
        const auto statusReadouts = ReadAreas(&status, {status.Label1, status.Command2, status.Command1});
        EXPECT_EQ(Covered(acquireReadouts, scan), "");
        EXPECT_EQ(Covered(acquireReadouts, &status), "");
        EXPECT_EQ(Covered(scanReadouts, &status), "");
        EXPECT_EQ(Covered(statusReadouts, scan), "");
        for (QWidget* w : std::initializer_list<QWidget*>{&acquire, scan, &status}) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(scan->screen()->availableGeometry().contains(MiscOuterFrame(w)));
            std::vector<std::string> faults = WindowFaults(w);
            // Where the screen leaves it no clear place as wide as its title,
            // the scan gives up that width rather than cover a readout.
            if (w == scan)
                std::erase_if(faults, [](const std::string& f) { return f.rfind("the title ", 0) == 0; });
            EXPECT_EQ(Lines(faults), "");
        }
        WavescanWindow().Unload();
        QApplication::processEvents();
    }
}

// The wavescan window alone on the small screen opens as wide as its long
// title needs, and keeps that width where it steps aside of nothing.
TEST_F(WindowSizesTest, TheWavescanWindowShowsItsTitleWhole) {
    FormWAVESCAN* scan = ShowFormWAVESCAN();
    QApplication::processEvents();
    ASSERT_TRUE(scan->isVisible());
    EXPECT_GE(scan->width(), TitleBarWidth(*scan, scan->windowTitle()));
    EXPECT_EQ(Lines(WindowFaults(scan)), "");
    WavescanWindow().Unload();
    QApplication::processEvents();
}

// The start-position selection after a pre-scan: the scan of the last
// pre-scan goes at once, and the selection stands beside the new one, clear
// of its graphs and readouts.
TEST_F(WindowSizesTest, TheStartPositionSelectionStandsBesideItsScan) {
    FormWAVESCAN* previous = ShowFormWAVESCAN();
    QApplication::processEvents();
    ASSERT_TRUE(previous->isVisible());
    const QPointer<FormWAVESCAN> old = previous;
    WavescanWindow().Unload();
    // Inside the selection's modal loop no deletion is delivered: the old
    // window must already be out of sight.
    EXPECT_TRUE(old.isNull() || !old->isVisible());
    FormWAVESCAN* scan = ShowFormWAVESCAN();
    QApplication::processEvents();
    ASSERT_NE(scan, previous);

    FormSELECT select(scan);
    select.show();
    QApplication::processEvents();
    EXPECT_EQ(Covered(ReadAreas(scan, ScanReadouts(scan)), &select), "");
    for (QWidget* w : std::initializer_list<QWidget*>{scan, &select}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(scan->screen()->availableGeometry().contains(MiscOuterFrame(w)));
        EXPECT_EQ(Lines(WindowFaults(w)), "");
    }
    select.hide();
    WavescanWindow().Unload();
    QApplication::processEvents();
}

// The two widest windows made as narrow as a 1024 x 768 screen leaves:
// Automate! with a traverse's points shown and the assignment properties of
// an element. Only scroll bars are allowed for: every value, caption and
// button is whole.
TEST_F(WindowSizesTest, TheWidestWindowsShrinkIntoASmallScreenWithTheirValuesWhole) {
    try {
        if (!std::filesystem::exists(Files.PositionDatabaseFile)) PositionOpenNewFile();
        AddPositionSamples();
    } catch (const Abort&) {
        FAIL() << (op().boxes.empty() ? "" : op().boxes.back().text);
    }
    FormAUTOMATE automate;
    automate.show();
    PositionControls& c = automate.controls;
    c.OptionAllSamples->click();
    QListWidgetItem* traverse = nullptr;
    for (int i = 0; i < c.ListDigitize->count(); ++i)
        if (c.ListDigitize->item(i)->text().contains("basalt traverse")) traverse = c.ListDigitize->item(i);
    ASSERT_NE(traverse, nullptr);
    c.ListDigitize->setCurrentItem(traverse);
    emit c.ListDigitize->itemDoubleClicked(traverse);
    ASSERT_EQ(c.GridDigitize->rowCount(), 40);
    FormSETSTD assignments;
    assignments.show();
    for (QWidget* w : std::initializer_list<QWidget*>{&automate, &assignments}) {
        SCOPED_TRACE(w->objectName().toStdString());
        QApplication::processEvents();
        w->resize(kSmallFree.boundedTo(w->size()));
        QApplication::processEvents();
        EXPECT_LE(w->width(), kSmallFree.width());
        std::vector<std::string> faults;
        for (const std::string& f : WindowFaults(w))
            if (f.find("scroll bar") == std::string::npos) faults.push_back(f);
        EXPECT_EQ(Lines(faults), "");
    }
    // The points' coordinates stand on one line each, whole.
    const QFontMetrics metrics(c.GridDigitize->font());
    for (int col = 1; col <= 2; ++col)
        EXPECT_GE(c.GridDigitize->columnWidth(col), metrics.horizontalAdvance(c.GridDigitize->item(39, col)->text()))
            << col;
}

// The main window cannot be made so small that its buttons go.
TEST_F(WindowSizesTest, TheMainWindowKeepsItsButtonsInSight) {
    main->show();
    main->resize(50, 30);
    QApplication::processEvents();
    for (QPushButton* b : main->Command1) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_GE(b->width(), b->sizeHint().width());
        EXPECT_GE(b->height(), b->minimumSizeHint().height());
        // The buttons share the window's inner width.
        EXPECT_LE(b->x() + b->width(), main->centralWidget()->width());
    }
    EXPECT_GT(main->TextLog->height(), 0);
    EXPECT_LE(main->minimumWidth(), kLaptopFree.width());
}

}  // namespace
}  // namespace tarvelin
