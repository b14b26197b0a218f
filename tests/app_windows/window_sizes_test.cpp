// Every window of the program on a small laptop screen: none asks for more
// than 1280 x 800 (less a title bar), and each opens no larger than that.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/windows/FormACQUIRE.h"
#include "analysis/sample_options.h"
#include "analysis/windows/FormANALYSIS.h"
#include "analysis/windows/FormANALYZE.h"
#include "analysis/windows/FormMAN.h"
#include "analysis/windows/FormMODEL.h"
#include "analysis/windows/FormOPTIONS.h"
#include "app/windows/FormMAIN.h"
#include "app/windows/FormSPLASH.h"
#include "base/graph_control.h"
#include "base/windows/FormABOUT.h"
#include "base/windows/FormMSGBOXALL.h"
#include "base/windows/FormMSGBOXTIM.h"
#include "base/windows/FormPOLYGON.h"
#include "base/windows/FormSTATUS.h"
#include "base/windows/FormSTATUSANAL.h"
#include "base/windows/graph_adapter.h"
#include "database/windows/FormFILEINFO.h"
#include "instrument/windows/FormFARADAYSTAGE.h"
#include "physics/graph_window.h"
#include "physics/windows/FormGETZAF.h"
#include "physics/windows/FormGETZAFALL.h"
#include "physics/windows/FormMAC.h"
#include "physics/windows/FormXRAY.h"
#include "physics/zaf_presets.h"
#include "reports/windows/FormGRAPH.h"
#include "setup/windows/FormSETUP.h"
#include "support/program_state.h"
#include "positions/windows/FormAUTOMATE.h"
#include "positions/windows/FormPOSITION.h"
#include "positions/windows/FormPOSEDIT.h"
#include "acquisition/windows/FormMOVE.h"
#include "acquisition/windows/FormMOVE2.h"
#include "acquisition/windows/FormGETELM.h"
#include "acquisition/windows/FormSETELM.h"
#include "analysis/windows/FormSETSTD.h"
#include "reports/windows/FormOUTPUT4.h"
#include "reports/windows/FormOUTPUT5.h"
#include "base/windows/FormMSGBOXPASSWORD.h"
#include "base/windows/FormSTATUSAUTO.h"
#include "database/windows/FormADDSTD.h"
#include "database/windows/FormGETDEAD.h"
#include "physics/windows/FormVIRTUAL.h"
#include "setup/windows/FormEMP.h"
#include "setup/windows/FormGETNAME.h"
#include "setup/windows/FormGETSPEC.h"
#include "acquisition/windows/FormGETOPT.h"
#include "acquisition/windows/FormSETOPT.h"
#include "acquisition/windows/FormGETTIM.h"
#include "acquisition/windows/FormSETTIM.h"
#include "setup/windows/FormGETCOND.h"
#include "setup/windows/FormCOND.h"
#include "acquisition/windows/FormSELECT.h"

namespace tarvelin {
namespace {

// The screen of a small laptop, less a window's title bar and frame.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800 - 40;

class WindowSizesTest : public test::ProgramStateTest {
protected:
    void SetUp() override {
        test::ProgramStateTest::SetUp();
        op().answers.push_back(MsgBoxAnswer::No);
        main = std::make_unique<FormMAIN>();
        main->ExecutableFile = Executable();
        main->Form_Activate();
        const std::string run = folder() + "UserData/SIZES.MDB";
        op().fileAnswers.push_back(run);
        op().fileInfoAnswers.push_back({});
        main->MenuItem("menuFileNew")->trigger();
        ASSERT_EQ(Files.RunFileName, run);
        op().boxes.clear();
    }
    void TearDown() override {
        main.reset();
        test::ProgramStateTest::TearDown();
    }
    std::unique_ptr<FormMAIN> main;
};

TEST_F(WindowSizesTest, EveryWindowFitsASmallScreen) {
    ZAFSelections zaf = ZAFCurrentSelections();
    OptionsRecords options;
    GraphWindowControls graphControls;
    TarvGraph graph;
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"FormMAIN", [&] { return main.get(); }},
        {"FormACQUIRE", [] { return new FormACQUIRE(); }},
        {"FormANALYZE", [] { return new FormANALYZE(); }},
        {"FormANALYSIS", [] { return new FormANALYSIS(); }},
        {"FormMAN", [] { return new FormMAN(); }},
        {"FormOPTIONS", [&] { return new FormOPTIONS(options, {"Si", "Fe"}); }},
        {"FormMODEL", [&] { return new FormMODEL(graph, graphControls); }},
        {"FormGETZAFALL", [] { return new FormGETZAFALL(); }},
        {"FormGETZAF", [&] { return new FormGETZAF(zaf); }},
        {"FormMAC", [&] { return new FormMAC(zaf); }},
        {"FormXRAY", [] { return new FormXRAY(); }},
        {"FormGRAPH", [] { return new FormGRAPH(); }},
        {"FormSETUP", [] { return new FormSETUP(); }},
        {"FormFARADAYSTAGE", [] { return new FormFARADAYSTAGE(); }},
        {"FormFILEINFO", [] { return new FormFILEINFO(); }},
        {"FormABOUT", [] { return new FormABOUT(); }},
        {"FormSPLASH", [] { return new FormSPLASH(); }},
        {"FormMSGBOXALL", [] { return new FormMSGBOXALL(); }},
        {"FormMSGBOXTIM", [] { return new FormMSGBOXTIM(); }},
        {"FormPOLYGON", [] { return new FormPOLYGON(); }},
        {"FormSTATUS", [] { return new FormSTATUS(); }},
        {"FormSTATUSANAL", [] { return new FormSTATUSANAL(); }},
        {"FormAUTOMATE", [] { return new FormAUTOMATE(); }},
        {"FormPOSITION", [] { return new FormPOSITION(); }},
        {"FormPOSEDIT", [] { return new FormPOSEDIT(); }},
        {"FormMOVE", [] { return new FormMOVE(); }},
        {"FormMOVE2", [] { return new FormMOVE2(); }},
        {"FormGETELM", [] { return new FormGETELM(); }},
        {"FormSETELM", [] { return new FormSETELM(); }},
        {"FormSETSTD", [] { return new FormSETSTD(); }},
        {"FormOUTPUT4", [] { return new FormOUTPUT4(); }},
        {"FormOUTPUT5", [] { return new FormOUTPUT5(); }},
        {"FormMSGBOXPASSWORD", [] { return new FormMSGBOXPASSWORD(); }},
        {"FormSTATUSAUTO", [] { return new FormSTATUSAUTO(); }},
        {"FormADDSTD", [] { return new FormADDSTD(); }},
        {"FormGETDEAD", [] { return new FormGETDEAD(); }},
        {"FormEMP", [] { return new FormEMP(); }},
        {"FormVIRTUAL", [] { return new FormVIRTUAL(); }},
        {"FormGETSPEC", [] { return new FormGETSPEC(); }},
        {"FormSETSPEC", [] { return new FormSETSPEC(); }},
        {"FormGETNAME", [] { return new FormGETNAME(); }},
        {"FormGETOPT", [] { return new FormGETOPT(); }},
        {"FormSETOPT", [] { return new FormSETOPT(); }},
        {"FormGETTIM", [] { return new FormGETTIM(); }},
        {"FormSETTIM", [] { return new FormSETTIM(); }},
        {"FormGETCOND", [] { return new FormGETCOND(); }},
        {"FormCOND", [] { return new FormCOND(); }},
        {"FormSELECT", [] { return new FormSELECT(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = c.make();
        ASSERT_NE(w, nullptr);
        w->show();
        QApplication::processEvents();
        QSize least = w->minimumSize();
        if (w->layout()) least = least.expandedTo(w->layout()->totalMinimumSize());
        EXPECT_LE(least.width(), kScreenWidth) << least.width() << " x " << least.height();
        EXPECT_LE(least.height(), kScreenHeight) << least.width() << " x " << least.height();
        EXPECT_LE(w->width(), kScreenWidth) << w->width() << " x " << w->height();
        EXPECT_LE(w->height(), kScreenHeight) << w->width() << " x " << w->height();
        // What it asks for it gets: nothing is cut at the size it opens with.
        EXPECT_GE(w->width(), least.width());
        EXPECT_GE(w->height(), least.height());
        if (w != main.get()) delete w;
    }
}

// The main window cannot be made so small that its buttons go.
TEST_F(WindowSizesTest, TheMainWindowKeepsItsButtonsInSight) {
    main->show();
    main->resize(50, 30);
    QApplication::processEvents();
    for (QPushButton* b : main->Command1) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_GE(b->width(), b->sizeHint().width());
        EXPECT_GE(b->height(), b->minimumSizeHint().height());
        // The buttons share the window's outer width.
        EXPECT_LE(b->x() + b->width(), main->frameGeometry().width());
    }
    EXPECT_GT(main->TextLog->height(), 0);
    EXPECT_LE(main->minimumWidth(), kScreenWidth);
}

}  // namespace
}  // namespace tarvelin
