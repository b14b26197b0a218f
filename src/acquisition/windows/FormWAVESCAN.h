#pragma once
// "Wavescan Acquisition": one graph of intensity against spectrometer
// position per tunable spectrometer while a wavescan, pre-scan or quickscan
// runs. A click enlarges a graph (and lists its X-ray lines with "Load
// Xray") or restores the layout; the mouse reads position, wavelength and
// counts; "Print" prints the enlarged graph; "Export Data" writes every graph
// to a text file. The window also carries the timer that steps the stage in
// X during scans and peak centering. The scans open it themselves.

#include <array>

#include <QWidget>

class QCheckBox;
class QCloseEvent;
class QLabel;
class QPushButton;
class QTimer;

namespace tarvelin {

class TarvGraph;

class FormWAVESCAN : public QWidget {
    Q_OBJECT

public:
    explicit FormWAVESCAN(QWidget* parent = nullptr);
    ~FormWAVESCAN() override;

    std::array<TarvGraph*, 6> GraphWavescan{};
    std::array<QLabel*, 6> LabelOffset{};
    QLabel *LabelXPos, *LabelAngstroms, *LabelYPos;
    QCheckBox* CheckLoadXray;
    QPushButton *Command1, *Command3, *CommandPrint;
    QTimer* TimerStageIncrement;

    // The graph of spectrometer `s` from the scan's points.
    void Redraw(int s);
    // Enlarges (flag true) or restores the graph of spectrometer `s`.
    void WavescanToggleGraph(bool enlarge, int s);
    void WavescanPrint();
    void WavescanSaveDataClick();
    // Shows the readouts of a position and intensity on graph `index`.
    void Track(int index, double x, double y);
    // The graph index enlarged now, -1 none.
    int Enlarged() const { return enlarged_ ? zoomed_ : -1; }
    // How many graph rows the window shows when none is enlarged.
    int Rows() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int zoomed_ = 0;
    bool enlarged_ = false;
};

// The loaded window, or nullptr; shows it (loading it when needed).
FormWAVESCAN* LoadedFormWAVESCAN();
FormWAVESCAN* ShowFormWAVESCAN();

}  // namespace tarvelin
