#pragma once
// The program as an operator starts it on the simulated instrument, with the
// example run it measured open, and a way to act in every window it shows.

#include <QObject>

#include <functional>
#include <memory>
#include <set>

#include "app/windows/FormMAIN.h"
#include "support/program_state.h"

class QWidget;

namespace tarvelin::test {

// The main window opened on UserData/JEOLOX.MDB; the windows the program
// leaves loaded go with the test's program folder, so that no later test
// meets them.
class ExampleRunTest : public ProgramStateTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<FormMAIN> main;

private:
    std::set<QWidget*> before_;
};

// Acts in every named window of the program as it comes up, modal ones inside
// their own event loop, then puts it away (a modal one cancelled, another
// hidden). A window without a name is only put away.
class WindowVisitor : public QObject {
public:
    explicit WindowVisitor(std::function<void(QWidget*)> visit);
    ~WindowVisitor() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::function<void(QWidget*)> visit_;
};

}  // namespace tarvelin::test
