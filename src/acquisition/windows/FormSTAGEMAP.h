#pragma once
// The "Stage Map (click to move)" window: a picture of the sample holder
// with the present stage position as a red circle; a click on the picture
// moves the stage there, and the stage coordinates under the pointer are
// shown. Opened without waiting by the "Stage" buttons of the move, position
// and digitize windows, and modally by the fiducial confirmation (which sets
// MoveModalFlag first).

#include <memory>

#include <QDialog>
#include <QImage>
#include <QPointF>

#include "acquisition/moves.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSvgRenderer;
class QTimer;

namespace tarvelin {

// The picture: the holder drawn over the whole area, the circle over it.
class StageMapPicture : public QWidget {
    Q_OBJECT

public:
    explicit StageMapPicture(QWidget* parent = nullptr);
    ~StageMapPicture() override;

    // Takes the picture of `file` (false when it cannot be read).
    bool Load(const QString& file, bool svg);
    void Clear();
    bool HasPicture() const;
    // Where the circle is drawn (none while unset).
    void SetCircle(QPointF at);
    bool HasCircle() const { return hasCircle_; }
    QPointF Circle() const { return circle_; }

signals:
    void Pressed(QPointF at);
    void Moved(QPointF at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<QSvgRenderer> svg_;
    QImage image_;
    QPointF circle_;
    bool hasCircle_ = false;
};

class FormSTAGEMAP : public QDialog, public MotionWindowsInterface {
    Q_OBJECT

public:
    explicit FormSTAGEMAP(QWidget* parent = nullptr);
    ~FormSTAGEMAP() override;

    StageMapPicture* Picture;
    QGroupBox* FrameStageBitMap;
    QComboBox* ComboStageMap;
    QLabel* LabelX;
    QLabel* LabelY;
    QPushButton* CommandBeamOnOff;
    QTimer* TimerStageMap;

    // Shows the beam button as MotionForms says.
    void Refresh() override;
    void Form_Activate();
    void TimerStageMap_Timer();
    void Picture_MouseDown(QPointF at);
    void Picture_MouseMove(QPointF at);
    void ComboStageMap_Click(int index);
    void CommandBeamOnOff_Click();

    void MoveLoadStageMap();
    void MoveLoadStageMapList();
    // Draws the circle at a window point of the picture.
    void MoveStageMapCurrent(QPointF at);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The panel follows the picture's edge as the window is resized.
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    // The circle at the last known stage X and Y position.
    void DrawStagePosition();
    // Grows the floating panel to what its controls now show; until the
    // operator drags it, it stays in its strip beside the picture.
    void FitPanel();
    // Puts the panel in its strip beside the picture.
    void PlacePanel();
    // Gives the picture `width` x `height` and the window the strip beside it.
    void SizeForPicture(int width, int height);
    QPoint grab_;
    bool dragging_ = false;
    bool dragged_ = false;
};

// Shows the window, loading it first; modally when a modal dialog opens it.
void ShowFormSTAGEMAP();
// The loaded modeless window, or nullptr.
FormSTAGEMAP* LoadedFormSTAGEMAP();

}  // namespace tarvelin
