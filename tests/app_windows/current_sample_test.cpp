// The windows that show the run's current sample show nothing of it once the
// run is closed: not while they stay open, and not when they open again on
// the next run.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <string>

#include "acquisition/acquire_window.h"
#include "acquisition/windows/FormACQUIRE.h"
#include "app_windows/example_run.h"
#include "base/files.h"
#include "base/run_lists.h"
#include "database/sample_rows.h"

namespace tarvelin {
namespace {

class CurrentSampleTest : public test::ExampleRunTest {
protected:
    void Click(const std::string& item) {
        QAction* a = main->MenuItem(item);
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
    // Acquire! as the operator opens it.
    FormACQUIRE* Acquire() {
        main->Command1[0]->click();
        FormACQUIRE* w = main->AcquireWindow();
        if (w) w->Form_Activate();
        return w;
    }
    static std::string Shown(const FormACQUIRE* w) {
        return (w->LabelCurrent->text() + "|" + w->LabelDataRows->text() + "|" + w->LabelGoodDataRows->text())
            .toStdString();
    }
};

// JEOLOX, Acquire!, File > Close, File > New, Acquire!: the window shows no
// sample of the closed run, neither the one opened after the close nor the
// texts it shows before its first activation.
TEST_F(CurrentSampleTest, AcquireShowsNoSampleOfAClosedRun) {
    FormACQUIRE* before = Acquire();
    ASSERT_NE(before, nullptr);
    const std::string last = SampleGetString(SampleIndex.NumberOfSamples);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(before->LabelCurrent->text().toStdString(), last);
    EXPECT_EQ(before->LabelDataRows->text().left(11).toStdString(), "Data Rows: ");

    op().answers.push_back(MsgBoxAnswer::Yes);
    Click("menuFileClose");
    ASSERT_TRUE(Files.RunFileName.empty());
    EXPECT_EQ(AcquireForm.LabelCurrent, "");
    EXPECT_EQ(AcquireForm.LabelDataRows, "");
    EXPECT_EQ(AcquireForm.LabelGoodDataRows, "");

    op().fileAnswers.push_back(folder() + "UserData/EMPTY.MDB");
    op().fileInfoAnswers.push_back({});
    Click("menuFileNew");
    ASSERT_EQ(Files.RunFileName, folder() + "UserData/EMPTY.MDB");
    ASSERT_EQ(SampleIndex.NumberOfSamples, 0);

    // Loaded before its activation, it shows what the program holds for it.
    main->Command1[0]->click();
    FormACQUIRE* after = main->AcquireWindow();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(Shown(after), "||");
    after->Form_Activate();
    EXPECT_EQ(Shown(after), "||");
}

// A run opened over a shown sample without a close between (its last
// sample gone from the index) leaves the window showing none either.
TEST_F(CurrentSampleTest, AcquireLoadOfARunWithoutSamplesShowsNone) {
    FormACQUIRE* w = Acquire();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(Shown(w), "||");
    const SampleIndexTable kept = SampleIndex;
    SampleIndex.NumberOfSamples = 0;
    SampleRecord sample;
    AcquireLoad(sample);
    EXPECT_EQ(Shown(w), "||");
    SampleIndex = kept;
}

}  // namespace
}  // namespace tarvelin
