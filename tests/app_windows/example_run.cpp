/*
 * Opens the example run through the main window's own menu, with prompts answered from queues
 * filled beforehand, and lets an application-wide event filter visit and put away windows as they
 * show.
 */
#include "app_windows/example_run.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/run_lists.h"

namespace tarvelin::test {

void ExampleRunTest::SetUp() {
    ProgramStateTest::SetUp();
    // Taken before the main window exists, so TearDown can tell windows left behind from those
    // already there.
    for (QWidget* w : QApplication::topLevelWidgets()) before_.insert(w);
    // The simulated instrument, and the example run it measured.
    op().answers.push_back(MsgBoxAnswer::Yes);
    main = std::make_unique<FormMAIN>();
    main->ExecutableFile = Executable();
    main->Form_Activate();
    const std::string run = folder() + "UserData/JEOLOX.MDB";
    ASSERT_TRUE(std::filesystem::exists(run));
    op().fileAnswers.push_back(run);
    main->MenuItem("menuFileOpen")->trigger();
    ASSERT_EQ(Files.RunFileName, run);
    ASSERT_GT(SampleIndex.NumberOfSamples, 0);
    op().boxes.clear();
}

void ExampleRunTest::TearDown() {
    main.reset();
    // Deleting a parent also deletes its child windows; their guarded pointers turn null, and
    // deleting null does nothing.
    std::vector<QPointer<QWidget>> left;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!before_.count(w)) left.emplace_back(w);
    for (const QPointer<QWidget>& w : left) delete w.data();
    ProgramStateTest::TearDown();
}

WindowVisitor::WindowVisitor(std::function<void(QWidget*)> visit) : visit_(std::move(visit)) {
    qApp->installEventFilter(this);
}

WindowVisitor::~WindowVisitor() { qApp->removeEventFilter(this); }

bool WindowVisitor::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    const Qt::WindowType type = w->windowType();
    if (!w->isWindow() || type == Qt::Popup || type == Qt::ToolTip) return false;
    QPointer<QWidget> shown(w);
    // Queued, so the visit runs after the show event in whichever event loop is running, a modal
    // dialog's included; destroying the visitor first cancels it.
    QTimer::singleShot(0, this, [this, shown] {
        if (!shown || !shown->isVisible()) return;
        if (!shown->objectName().isEmpty()) visit_(shown);
        // The visit may itself have closed or deleted the window.
        if (!shown || !shown->isVisible()) return;
        if (auto* d = qobject_cast<QDialog*>(shown.data()); d && d->isModal())
            d->reject();
        else
            shown->hide();
    });
    return false;
}

}  // namespace tarvelin::test
