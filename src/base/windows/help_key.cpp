#include "base/windows/help_key.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "base/globals.h"
#include "base/operator.h"

namespace tarvelin {

namespace {

// One filter on the application sees the key before any window or box does,
// so no window can miss it and none needs code of its own.
class HelpKeyFilter final : public QObject {
public:
    explicit HelpKeyFilter(QObject* owner) : QObject(owner) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        // A key held down, or pressed again on the box that answers it,
        // brings no second box.
        if (answering_ || key->isAutoRepeat()) return true;
        answering_ = true;
        // Windows without a name of their own (a message or file box) are
        // helped as the main window is.
        const QString name = static_cast<QWidget*>(watched)->window()->objectName();
        MiscShowHelp(name.isEmpty() ? std::string("FormMAIN") : name.toStdString());
        answering_ = false;
        return true;
    }

private:
    bool answering_ = false;
};

}  // namespace

void MiscShowHelp(std::string_view title) {
    const std::string helpFile = Files.ProgramPath + "TARVELIN.HLP";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(helpFile, ec)) {
        Operator().MsgBox("The help file " + helpFile + " is not installed.", MsgBoxStyle::Information, title);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(helpFile)));
}

void MiscHelpKeyInstall(QObject* owner) { new HelpKeyFilter(owner); }

}  // namespace tarvelin
