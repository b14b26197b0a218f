#pragma once
// The "Graph Data" window: the data gathered by the plot window on a graph;
// for a wavescan it marks x-ray lines, shows the background model and lets
// the operator move the high and low off-peak positions by clicking the
// graph. It zooms by dragging a box and prints.

#include <string>
#include <vector>

#include "base/sample_record.h"
#include "base/windows/TarvDialog.h"
#include "physics/graph_window.h"
#include "reports/plot_graph_data.h"
#include "reports/plot_update.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace tarvelin {

class TarvGraph;
class Graph3DView;

class FormGRAPH : public TarvDialog {
    Q_OBJECT

public:
    explicit FormGRAPH(QWidget* parent = nullptr);

    TarvGraph* Graph1;
    QPushButton *Command1, *Command2, *CommandPrint, *CommandHotHitTrack, *CommandZoomFull, *CommandXray;
    QPushButton *CommandLow, *CommandHigh, *CommandModelBackground;
    QLabel *LabelTrack, *LabelOffPeaks;
    QRadioButton* OptionKLM[5];
    QComboBox* ComboElement;
    QSpinBox* Spin1;
    // The hidden controls, the option and element, and the graph, as the
    // marker code reads them.
    GraphWindowControls Controls;
    int GraphMouseMode = 0;  // 0 zoom or hot hit, 5 pick the high, 6 the low off-peak
    bool Cancelled = false;

    void CommandZoomFull_Click();
    void CommandHotHitTrack_Click();
    void CommandXray_Click();
    void OptionKLM_Click(int index);
    void Graph1_SDKPress(int status, double dx, double dy, double x, double y);
    void Graph1_SDKTrack(double dx, double dy, double x, double y);
    void Graph1_HotHit(int set, int point);
    void Graph1_SDKPaint();
    // Enables the wavescan controls (markers, off-peaks, model).
    void EnableWavescan(bool on);
    // A 3-D graph: shown in the three-dimensional view where the display
    // has OpenGL, else (saying so) as the x-y projection on Graph1.
    void Show3D(const PlotGraphData& data);
    // The 3-D view when it is shown; nullptr otherwise.
    Graph3DView* View3D = nullptr;
    // Prints the graph shown (the 3-D view or Graph1); false when cancelled.
    bool PrintGraph();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ComboElement_Change();
    int spinValue_ = 0;
    QVBoxLayout* graphColumn_ = nullptr;
};


// Loads the values into the graph window, shows it modally and applies moved
// off-peak positions of the wavescan channel after OK. Returns whether the
// window was left with Cancel; `changed` tells whether an off-peak moved.
bool PlotDoGraph(bool& changed, int code, bool labels, bool wavescan, int channel, int xAxisKind, bool errorBars,
                 const PlotGraphData& data, const SampleRecord& sample, PlotOffPeaks& offPeaks,
                 QWidget* parent = nullptr);

// Loads the values into a graph window without showing it (PlotDoGraph's
// steps before the window is shown).
void PlotLoadGraph(FormGRAPH& form, int code, bool labels, bool wavescan, int channel, int xAxisKind, bool errorBars,
                   const PlotGraphData& data, const SampleRecord& sample, const PlotOffPeaks& offPeaks);

}  // namespace tarvelin
