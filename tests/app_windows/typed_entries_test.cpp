// Element Properties on the shipped instrument, typed into as the operator
// types: a spectrometer or crystal typed as one of its list's entries is that
// entry, and one that names none is refused by its text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "acquisition/element_properties.h"
#include "acquisition/new_sample.h"
#include "acquisition/windows/FormSETELM.h"
#include "analysis/element_editor.h"
#include "app_windows/example_run.h"
#include "base/config_tables.h"

namespace tarvelin {
namespace {

class TypedEntriesTest : public test::ExampleRunTest {
protected:
    void SetUp() override {
        ExampleRunTest::SetUp();
        // A new unknown: its elements carried over, no data yet, so that its
        // spectrometers and crystals may change.
        NewMakeNewSample(2, 0, "Typed entries", "", sample);
        ASSERT_GT(sample.ChannelCount, 0);
        ASSERT_EQ(sample.DataRows, 0);
        GetElmLoad(sample);
        GetElmSetElmLoad(1, sample);
        GetElmSetElmLoadForm();
        form = std::make_unique<FormSETELM>();
        form->Refresh();
        form->show();
        QApplication::processEvents();
        motor = form->findChild<QComboBox*>("ComboMotor");
        crystal = form->findChild<QComboBox*>("ComboCrystal");
        onPeak = form->findChild<QLineEdit*>("TextOnPeak");
        ASSERT_TRUE(motor && crystal && onPeak);
        ASSERT_TRUE(motor->isEnabled() && crystal->isEnabled());
    }
    void TearDown() override {
        form.reset();
        ExampleRunTest::TearDown();
    }

    // Over the whole text, key by key, as typed.
    static void Type(QComboBox* box, const QString& text) {
        QLineEdit* edit = box->lineEdit();
        edit->setFocus();
        edit->selectAll();
        for (const QChar ch : text) {
            const int key = ch == QChar(u' ') ? int{Qt::Key_Space} : int{ch.toUpper().unicode()};
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &release);
        }
    }
    // Chosen from the list.
    static void Choose(QComboBox* box, const QString& entry) {
        const int i = box->findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        box->setCurrentIndex(i);
    }

    SampleRecord sample;
    std::unique_ptr<FormSETELM> form;
    QComboBox* motor = nullptr;
    QComboBox* crystal = nullptr;
    QLineEdit* onPeak = nullptr;
};

TEST_F(TypedEntriesTest, ATypedEntryIsTheEntryChosen) {
    // The shipped labels read "Sp1" to "Sp5"; spectrometer 2 carries LIF and PET.
    ASSERT_EQ(Tables.ScalerLabels[2], "Sp2");
    Type(motor, "2");
    EXPECT_EQ(motor->currentText().toStdString(), "2");
    ASSERT_EQ(crystal->count(), 2);
    ASSERT_GE(crystal->findText("LIF"), 0);
    ASSERT_GE(crystal->findText("PET"), 0);

    Choose(crystal, "LIF");
    const QString lif = onPeak->text();
    Choose(crystal, "PET");
    const QString pet = onPeak->text();
    ASSERT_NE(lif, pet);
    ASSERT_GT(lif.toDouble(), 0);

    for (const char* typed : {"LIF", "lif", "Lif"}) {
        SCOPED_TRACE(typed);
        Choose(crystal, "PET");
        Type(crystal, typed);
        EXPECT_EQ(crystal->currentText().toLower().toStdString(), "lif");
        EXPECT_EQ(onPeak->text().toStdString(), lif.toStdString());
    }
    // Spectrometer 1 carries TAP, PET and two layered crystals.
    for (const char* typed : {"sp1", "1", "SP1"}) {
        SCOPED_TRACE(typed);
        Type(motor, "2");
        Type(motor, typed);
        EXPECT_EQ(crystal->count(), 4);
        EXPECT_GE(crystal->findText("TAP"), 0);
    }
    // Saved as Fe ka, which LIF reaches, the crystal typed in lower case.
    Type(form->findChild<QComboBox*>("ComboElement"), "Fe");
    Type(form->findChild<QComboBox*>("ComboXRay"), "ka");
    Type(motor, "2");
    Choose(crystal, "PET");
    Choose(crystal, "LIF");
    const QString fe = onPeak->text();
    Choose(crystal, "PET");
    Type(crystal, "lif");
    EXPECT_EQ(onPeak->text().toStdString(), fe.toStdString());

    op().boxes.clear();
    form->findChild<QPushButton*>("Command1")->click();
    // Channel 1 held another element, so Fe's default standard is loaded and said so.
    for (const auto& b : op().boxes)
        if (b.title != "GetElmLoadDefaultStds") ADD_FAILURE() << b.title << ": " << b.text;
    EXPECT_EQ(ElementEditor.ElementWorkSample.Motor[1], 2);
    EXPECT_EQ(ElementEditor.ElementWorkSample.Crystal[1], "LIF");
    EXPECT_EQ(ElementEditor.ElementWorkSample.OnPeak[1], fe.toFloat());
}

TEST_F(TypedEntriesTest, TextThatNamesNoEntryIsRefusedByItsText) {
    const struct Case {
        const char* motor;
        const char* crystal;
        const char* message;
    } cases[] = {
        {"9", "LIF", "Invalid spectrometer number or fixed element symbol 9, try again (Sp1, Sp2, Sp3, Sp4, Sp5)"},
        {"Sp2", "LIFX",
         "Crystal name LIFX is not valid for spectrometer Sp2 (LIF, PET), try a different spectrometer number or "
         "crystal name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motor);
        Type(motor, c.motor);
        Type(crystal, c.crystal);
        op().boxes.clear();
        form->findChild<QPushButton*>("Command1")->click();
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().text, c.message);
        EXPECT_TRUE(form->isVisible());
    }
}

}  // namespace
}  // namespace tarvelin
