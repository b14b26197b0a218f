// Every box of the program's windows that takes a typed number, found as the
// program opens its windows (through the window registry, and the editors
// those windows open from their grids) by the marks the windows put on their
// number boxes: each refuses every text it cannot take, naming the box and
// its range (and the grid row it edits), and stores nothing; each takes the
// ends of its range. Where the button that reads the boxes starts a run or a
// move, only refused texts are typed, and nothing may start. A number box
// added to a window later is found and checked without a new test.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/acquire_stop.h"
#include "acquisition/windows/FormGETELM.h"
#include "acquisition/windows/FormGETOPT.h"
#include "acquisition/windows/FormGETPEAK.h"
#include "acquisition/windows/FormGETPHA.h"
#include "acquisition/windows/FormGETTIM.h"
#include "analysis/windows/FormANALYZE.h"
#include "analysis/windows/FormMODEL.h"
#include "app/tarv_form.h"
#include "positions/windows/FormDIGITIZE.h"
#include "positions/windows/FormPOSITION.h"
#include "positions/windows/FormTRAVERSE.h"
#include "positions/digitize.h"
#include "app/windows/FormMAIN.h"
#include "app_windows/example_run.h"
#include "base/activity_start.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "base/window_registry.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "database/samples.h"
#include "instrument/faraday_stage.h"
#include "reports/windows/FormGRAPH.h"
#include "reports/windows/FormPLOT.h"
#include "support/comma_locale.h"
#include "support/program_state.h"

namespace tarvelin {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The texts an operator may leave in a number box, and the number each spells
// (none for a text that is no number) where the operator's locale writes the
// decimal point, and where it writes the comma.
struct Hostile {
    const char* text;
    std::optional<double> value;
    std::optional<double> commaValue;
};
const Hostile kHostile[] = {
    {"abc", std::nullopt, std::nullopt},     {"", std::nullopt, std::nullopt},
    {"NaN", std::nullopt, std::nullopt},     {"inf", std::nullopt, std::nullopt},
    {"12abc", std::nullopt, std::nullopt},   {"0x10", std::nullopt, std::nullopt},
    {"1 2", std::nullopt, std::nullopt},     {"1.5.2", std::nullopt, std::nullopt},
    {"1e39", 1e39, 1e39},                    {"1e-46", 1e-46, 1e-46},
    {"-1e308", -1e308, -1e308},              {"-5", -5, -5},
    {"1,5", std::nullopt, 1.5},              {"2.5", 2.5, 2.5},
    {"1,5.2", std::nullopt, std::nullopt},
};

// The locale the program starts under: the C library's own, or one writing
// the decimal comma.
enum class Locale { C, Comma };

// A number box as its window marks it.
struct FoundBox {
    std::string window;  // the window's name
    std::string name;    // the box's object name within the window
    std::string caption;
    bool ranged = false;  // the range is known
    double low = 0, high = 0;
    bool lowOpen = false, highOpen = false;
    std::string range;
    bool blank = false;  // blank stands for a value
    bool whole = false;  // a fraction is refused, not rounded
    int mode = -1;       // the window's mode that shows the box; -1 as it opens
};

// The single a value is stored as, or nothing beyond a single.
std::optional<float> Single(double v) {
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(v);
}

// Whether `box` takes `value`; nothing where the test cannot tell (a number
// in a box whose range depends on other boxes).
std::optional<bool> Takes(const FoundBox& box, const std::optional<double>& value) {
    if (!value) return false;
    const std::optional<float> single = Single(*value);
    if (!single) return false;
    if (!box.ranged) return std::nullopt;
    const double v = *single;
    if (box.whole && v != std::floor(v)) return false;
    const auto lowEnd = static_cast<double>(static_cast<float>(box.low));
    const auto highEnd = static_cast<double>(static_cast<float>(box.high));
    return (box.lowOpen ? v > lowEnd : v >= lowEnd) && (box.highOpen ? v < highEnd : v <= highEnd);
}

std::string Shortest(double v) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

// One text typed into one box, with what must come of it.
struct Typing {
    FoundBox box;
    std::string text;
    bool takes = false;
};

std::vector<QLineEdit*> NumberBoxesOf(QWidget* window) {
    std::vector<QLineEdit*> boxes;
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
        if (e->property("numberCaption").isValid() && e->isEnabled() && e->isVisibleTo(window)) boxes.push_back(e);
    return boxes;
}

FoundBox Describe(QWidget* window, QLineEdit* e) {
    FoundBox b;
    b.window = window->objectName().toStdString();
    // The text box of an editable list is named by its list.
    b.name = e->objectName().isEmpty() && e->parentWidget() ? e->parentWidget()->objectName().toStdString()
                                                             : e->objectName().toStdString();
    b.caption = e->property("numberCaption").toString().toStdString();
    b.ranged = e->property("numberLow").isValid();
    if (b.ranged) {
        b.low = e->property("numberLow").toDouble();
        b.high = e->property("numberHigh").toDouble();
        b.lowOpen = e->property("numberLowOpen").toBool();
        b.highOpen = e->property("numberHighOpen").toBool();
        b.range = e->property("numberRange").toString().toStdString();
    }
    b.blank = e->property("numberBlank").toBool();
    b.whole = e->property("numberWhole").toBool();
    return b;
}

QLineEdit* BoxNamed(QWidget* window, const std::string& name) {
    for (QLineEdit* e : NumberBoxesOf(window)) {
        const std::string own = e->objectName().isEmpty() && e->parentWidget()
                                    ? e->parentWidget()->objectName().toStdString()
                                    : e->objectName().toStdString();
        if (own == name) return e;
    }
    return nullptr;
}

// The button that reads `box`: its own where it has one, else the window's
// marked one, else the default button (what Enter in a box presses).
QAbstractButton* SaveButton(QWidget* window, const QLineEdit* box) {
    if (const QVariant own = box->property("numberButton"); own.isValid()) {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->objectName() == own.toString() && b->isVisibleTo(window) && b->isEnabled()) return b;
        return nullptr;
    }
    QPushButton* fallback = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(window) || !b->isEnabled()) continue;
        if (b->property("numberSave").toBool() || b->property("numberStart").toBool()) return b;
        if (b->isDefault()) fallback = b;
    }
    return fallback;
}

// A button that starts a run or a move once the boxes hold.
bool Starts(const QAbstractButton* button) { return button->property("numberStart").toBool(); }

// Appends the bytes of `file` to `out`, read whole in one go: a run file
// streamed in small pieces through a growing stream took much of the test's
// time.
void AppendFile(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::size_t size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    const std::size_t at = out.size();
    out.resize(at + size);
    in.seekg(0);
    in.read(out.data() + at, static_cast<std::streamsize>(size));
    out.resize(at + static_cast<std::size_t>(in.gcount()));
}

// What a refusal must leave as it was: the run and position files and every
// grid and list the operator sees.
std::string Stored() {
    // Built in one string: the snapshot is taken twice for every typed text.
    std::string out;
    for (const std::string& file : {Files.RunFileName, Files.PositionDatabaseFile}) {
        if (file.empty() || !std::filesystem::exists(file)) continue;
        AppendFile(file, out);
        out += "\n";
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        for (QTableWidget* t : w->findChildren<QTableWidget*>())
            for (int r = 0; r < t->rowCount(); ++r)
                for (int c = 0; c < t->columnCount(); ++c)
                    if (const QTableWidgetItem* item = t->item(r, c)) out += item->text().toStdString() + "\t";
        for (QListWidget* l : w->findChildren<QListWidget*>())
            for (int r = 0; r < l->count(); ++r) out += l->item(r)->text().toStdString() + "\n";
    }
    return out;
}

// How a window opens the editor of one of its grid rows, without waiting for
// the timer that opens it a moment after the click.
const std::map<std::string, std::function<void(QWidget*)>>& NestedEditors() {
    static const std::map<std::string, std::function<void(QWidget*)>> editors = {
        {"FormGETTIM",
         [](QWidget* w) {
             auto* f = static_cast<FormGETTIM*>(w);
             if (f->GridElementList->rowCount() < 1) return;
             f->GridElementList->setCurrentCell(0, 0);
             f->GridElementList_Click();
             f->Timer1->stop();
             f->Timer1_Timer();
         }},
        {"FormGETPHA",
         [](QWidget* w) {
             auto* f = static_cast<FormGETPHA*>(w);
             if (f->GridElementList->rowCount() < 1) return;
             f->GridElementList->setCurrentCell(0, 0);
             f->GridElementList_Click();
             f->Timer1->stop();
             f->Timer1_Timer();
         }},
        {"FormGETPEAK",
         [](QWidget* w) {
             auto* f = static_cast<FormGETPEAK*>(w);
             if (f->GridElementList->rowCount() < 1) return;
             f->GridElementList->setCurrentCell(0, 0);
             f->GridElementList_Click();
             f->Timer1->stop();
             f->Timer1_Timer();
         }},
        {"FormGETOPT",
         [](QWidget* w) {
             // The order number is typed for a user-defined order.
             auto* f = static_cast<FormGETOPT*>(w);
             f->OptionAcquisitionOrder[3]->click();
             if (f->GridElementList->rowCount() < 1) return;
             f->GridElementList->setCurrentCell(0, 0);
             f->GridElementList_Click();
             f->Timer1->stop();
             f->Timer1_Timer();
         }},
        {"FormPOSITION",
         [](QWidget* w) {
             // The position sample editor comes up for the selected sample.
             auto* f = static_cast<FormPOSITION*>(w);
             PositionView& view = f->View();
             if (view.ListCount() < 1) return;
             view.SetListIndex(0);
             view.ListSetSelected(0, true);
             f->CommandEdit_Click();
         }},
        {"FormANALYZE",
         [](QWidget* w) {
             // Analysis Options comes up for the selected unknowns (a
             // wavescan has none).
             auto* f = static_cast<FormANALYZE*>(w);
             if (f->OptionUnknown->isEnabled()) f->OptionUnknown->click();
             if (f->CommandOptions->isEnabled()) f->CommandOptions->click();
         }},
        {"FormDIGITIZE",
         [](QWidget* w) {
             // The dialogs of its buttons: traverse, grids, cluster, image.
             auto* f = static_cast<FormDIGITIZE*>(w);
             for (QPushButton* b : {f->Command6, f->Command5, f->CommandPolygon, f->CommandCluster,
                                    f->CommandDigitizeImage}) {
                 if (!f->isVisible()) return;
                 if (b->isEnabled()) b->click();
             }
         }},
        {"FormPLOT",
         [](QWidget* w) {
             // The wavescan drawn, as the operator draws it to model its
             // background.
             auto* f = static_cast<FormPLOT*>(w);
             if (!f->OptionWavescan->isEnabled()) return;
             f->OptionWavescan->click();
             if (f->ListPlot->selectedItems().isEmpty() || !f->CommandOutput->isEnabled()) return;
             f->CommandOutput->click();
         }},
        {"FormGRAPH",
         [](QWidget* w) {
             auto* f = static_cast<FormGRAPH*>(w);
             if (f->CommandModelBackground->isEnabled()) f->CommandModelBackground->click();
         }},
        {"FormGETELM",
         [](QWidget* w) {
             auto* f = static_cast<FormGETELM*>(w);
             if (f->GridElementList->rowCount() < 1) return;
             f->GridElementList->setCurrentCell(0, 0);
             f->GridElementList_Click();
             f->Timer1->stop();
             f->Timer1_Timer();
         }},
    };
    return editors;
}

// What the operator has done in a window before typing into one of its boxes,
// where the window checks more than the box: the traverse runs between two
// points, and the polygon has its three corners.
const std::map<std::string, std::function<void(QWidget*)>>& Preparations() {
    static const std::map<std::string, std::function<void(QWidget*)>> preparations = {
        {"FormTRAVERSE",
         [](QWidget* w) {
             auto* f = static_cast<FormTRAVERSE*>(w);
             const double start = Val(f->TextXStartPosition->text().toStdString());
             f->TextXStopPosition->setText(QString::fromStdString(Shortest(start > 0 ? start - 1 : start + 1)));
             f->TextNumberOfPoints->setText("2");
         }},
        {"FormGRIDP",
         [](QWidget*) {
             DigitizeSettings.Boundary = {};
             for (const auto& [x, y] : {std::pair{0.f, 0.f}, {0.1f, 0.f}, {0.f, 0.1f}}) {
                 DigitizeSettings.Boundary.X.push_back(x);
                 DigitizeSettings.Boundary.Y.push_back(y);
                 DigitizeSettings.Boundary.Z.push_back(0);
                 DigitizeSettings.Boundary.W.push_back(0);
             }
             DigitizeSettings.BoundaryCount = 3;
         }},
    };
    return preparations;
}

// The modes of a window that show boxes it hides as it opens, each as the
// operator puts the window in it: the background models with a parameter,
// and Plot!'s plain samples with the minimum total filter on.
const std::map<std::string, std::vector<std::function<void(QWidget*)>>>& Modes() {
    static const std::map<std::string, std::vector<std::function<void(QWidget*)>>> modes = {
        {"FormMODEL",
         {[](QWidget* w) { static_cast<FormMODEL*>(w)->OptionOffPeakCorrectionType[4]->click(); },
          [](QWidget* w) { static_cast<FormMODEL*>(w)->OptionOffPeakCorrectionType[5]->click(); },
          [](QWidget* w) { static_cast<FormMODEL*>(w)->OptionOffPeakCorrectionType[6]->click(); }}},
        {"FormPLOT",
         {[](QWidget* w) {
             auto* f = static_cast<FormPLOT*>(w);
             f->OptionUnknown->click();
             if (!f->CheckMinimumTotal->isChecked()) f->CheckMinimumTotal->click();
         }}},
    };
    return modes;
}

class NumberBoxesTest : public test::ExampleRunTest, public ::testing::WithParamInterface<Locale> {
protected:
    void SetUp() override {
        // The program as it starts under the operator's locale, with the
        // digitizing settings a program run starts with.
        if (GetParam() == Locale::Comma) comma_.emplace();
        DigitizeSettings = {};
        test::ExampleRunTest::SetUp();
        if (HasFatalFailure()) return;
        // A digitized unknown for the position sample editor.
        try {
            if (!std::filesystem::exists(Files.PositionDatabaseFile)) PositionOpenNewFile();
        } catch (const Abort&) {
            FAIL() << (op().boxes.empty() ? "" : op().boxes.back().text);
        }
        std::int16_t row = 0;
        PositionGetNewRow(row);
        PositionSampleRecord sample;
        sample.Types = 2;
        sample.Numbers = 1;
        sample.Names = "basalt";
        sample.TakeOffs = 40;
        sample.KiloVolts = 15;
        sample.BeamCurrents = 20;
        sample.BeamSizes = 1;
        sample.Magnification = 400;
        PositionAddSample(row, sample);
        PositionRecord point;
        point.GrainNumber = 1;
        PositionAddPosition(row, 1, point);
        AddWavescan();
        op().boxes.clear();
    }
    void TearDown() override {
        test::ExampleRunTest::TearDown();
        comma_.reset();
    }

    std::optional<test::CommaDecimalLocale> comma_;
    // The settings the dialogs' taken values leave behind go with the test.
    test::Restore<DigitizeSettingsState> digitize_{DigitizeSettings};

    // A wavescan across the first channel's peak of the run's first sample,
    // its last sample, for the graph window's background model.
    static void AddWavescan() {
        auto scan = std::make_unique<SampleRecord>();
        DataGetMDBSample(1, *scan);
        scan->Types = 3;
        scan->Sets = 1;
        scan->Names = "scan";
        constexpr int points = 41;
        const float on = scan->OnPeak[1], step = std::fabs(scan->HiPeak[1] - scan->LoPeak[1]) / (points - 1);
        ASSERT_GT(step, 0);
        for (int j = 1; j <= points; ++j) {
            if (j > 1) {
                scan->Status[j] = scan->Status[1];
                scan->OnBeamCount[j] = scan->OnBeamCount[1];
                scan->HiBeamCount[j] = scan->HiBeamCount[1];
                scan->OnBeamCountsArray[j] = scan->OnBeamCountsArray[1];
                scan->HiBeamCountsArray[j] = scan->HiBeamCountsArray[1];
                scan->StagePositions[j] = scan->StagePositions[1];
                scan->DateTime[j] = scan->DateTime[1] + j / 86400.0;
                for (int c = 1; c <= scan->ChannelCount; ++c) {
                    scan->OnCountTime[c][j] = scan->OnCountTime[c][1];
                    scan->HiCountTime[c][j] = scan->HiCountTime[c][1];
                    scan->LoCountTime[c][j] = scan->LoCountTime[c][1];
                    scan->OnCount[c][j] = scan->OnCount[c][1];
                    scan->HiCount[c][j] = scan->HiCount[c][1];
                    scan->LoCount[c][j] = scan->LoCount[c][1];
                }
            }
            scan->Number[j] = static_cast<std::int16_t>(1000 + j);
            // The spectrometer position, and a peak of 900 cps over 40.
            const float x = on + step * static_cast<float>(j - 1 - points / 2);
            scan->HiCount[1][j] = x;
            scan->OnCount[1][j] = 40 + 900 * std::exp(-0.5f * std::pow((x - on) / (4 * step), 2.0f));
        }
        scan->DataRows = scan->GoodDataRows = points;
        DataReplaceAddSample(0, static_cast<std::int16_t>(SampleIndex.NumberOfSamples + 1), *scan);
        DataGetMDBIndex(Files.RunFileName);
    }

    // The names the program opens its windows by (the analysis editors of
    // Analyze!'s buttons after Analyze! itself), and the empirical values
    // window as the APF command opens it.
    static std::vector<std::string> OpenerNames() {
        std::vector<std::string> names;
        // The sample conditions dialog edits the sample its caller loads
        // first: it comes up through the Analyze editor below.
        for (const std::string& name : RegisteredWindowNames())
            if (name.rfind("Form", 0) == 0 && name != "FormGETCOND") names.push_back(name);
        for (const char* editor : {"GetElmAll", "GetSpecAll", "GetNameAll", "GetCondAll"}) names.push_back(editor);
        names.push_back(kEmpiricalApfs);
        return names;
    }
    static constexpr const char* kEmpiricalApfs = "EmpiricalAPFs";

    // Opens the windows the program opens by `names`, as it opens them, each
    // visited as it shows (with the name it was opened by), then the editor
    // of its first grid row where it has one.
    static void OpenWindows(const std::vector<std::string>& names,
                            const std::function<void(const std::string&, QWidget*)>& visit) {
        std::string opener;
        test::WindowVisitor visitor([&visit, &opener](QWidget* w) {
            const QPointer<QWidget> shown(w);
            visit(opener, w);
            if (!shown || !shown->isVisible()) return;
            const auto nested = NestedEditors().find(shown->objectName().toStdString());
            if (nested != NestedEditors().end()) nested->second(shown);
        });
        for (const std::string& name : names) {
            opener = name;
            try {
                if (name == kEmpiricalApfs) {
                    // The registry's opening shows the MACs.
                    TarvFormEmpiricalAPFs();
                } else {
                    // The cup positions are loaded before the stage window
                    // shows them, as the nominal beam measurement and the
                    // conditions dialog open it.
                    if (name == "FormFARADAYSTAGE") FaradayStageLoad();
                    ShowRegisteredWindow(name, name, "NumberBoxesTest");
                }
            } catch (const Abort&) {
            }
            QApplication::processEvents();
        }
    }
};

TEST_P(NumberBoxesTest, EveryNumberBoxRefusesWhatItCannotTakeAndTakesTheEndsOfItsRange) {
    // The number boxes of every window, as the windows come up.
    std::vector<FoundBox> found;
    std::set<std::string> seen;
    // The name each window with number boxes first came up under, so that
    // the typing reopens that window alone.
    std::map<std::string, std::string> openerOf;
    OpenWindows(OpenerNames(), [&](const std::string& opener, QWidget* w) {
        const auto collect = [&](int mode) {
            for (QLineEdit* e : NumberBoxesOf(w)) {
                FoundBox b = Describe(w, e);
                b.mode = mode;
                if (seen.insert(b.window + "." + b.name).second) found.push_back(b);
                openerOf.emplace(b.window, opener);
            }
        };
        collect(-1);
        if (const auto modes = Modes().find(w->objectName().toStdString()); modes != Modes().end())
            for (std::size_t m = 0; m < modes->second.size() && w->isVisible(); ++m) {
                modes->second[m](w);
                collect(static_cast<int>(m));
            }
    });
    std::set<std::string> windows;
    for (const FoundBox& b : found) windows.insert(b.window);
    // The editors whose boxes went round the checker are among them.
    for (const char* w : {"FormSETELM", "FormSETTIM", "FormGETTIM", "FormGETDEAD", "FormEMP", "FormSPECIAL",
                          "FormVIRTUAL", "FormSETPHA", "FormCOND", "FormGETPEAK", "FormSETPEAK", "FormSETOPT", "FormPOSEDIT", "FormAUTOMATE", "FormMOVE", "FormOPTIONS",
                          "FormIMAGE", "FormGRID", "FormGRIDP", "FormTRAVERSE", "FormCLUSTER", "FormFARADAYSTAGE",
                          "FormFIDUCONF", "FormMAN", "FormMODEL", "FormPLOT", "FormXRAY"})
        EXPECT_TRUE(windows.count(w)) << w << " showed no number box";
    for (const char* box : {"FormMOVE.TextIncrement", "FormVIRTUAL.ComboMotor", "FormMODEL.TextExponentialBase",
                            "FormMODEL.TextSlopeHighCoefficient", "FormMODEL.TextSlopeLowCoefficient",
                            "FormPLOT.TextMinimumTotal", "FormXRAY.TextMinimumKLM", "FormXRAY.TextKev"})
        EXPECT_TRUE(seen.count(box)) << box << " is not marked";

    // What to type: the hostile texts, and each end of a known range.
    std::vector<Typing> work;
    for (const FoundBox& b : found) {
        for (const Hostile& h : kHostile) {
            if (h.text[0] == '\0' && b.blank) continue;
            const std::optional<bool> takes = Takes(b, GetParam() == Locale::Comma ? h.commaValue : h.value);
            if (takes) work.push_back({b, h.text, *takes});
        }
        if (b.ranged) {
            work.push_back({b, Shortest(b.low), !b.lowOpen});
            work.push_back({b, Shortest(b.high), !b.highOpen});
        }
    }
    ASSERT_FALSE(work.empty());

    // Each typing in its window as the window opens, the window's other boxes
    // as loaded; a window that takes a value closes, and the next typing waits
    // for it to open again, as the program opens it.
    // The digitizing dialogs load their boxes from the settings a taken value
    // was kept in, and draw as many points as those ask into the position
    // file: once ten thousand cluster points had been taken, every later
    // cluster typing drew thousands more, which each position window then
    // loaded, and which took most of the test's time. Each opening meets the
    // settings, and the position file, as they were before the typing began.
    const DigitizeSettingsState digitizing = DigitizeSettings;
    const std::string positionFile = Files.PositionDatabaseFile;
    std::string positions;
    AppendFile(positionFile, positions);
    std::size_t next = 0;
    while (next < work.size()) {
        const std::size_t before = next;
        DigitizeSettings = digitizing;
        std::string now;
        AppendFile(positionFile, now);
        if (now != positions) {
            // A file written in its place, as the program finds a file
            // replaced: no connection it keeps reads the drawn points on.
            const std::string written = positionFile + ".typing";
            std::ofstream(written, std::ios::binary)
                .write(positions.data(), static_cast<std::streamsize>(positions.size()));
            std::filesystem::rename(written, positionFile);
        }
        OpenWindows({openerOf.at(work[next].box.window)}, [&](const std::string&, QWidget* w) {
            const std::string window = w->objectName().toStdString();
            if (next < work.size() && work[next].box.window == window)
                if (const auto prepare = Preparations().find(window); prepare != Preparations().end())
                    prepare->second(w);
            std::map<std::string, QString> loaded;
            for (QLineEdit* e : NumberBoxesOf(w)) loaded[Describe(w, e).name] = e->text();
            while (next < work.size() && work[next].box.window == window && w->isVisible()) {
                // A box of another mode is typed into with the window in it.
                const int mode = work[next].box.mode;
                if (mode >= 0) Modes().at(window)[static_cast<std::size_t>(mode)](w);
                // A box the window shows in another of its modes waits for it.
                QLineEdit* box = BoxNamed(w, work[next].box.name);
                if (!box) break;
                const Typing& t = work[next++];
                SCOPED_TRACE(window + " " + t.box.caption + " <- \"" + t.text + "\"");
                QAbstractButton* save = SaveButton(w, box);
                if (!save) {
                    ADD_FAILURE() << "no button reads the box";
                    continue;
                }
                // What would start acquiring is typed only to be refused.
                if (t.takes && Starts(save)) continue;
                // An activity a window started on the way (the acquire window
                // measures the nominal beam once a typed range end set it to
                // 0) stores its result when the instrument finishes: it is
                // stopped first, so that only the typing can change the run.
                if (AnyTickActivity()) AcquireStop(AcquireStopMode::All);
                box->setText(QString::fromStdString(t.text));
                const std::string stored = Stored();
                const std::size_t shown = op().boxes.size();
                save->click();
                QApplication::processEvents();
                std::string naming;
                for (std::size_t i = shown; i < op().boxes.size(); ++i)
                    if (Lower(op().boxes[i].text).find(Lower(t.box.caption)) != std::string::npos)
                        naming = op().boxes[i].text;
                if (t.takes) {
                    EXPECT_EQ(naming, "") << "a value of the range was refused";
                } else {
                    ASSERT_NE(naming, "") << "nothing refused it naming the box"
                                          << (op().boxes.size() > shown ? ": " + op().boxes.back().text : "");
                    // The range as the box states it, or where the box knows
                    // none, a statement of one.
                    if (t.box.ranged) {
                        EXPECT_NE(naming.find(t.box.range), std::string::npos) << naming;
                    } else {
                        EXPECT_NE(naming.find("must be"), std::string::npos) << naming;
                    }
                    // A box of one grid row names the row too.
                    const QVariant row =
                        box->property("numberRow").isValid() ? box->property("numberRow") : w->property("numberRow");
                    if (!row.toString().isEmpty()) {
                        EXPECT_NE(naming.find(row.toString().toStdString()), std::string::npos) << naming;
                    }
                    EXPECT_NE(naming.find(t.text.empty() ? "blank" : t.text), std::string::npos) << naming;
                    EXPECT_TRUE(w->isVisible()) << "the window closed on a refusal";
                    EXPECT_TRUE(Stored() == stored) << "a refused value changed what the window stores";
                    EXPECT_FALSE(Flags.AutomateInProgress || Flags.MoveInProgress || Flags.SampleInProgress)
                        << "a refused value started an activity";
                }
                if (w->isVisible()) box->setText(loaded[t.box.name]);
            }
        });
        if (next == before) {
            ADD_FAILURE() << "the window " << work[next].box.window << " did not open again";
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberBoxesTest, ::testing::Values(Locale::C, Locale::Comma),
                         [](const ::testing::TestParamInfo<Locale>& info) {
                             return std::string(info.param == Locale::C ? "C" : "de_DE");
                         });

}  // namespace
}  // namespace tarvelin
