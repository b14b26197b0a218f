/*
 * Edits the name and description of the samples selected in the Analyze window, and registers the
 * openers of that window's sample editors. Each opener looks for the Analyze window, does nothing
 * without one, and otherwise passes its sample list on, with a callback that builds and runs a
 * dialog where one is needed. The name dialog reads the shared GetName in its constructor, so that
 * must be filled beforehand; OK copies the editable texts back and runs GetNameSave.
 */
#include "setup/windows/FormGETNAME.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/windows/FormANALYZE.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/window_registry.h"
#include "base/windows/qt_text.h"
#include "base/windows/window_helpers.h"
#include "setup/sample_edits.h"
#include "setup/windows/FormGETSPEC.h"
#include "setup/windows/selected_samples.h"

namespace tarvelin {

FormGETNAME::FormGETNAME(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormGETNAME");
    setWindowTitle("Sample Name and Description");
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    ListSelected = AddSelectedSamplesFrame(this, layout);
    Frame5 = new QGroupBox(this);
    Frame5->setObjectName("Frame5");
    auto* g = new QGridLayout(Frame5);
    TextNumber = new QLineEdit(Frame5);
    TextNumber->setObjectName("TextNumber");
    // Number and set are for display; Command1_Click copies neither of them back.
    TextNumber->setEnabled(false);
    TextSet = new QLineEdit(Frame5);
    TextSet->setObjectName("TextSet");
    TextSet->setEnabled(false);
    TextName = new QLineEdit(Frame5);
    TextName->setObjectName("TextName");
    TextDescription = new QPlainTextEdit(Frame5);
    TextDescription->setObjectName("TextDescription");
    g->addWidget(new QLabel("Number", Frame5), 0, 0);
    g->addWidget(TextNumber, 0, 1);
    g->addWidget(new QLabel("Set", Frame5), 0, 2);
    g->addWidget(TextSet, 0, 3);
    g->addWidget(new QLabel("Name", Frame5), 1, 0);
    g->addWidget(TextName, 1, 1, 1, 3);
    g->addWidget(new QLabel("Description", Frame5), 2, 0);
    g->addWidget(TextDescription, 2, 1, 1, 3);
    layout->addWidget(Frame5);
    QPushButton *ok = nullptr, *cancel = nullptr;
    layout->addLayout(MiscOkCancelRow(this, ok, cancel));
    connect(ok, &QPushButton::clicked, this, &FormGETNAME::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // OK leaves this flag alone; the opener below tells the two apart by what exec returns.
        Flags.CancelFlag = true;
        reject();
    });
    // The widgets are filled once, here. A later change to GetName shows only in a newly built
    // dialog.
    const auto& n = GetName;
    for (const std::string& s : n.Selected) ListSelected->addItem(Q(s));
    Frame5->setTitle(Q(n.FrameCaption));
    TextNumber->setText(Q(n.TextNumber));
    TextSet->setText(Q(n.TextSet));
    TextName->setText(Q(n.TextName));
    TextDescription->setPlainText(Q(n.TextDescription));
}

void FormGETNAME::Command1_Click() {
    // GetNameSave takes no arguments, so the texts must be in GetName before it runs. When
    // EntryPoint returns false the dialog stays open for another try.
    GetName.TextName = TextName->text().toStdString();
    GetName.TextDescription = TextDescription->toPlainText().toStdString();
    if (EntryPoint("GetNameSave", [] { GetNameSave(); })) accept();
}

namespace {

// The Analyze window whose button was pressed: the one on screen (one that
// is closing may still be about, hidden).
FormANALYZE* AnalyzeWindow() {
    // The first form found is taken in any state, and a later one replaces it only if visible.
    // Hidden then visible gives the second, visible then hidden keeps the first, and a lone hidden
    // one is still returned. Null means there is no such window.
    FormANALYZE* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<FormANALYZE*>(w); form && (!found || form->isVisible())) found = form;
    return found;
}

void ShowElements() {
    FormANALYZE* analyze = AnalyzeWindow();
    if (!analyze) return;
    // Takes the sample list alone, with no dialog callback.
    GetElmAll(analyze->AnalyzeList());
}

void ShowSpecified() {
    FormANALYZE* analyze = AnalyzeWindow();
    if (!analyze) return;
    GetSpecAll(analyze->AnalyzeList(), [analyze] {
        // Built anew at each call, so its constructor reads GetSpec as it stands at that moment.
        FormGETSPEC form(analyze);
        return form.exec() == QDialog::Accepted;
    });
}

void ShowNames() {
    FormANALYZE* analyze = AnalyzeWindow();
    if (!analyze) return;
    GetNameAll(
        analyze->AnalyzeList(),
        [analyze] {
            FormGETNAME form(analyze);
            return form.exec() == QDialog::Accepted;
        },
        [analyze] { analyze->RefreshList(); });
}

}  // namespace

void RegisterSampleEditWindows() {
    RegisterWindow("GetElmAll", &ShowElements);
    RegisterWindow("GetSpecAll", &ShowSpecified);
    RegisterWindow("GetNameAll", &ShowNames);
}

extern "C" const bool tarvelin_sample_edit_windows_installed = (RegisterSampleEditWindows(), true);

}  // namespace tarvelin
