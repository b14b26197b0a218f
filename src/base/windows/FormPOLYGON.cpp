/*
 * Builds a fixed-size graph with a row of position readouts and buttons under it, and wires them
 * together. The graph's mouse signals carry each position twice, in device pixels and in data
 * units: the labels show the data position, and the zoom procedures get both. No plot data or zoom
 * state is kept here; Print, Zoom Full and the box zoom work on the same Graph1.
 */
#include "base/windows/FormPOLYGON.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/number_format.h"
#include "base/windows/graph_adapter.h"
#include "base/zoom.h"

namespace tarvelin {

FormPOLYGON::FormPOLYGON(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormPOLYGON");
    setWindowTitle("Polygon Plot");
    // CustomizeWindowHint drops the default title bar buttons, so the title stands without a close
    // box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Graph1 = new TarvGraph(this);
    Graph1->setObjectName("Graph1");
    Graph1->setFixedSize(520, 520);
    // Type 9 is drawn as a scatter: symbols without joining lines, missing points left out, on a
    // linear y axis.
    Graph1->SetGraphType(9);
    CommandPrint = new QPushButton("Print", this);
    CommandPrint->setObjectName("CommandPrint");
    Command2 = new QPushButton("Zoom Full", this);
    Command2->setObjectName("Command2");
    Command1 = new QPushButton("Close", this);
    Command1->setObjectName("Command1");
    LabelXPos = new QLabel(this);
    LabelXPos->setObjectName("LabelXPos");
    LabelYPos = new QLabel(this);
    LabelYPos->setObjectName("LabelYPos");
    for (QLabel* l : {LabelXPos, LabelYPos}) {
        l->setMinimumWidth(90);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel("X:", this));
    buttons->addWidget(LabelXPos);
    buttons->addWidget(new QLabel("Y:", this));
    buttons->addWidget(LabelYPos);
    buttons->addStretch();
    buttons->addWidget(CommandPrint);
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Graph1);
    main->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(CommandPrint, &QPushButton::clicked, this, [this] { CommandPrint_Click(); });
    // The status is 1 for a press and 2 for a release; dx and dy are pixels, with dy counted
    // upwards from the graph's lower edge.
    connect(Graph1, &TarvGraph::SDKPress, this, [this](int status, double dx, double dy, double x, double y) {
        EntryPoint("Graph1_SDKPress", [&] { ZoomSDKPress(status, dx, dy, x, y, true, *Graph1); });
    });
    connect(Graph1, &TarvGraph::SDKTrack, this, [this](double dx, double dy, double x, double y) {
        LabelXPos->setText(QString::fromStdString(MiscAutoFormat(static_cast<float>(x))));
        LabelYPos->setText(QString::fromStdString(MiscAutoFormat(static_cast<float>(y))));
        EntryPoint("Graph1_SDKTrack", [&] { ZoomSDKTrack(dx, dy, x, y, *Graph1); });
    });
}

void FormPOLYGON::Command2_Click() {
    Graph1->SetAxesAutomatic();
    Graph1->SetCursorStyle(0);
    // SetAxesAutomatic works out the full ranges but does not repaint; Draw does, and it also
    // takes off a zoom box still shown.
    Graph1->Draw();
}

void FormPOLYGON::CommandPrint_Click() {
    EntryPoint("CommandPrint_Click", [this] { ZoomPrintGraph(*Graph1); });
}

}  // namespace tarvelin
