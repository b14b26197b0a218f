/*
 * Keeps the controls and PeakEditor.Form in step while the operator types. A change in a position
 * box goes to the form through SetPeakSpecText or SetPeakAngText, and Refresh then redraws the
 * controls from the form; the point, count and attempt boxes write their text straight into it.
 * The refreshing_ flag stops a redraw from being taken for typing. While the dialog exists it is
 * also the target of PeakEditor.Refresh, so code outside it can ask for a redraw.
 */
#include "acquisition/windows/FormSETPEAK.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "acquisition/activity_start.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/quantity_ranges.h"
#include "base/typed_number.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {
namespace {

// Writes only text that differs. Refresh runs after each keystroke in a position box, and setText
// moves the cursor to the end, so rewriting equal text would throw the operator out of the middle
// of a number.
void FormSetpeakSetText(QLineEdit* box, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (box->text() != t) box->setText(t);
}

}  // namespace

FormSETPEAK::FormSETPEAK(QWidget* parent) : CancellableDialog(parent) {
    setObjectName("FormSETPEAK");
    setWindowTitle("Peak and Scan Properties");
    auto* layout = new QVBoxLayout(this);
    Frame1 = new QGroupBox(this);
    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(new QLabel("Spectrometer", Frame1), 0, 1);
    grid->addWidget(new QLabel("Angstroms", Frame1), 0, 2);
    // Row 0 holds the headings, so box b sits on row b + 1. The fields further down start at row
    // 10, which leaves rows 1 to 9 here; a box with b = 9 would land on top of Wavescan Points.
    for (int b = 0; b < kPeakBoxes; ++b) {
        grid->addWidget(new QLabel(QString::fromStdString(PeakBoxCaption(b)), Frame1), b + 1, 0);
        TextSpec[static_cast<std::size_t>(b)] = new QLineEdit(Frame1);
        TextSpec[static_cast<std::size_t>(b)]->setObjectName(QString::fromStdString(PeakSpecBoxName(b)));
        TextAng[static_cast<std::size_t>(b)] = new QLineEdit(Frame1);
        TextAng[static_cast<std::size_t>(b)]->setObjectName(QString::fromStdString(PeakAngBoxName(b)));
        grid->addWidget(TextSpec[static_cast<std::size_t>(b)], b + 1, 1);
        grid->addWidget(TextAng[static_cast<std::size_t>(b)], b + 1, 2);
        // Every change of a box's text reaches the form, whoever typed it.
        connect(TextSpec[static_cast<std::size_t>(b)], &QLineEdit::textChanged, this, [this, b](const QString& t) {
            // Refresh sets these boxes with setText, which emits textChanged. Without this test
            // each redraw would feed its own text back to the form and start another Refresh.
            if (refreshing_) return;
            // The result is ignored and Refresh follows in either case, so the boxes show what the
            // form holds even if the text was refused.
            EntryPoint("TextSpec_Change", [&] { SetPeakSpecText(b, t.toStdString()); });
            Refresh();
        });
        connect(TextAng[static_cast<std::size_t>(b)], &QLineEdit::textChanged, this, [this, b](const QString& t) {
            if (refreshing_) return;
            EntryPoint("TextAng_Change", [&] { SetPeakAngText(b, t.toStdString()); });
            Refresh();
        });
    }
    // Builds one row for a text member of the form; the member pointer tells the shared handler
    // which string to write.
    auto field = [&](const char* caption, const char* name, int row, auto SetPeakForm::*member) {
        grid->addWidget(new QLabel(caption, Frame1), row, 0);
        auto* box = new QLineEdit(Frame1);
        box->setObjectName(name);
        grid->addWidget(box, row, 1);
        // Needs no refreshing_ test: a redraw only writes the form's own text back to the same
        // member, and the handler does not call Refresh. The text is stored as typed, without
        // being parsed here.
        connect(box, &QLineEdit::textChanged, this,
                [member](const QString& t) { PeakEditor.Form.*member = t.toStdString(); });
        return box;
    };
    TextWavePoints = field("Wavescan Points", "TextWavePoints", 10, &SetPeakForm::WavePoints);
    TextPeakPoints = field("Peakscan Points", "TextPeakPoints", 11, &SetPeakForm::PeakPoints);
    TextMinPB = field("Minimum P/B", "TextMinPB", 12, &SetPeakForm::MinPB);
    TextMinPeakCounts = field("Minimum Peak Counts (cps)", "TextMinPeakCounts", 13, &SetPeakForm::MinPeakCounts);
    TextMaxTry = field("Maximum Peaking Attempts", "TextMaxTry", 14, &SetPeakForm::MaxTry);
    layout->addWidget(Frame1);

    auto* options = new QHBoxLayout;
    auto* enter = new QGroupBox("Enter Positions in", this);
    auto* le = new QVBoxLayout(enter);
    OptionSpectrometer = new QRadioButton("Spectrometer Units", enter);
    OptionSpectrometer->setObjectName("OptionSpectrometer");
    OptionAngstrom = new QRadioButton("Angstrom Units", enter);
    OptionAngstrom->setObjectName("OptionAngstrom");
    le->addWidget(OptionSpectrometer);
    le->addWidget(OptionAngstrom);
    auto* display = new QGroupBox("Display Positions in", this);
    auto* ld = new QVBoxLayout(display);
    OptionAbsolute = new QRadioButton("Absolute Position", display);
    OptionAbsolute->setObjectName("OptionAbsolute");
    OptionRelative = new QRadioButton("Relative Offset", display);
    OptionRelative->setObjectName("OptionRelative");
    ld->addWidget(OptionAbsolute);
    ld->addWidget(OptionRelative);
    options->addWidget(enter);
    options->addWidget(display);
    layout->addLayout(options);
    // The four option handlers use clicked, which setChecked does not emit, so Refresh can select
    // a button without choosing the mode again.
    connect(OptionSpectrometer, &QRadioButton::clicked, this, [this] {
        EntryPoint("OptionSpectrometer_Click", [] { SetPeakChooseAngstrom(false); });
        Refresh();
    });
    connect(OptionAngstrom, &QRadioButton::clicked, this, [this] {
        EntryPoint("OptionAngstrom_Click", [] { SetPeakChooseAngstrom(true); });
        Refresh();
    });
    connect(OptionAbsolute, &QRadioButton::clicked, this, [this] {
        EntryPoint("OptionAbsolute_Click", [] { SetPeakChooseRelative(false); });
        Refresh();
    });
    connect(OptionRelative, &QRadioButton::clicked, this, [this] {
        EntryPoint("OptionRelative_Click", [] { SetPeakChooseRelative(true); });
        Refresh();
    });

    auto* note = new QLabel(
        "The on-peak element in a wavescan sample is simply there for spectrometer calibration purposes. "
        "Specifically the spectrometer unit to angstrom conversion. However, the high and low scan limits may be "
        "arbitrarilly set to any value in the total spectrometer range.",
        this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    Command1 = MiscButton(this, "Command1", "OK", buttons);
    MiscNumberSave(Command1);
    Command2 = MiscButton(this, "Command2", "Cancel", buttons);
    Command3 = MiscButton(this, "Command3", "Move To On Peak", buttons);
    CommandUpdateOnPeak = MiscButton(this, "CommandUpdateOnPeak", "Update On Peak", buttons);
    Command4 = MiscButton(this, "Command4", "Set Wavescan Full Range", buttons);
    layout->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &FormSETPEAK::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FormSETPEAK::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FormSETPEAK::Command3_Click);
    connect(CommandUpdateOnPeak, &QPushButton::clicked, this, &FormSETPEAK::CommandUpdateOnPeak_Click);
    connect(Command4, &QPushButton::clicked, this, &FormSETPEAK::Command4_Click);
    // Keeps the callback that was installed before, so that the destructor can put it back. The
    // new one captures this and must not outlive the dialog.
    previousRefresh_ = PeakEditor.Refresh;
    PeakEditor.Refresh = [this] { Refresh(); };
    // Has to come last, since Refresh uses the controls created above without checking for null.
    Refresh();
}

// Dialogs that overlap must be destroyed in reverse order of creation. If A is opened and then B,
// B holds A's callback; with A gone first, B would reinstall a callback to a destroyed dialog.
FormSETPEAK::~FormSETPEAK() { PeakEditor.Refresh = previousRefresh_; }

// Redraws everything from the form, then sets the number ranges again, because these depend on the
// relative mode and on the channel.
void FormSETPEAK::Refresh() {
    const SetPeakForm& f = PeakEditor.Form;
    // From here until the flag is cleared the position box handlers return at once. An early
    // return in between would leave them deaf to typing.
    refreshing_ = true;
    Frame1->setTitle(QString::fromStdString(f.FrameCaption));
    for (int b = 0; b < kPeakBoxes; ++b) {
        const auto i = static_cast<std::size_t>(b);
        FormSetpeakSetText(TextSpec[i], f.Spec[i]);
        FormSetpeakSetText(TextAng[i], f.Ang[i]);
        TextSpec[i]->setEnabled(f.SpecEnabled[i]);
        TextAng[i]->setEnabled(f.AngEnabled[i]);
    }
    FormSetpeakSetText(TextWavePoints, f.WavePoints);
    FormSetpeakSetText(TextPeakPoints, f.PeakPoints);
    FormSetpeakSetText(TextMinPB, f.MinPB);
    FormSetpeakSetText(TextMinPeakCounts, f.MinPeakCounts);
    FormSetpeakSetText(TextMaxTry, f.MaxTry);
    (f.Angstrom ? OptionAngstrom : OptionSpectrometer)->setChecked(true);
    (f.Relative ? OptionRelative : OptionAbsolute)->setChecked(true);
    CommandUpdateOnPeak->setEnabled(f.UpdateOnPeakEnabled);
    refreshing_ = false;
    MarkNumberBoxes();
}

// Gives each box its caption and, where one is known, its permitted range.
void FormSETPEAK::MarkNumberBoxes() {
    const SetPeakForm& f = PeakEditor.Form;
    MiscNumberRow(this, GetPeakSetPeakRow());
    // An absolute position holds the spectrometer's travel; an offset, a
    // scan limit (held below or above its twin) and a step size take a range
    // that depends on the other boxes.
    float low = 0, high = 0;
    // Channel and motor numbers start at 1. The channel is tested first because it indexes Motor;
    // channel 0, for instance, stops at the first test and never reads the array.
    const int channel = PeakEditor.Channel;
    const bool tunable = channel >= 1 && channel <= MAXCHAN && PeakEditor.Sample.Motor[channel] >= 1 &&
                         PeakEditor.Sample.Motor[channel] <= MAXMOTOR;
    // An empty travel text means that no range is known, and low and high are then not used. The
    // position boxes fall back to a caption alone, as they do in relative mode, where they hold
    // offsets rather than positions.
    const std::string travel = tunable ? GetPeakPositionRange(low, high) : "";
    for (int b = 0; b < kPeakBoxes; ++b) {
        const auto i = static_cast<std::size_t>(b);
        if ((b == kOnPeak || b == kHiPeak || b == kLoPeak) && !f.Relative && !travel.empty())
            MiscNumberBox(TextSpec[i], {.Caption = PeakBoxCaption(b), .Low = low, .High = high, .Range = travel});
        else
            MiscNumberBox(TextSpec[i], PeakBoxCaption(b));
        // The joined caption is stored in the form, so it outlives this call. The suffix tells the
        // angstrom box from the spectrometer box on the same row.
        angCaptions_[i] = PeakBoxCaption(b) + " (angstroms)";
        MiscNumberBox(TextAng[i], angCaptions_[i]);
    }
    // These five ranges are fixed and do not depend on the channel or the display mode.
    MiscNumberBox(TextWavePoints, "Wavescan Points", quantity::kWavescanPoints);
    MiscNumberBox(TextPeakPoints, "Peakscan Points", quantity::kPeakscanPoints);
    MiscNumberBox(TextMinPB, "Minimum P/B", quantity::kMinimumPeakToBackground);
    MiscNumberBox(TextMinPeakCounts, "Minimum Peak Counts (cps)", quantity::kMinimumPeakCounts);
    MiscNumberBox(TextMaxTry, "Maximum Peaking Attempts", quantity::kPeakingAttempts);
}

// Copies no controls first, because each edit reached the form as it was typed. Refresh runs
// whether or not the save succeeded, so a dialog that stays open shows the form as the save left
// it.
void FormSETPEAK::Command1_Click() {
    const bool ok = EntryPoint("GetPeakSetPeakSave", [] { GetPeakSetPeakSave(); });
    Refresh();
    if (ok) accept();
}

// Skips the save only; text already written to PeakEditor.Form is not restored here.
void FormSETPEAK::Command2_Click() { reject(); }

// Unlike the other buttons, the move is started through OperatorStart, inside EntryPoint. Its
// result is not used, and the redraw follows either way.
void FormSETPEAK::Command3_Click() {
    EntryPoint("GetPeakMoveOnPeak", [] { OperatorStart("GetPeakMoveOnPeak", [] { GetPeakMoveOnPeak(); }); });
    Refresh();
}

void FormSETPEAK::CommandUpdateOnPeak_Click() {
    EntryPoint("GetPeakUpdateOnPeak", [] { GetPeakUpdateOnPeak(); });
    Refresh();
}

// The call is given no controls, so new scan limits appear in the boxes only through the Refresh
// after it.
void FormSETPEAK::Command4_Click() {
    EntryPoint("GetPeakSetWavescanFullRange", [] { GetPeakSetWavescanFullRange(); });
    Refresh();
}

}  // namespace tarvelin
