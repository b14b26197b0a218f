// Entry point of the window test programs: one QApplication for all tests,
// on the offscreen platform unless the caller chose another.
//
// The offscreen screen is the small laptop screen the windows must fit,
// 1280 x 800, instead of the platform's own 800 x 600, so that a window that
// sizes itself to its screen is tested at the size an operator meets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include "base/typed_number.h"
#include "support/kept_checks.h"

namespace {

// A test that ends the program (a close by the system ends the loop with
// QCoreApplication::exit) leaves the application quitting: every modal box
// a later test opens would then return at once, as cancelled. Each test
// starts with an application that runs its loops, as the program has until
// it ends: a loop that returns at once shows the quit, and going through the
// application's own loop once clears it.
class ApplicationLoopsAgain final : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
        if (probe.exec() != -1) return;
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform reads its configuration file while the application starts.
    QTemporaryDir configFolder;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && configFolder.isValid()) {
        const QString config = configFolder.filePath("screen.json");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1280, "height": 800,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        }
    }
    // The tests' own locale, whatever the machine's: the C locale, or the
    // decimal-comma locale a test sets up as an operator's.
    qputenv("LC_ALL", "C");
    QApplication app(argc, argv);
    // The program's own start-up of the number locale, as main runs it.
    tarvelin::SetUpNumberLocale();
    ::testing::InitGoogleTest(&argc, argv);
    tarvelin::test::CheckKeptResultsInEveryTest();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ApplicationLoopsAgain);
    return RUN_ALL_TESTS();
}
