/*
 * Builds a dialog whose starting choices come from the global Custom4 settings and copies them
 * back only when OK is pressed. The constructor makes three radio groups and a check box, and
 * checks one button in each group. TarvFormOutputSaveCustom4Load shows the dialog and, once it has
 * been accepted, calls the export without arguments.
 */
#include "reports/windows/FormOUTPUT4.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/windows/window_helpers.h"
#include "reports/custom_exports.h"

namespace tarvelin {

FormOUTPUT4::FormOUTPUT4(QWidget* parent) : CancellableDialog(parent) {
    setObjectName("FormOUTPUT4");
    setWindowTitle("Custom Output #4 Parameters");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Cleared because the loader tests this flag as well as the dialog result: one left set by
    // earlier work would stop the export even after OK.
    Flags.CancelFlag = false;

    auto* layout = new QVBoxLayout(this);
    // Makes one titled box with its own button group. `options` needs room for `count` buttons and
    // `captions` must not hold more than that. The inner layout is returned so that a caller can
    // add to the box, as is done for the sort check box.
    const auto frame = [&](const char* caption, const char* name, QRadioButton** options, int count,
                           QButtonGroup*& group, std::initializer_list<const char*> captions) {
        auto* box = new QGroupBox(caption, this);
        auto* inner = new QVBoxLayout(box);
        group = new QButtonGroup(this);
        MiscOptionArray(name, options, count, group, inner, box);
        int k = 0;
        for (const char* c : captions) options[k++]->setText(c);
        layout->addWidget(box);
        return inner;
    };
    frame("Output Sample Parameters", "OptionStandardUnknown", OptionStandardUnknown, 2, sampleGroup_,
          {"Output Standard Samples Only", "Output Unknown Samples Only"});
    QVBoxLayout* types = frame("Output Type Parameters", "OptionOutputType", OptionOutputType, 3, typeGroup_,
                               {"Output Concentration Averages", "Output Concentration Standard Deviations",
                                "Output Concentration Averages and Deviations"});
    CheckUseSort = new QCheckBox("Sort Output Elements By Atomic Number", this);
    CheckUseSort->setObjectName("CheckUseSort");
    types->addWidget(CheckUseSort);
    frame("Output Format Parameters", "OptionOutputFormat", OptionOutputFormat, 5, formatGroup_,
          {"Format Maximum Number of Digits", "Format One Decimal (F8.1)", "Format Two Decimals (F8.2)",
           "Format Three Decimals (F8.3)", "Format Four Decimals (F8.4)"});
    layout->addLayout(MiscOkCancelRow(this, Command1, Command2));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Only a stored 1 checks the second button; any other value falls back to the first.
    OptionStandardUnknown[Custom4.Custom4SampleType == 1 ? 1 : 0]->setChecked(true);
    // The range test keeps the array index valid: 2 checks the third button, while 3 or -1 checks
    // the first.
    OptionOutputType[Custom4.Custom4OutputType >= 0 && Custom4.Custom4OutputType <= 2 ? Custom4.Custom4OutputType : 0]
        ->setChecked(true);
    CheckUseSort->setChecked(Custom4.Custom4SortFlag);
    OptionOutputFormat[Custom4.Custom4OutputFormat >= 0 && Custom4.Custom4OutputFormat <= 4
                           ? Custom4.Custom4OutputFormat
                           : 0]
        ->setChecked(true);

    connect(Command1, &QPushButton::clicked, this, [this] {
        // Saved before accept(), so Custom4 already holds the new choices when exec() returns to
        // the loader.
        TarvFormOutputSaveCustom4Save();
        accept();
    });
    connect(Command2, &QPushButton::clicked, this, &FormOUTPUT4::reject);
}

void FormOUTPUT4::TarvFormOutputSaveCustom4Save() {
    // The checked ids are stored as the settings, so they have to agree with the array indexes by
    // which the constructor checks the buttons.
    Custom4.Custom4SampleType = static_cast<std::int16_t>(sampleGroup_->checkedId());
    Custom4.Custom4OutputType = static_cast<std::int16_t>(typeGroup_->checkedId());
    Custom4.Custom4SortFlag = CheckUseSort->isChecked();
    Custom4.Custom4OutputFormat = static_cast<std::int16_t>(formatGroup_->checkedId());
}

void TarvFormOutputSaveCustom4Load() {
    {
        // The inner block destroys the dialog before the export starts.
        FormOUTPUT4 form;
        if (form.exec() != QDialog::Accepted || Flags.CancelFlag) return;
    }
    TarvFormOutputSaveCustom4Run();
}

}  // namespace tarvelin
