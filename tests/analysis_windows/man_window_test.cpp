// The MAN assignment window offscreen on a run built by the test: what it
// shows when opened, a channel's fit on a click, and what OK and Cancel
// leave in the run.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "analysis/man_run_fixture.h"
#include "analysis/windows/FormMAN.h"
#include "base/windows/graph_adapter.h"
#include "support/graph_print.h"

namespace tarvelin {
namespace {

class FormMANTest : public test::MANWindowTest {
protected:
    int Selected(const FormMAN& form) {
        int n = 0;
        for (int k = 0; k < form.ListCurrentStandards->count(); ++k) n += form.ListCurrentStandards->item(k)->isSelected();
        return n;
    }
};

TEST_F(FormMANTest, OpensOnTheRunsChannelsAndPlotsTheClickedOne) {
    FormMAN form;
    form.Load();
    EXPECT_EQ(form.windowTitle(), "MAN Assignment and Fit");
    ASSERT_EQ(form.GridElementList->rowCount(), 2);
    EXPECT_EQ(form.GridElementList->horizontalHeaderItem(5)->text(), "Order");
    EXPECT_EQ(form.GridElementList->item(1, 1)->text(), "Fe");
    EXPECT_EQ(form.ListCurrentStandards->count(), 6);
    EXPECT_EQ(form.ListCurrentStandards->item(0)->text(), " 102 Sample 102");
    EXPECT_EQ(form.ListCurrentStandards->item(0)->data(Qt::UserRole).toInt(), 102);
    EXPECT_EQ(Selected(form), 4);  // Si ka's defaults
    EXPECT_FALSE(form.TextTakeOff->isEnabled());
    EXPECT_EQ(form.TextKev->text(), "15");
    EXPECT_TRUE(form.CheckPlotLastSetOnly->isChecked());
    EXPECT_TRUE(form.CheckContinuumAbsorption->isChecked());
    EXPECT_TRUE(form.LabelFitCoefficients->text().startsWith("Intercept = "));
    EXPECT_EQ(form.Graph1->Sets(), 1);
    EXPECT_EQ(form.Graph1->xAxis->label(), "Z-bar");

    // Fe ka: five standards, of which two were measured on the peak only.
    form.GridElementList_Click(2);
    EXPECT_EQ(Selected(form), 5);
    EXPECT_EQ(form.Graph1->yAxis->label(), "Fe ka  1 TAP cps");
    EXPECT_EQ(form.Graph1->Points(), 4);  // 101 has no MAN data
    EXPECT_EQ(form.Graph1->FitOrder(), 2);

    // Every set of Si ka: the second periclase set stands alone, the rest are missing.
    form.GridElementList_Click(1);
    form.CheckPlotLastSetOnly->setChecked(false);
    form.ListCurrentStandards->clearSelection();
    form.ListCurrentStandards->item(0)->setSelected(true);
    form.ListCurrentStandards->item(1)->setSelected(true);
    form.Command3->click();
    ASSERT_EQ(form.Graph1->Sets(), 2);
    EXPECT_EQ(form.Graph1->LegendText(2), "Set  2");
    EXPECT_FALSE(form.Graph1->Missing(2, 1));
    EXPECT_TRUE(form.Graph1->Missing(2, 2));
    EXPECT_EQ(form.Graph1->FitOrder(), 0);
    EXPECT_EQ(form.GridElementList->item(0, 5)->text(), "1st");
    form.resize(form.sizeHint());
    form.show();
    form.grab().save(QString::fromStdString(folder() + "FormMAN.png"));

    // Printed as it shows: the fit's sets, legend and titles scaled to the page.
    const std::string pdf = folder() + "man.PDF";
    op().fileAnswers.push_back(pdf);
    form.CommandPrint->click();
    test::ExpectPrintedAsShown(*form.Graph1, pdf, folder() + "shown.pdf", test::TickLabelsOf(*form.Graph1),
                               "the MAN fit graph");
}

// A click on a grid row, as the grid reports it, shows that row's channel:
// in an order that a row shown before cannot pass for the next.
TEST_F(FormMANTest, ClickingEachRowShowsThatRowsChannel) {
    FormMAN form;
    form.Load();
    struct Case {
        int row;  // of the grid, from 0
        const char* axis;
        int standards;
        const char* fit;  // the start of the fit's coefficients
    } cases[] = {
        {1, "Fe ka  1 TAP cps", 5, "Intercept = -43567010.  Slope = 8276753."},
        {0, "Si ka  1 TAP cps", 4, "Intercept =  -4047.9  Slope =  560.294"},
        {1, "Fe ka  1 TAP cps", 5, "Intercept = -43567010.  Slope = 8276753."},
    };
    for (const Case& c : cases) {
        emit form.GridElementList->cellClicked(c.row, 0);
        EXPECT_EQ(form.Graph1->yAxis->label(), c.axis) << c.row;
        EXPECT_EQ(Selected(form), c.standards) << c.row;
        EXPECT_TRUE(form.LabelFitCoefficients->text().startsWith(c.fit)) << form.LabelFitCoefficients->text().toStdString();
        EXPECT_EQ(form.Graph1->Points(), 4) << c.row;
    }
}

TEST_F(FormMANTest, CancelLeavesTheRunAsItWasAndOkWritesEveryChannel) {
    {
        FormMAN form;
        form.Load();
        form.ListCurrentStandards->clearSelection();
        form.ListCurrentStandards->item(1)->setSelected(true);
        form.Command3->click();
        form.Command2->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_TRUE(Flags.CancelFlag);
        EXPECT_EQ(Rows("MAN"), 0);
    }
    FormMAN form;
    form.Load();
    form.ListCurrentStandards->clearSelection();
    form.ListCurrentStandards->item(1)->setSelected(true);
    form.Command3->click();
    form.Command1->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Rows("MAN", "MANSymbol = ?", {"Si"}), 1);
    EXPECT_EQ(Rows("MAN", "MANSymbol = ?", {"Fe"}), 5);

    // A refused voltage leaves the window open on its channels.
    FormMAN again;
    again.Load();
    again.TextKev->setText("0");
    again.Command4->click();
    EXPECT_EQ(op().boxes.back().title, "MANReload");
    EXPECT_EQ(again.GridElementList->rowCount(), 2);
    EXPECT_EQ(again.TextKev->text(), "0");
}

}  // namespace
}  // namespace tarvelin
