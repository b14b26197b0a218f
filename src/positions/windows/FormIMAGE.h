#pragma once
// "Image": acquires a picture of the specimen around the stage position
// through the imaging interface, shows it, and digitizes stage points where
// the operator clicks on it: single points, the centre, or an evenly spaced
// traverse between two clicked positions. Positions on the picture are in
// widget pixels; the picture is stretched to its box.

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/windows/TarvDialog.h"
#include "positions/digitize_image.h"

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tarvelin {

class FormDIGITIZE;

// The picture box: paints the grey picture stretched to itself and the
// window's dots over it, and passes on the mouse.
class ImageBox : public QWidget {
    Q_OBJECT

public:
    explicit ImageBox(QWidget* parent = nullptr);
    QImage picture;
    std::vector<QPointF> dots;  // only those on the picture are drawn
    std::function<void(QPointF)> mouseDown, mouseMove;
    // The dot radius: 50 twips on the screen's logical DPI.
    double DotRadius() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class FormIMAGE : public TarvDialog {
    Q_OBJECT

public:
    explicit FormIMAGE(FormDIGITIZE* digitize);
    ~FormIMAGE() override;

    QPushButton *CommandClose, *CommandStartImage, *CommandStopImage, *CommandSaveAs, *CommandPrint,
        *CommandDigitizeRandom, *CommandCenterPoint, *CommandStartTraverse, *CommandStopTraverse,
        *CommandDigitizeTraverse;
    QRadioButton *OptionChan1, *OptionChan2, *OptionImageSize[4];
    QLineEdit *TextAverages, *TextMagnification, *TextKilovolts, *TextNumberofPoints;
    QLabel *LabelImageAcquisition, *LabelStageX, *LabelStageY;
    // Over the picture: why there is none while imaging is switched off.
    QLabel* LabelImagingOff;
    ImageBox* Image1;
    QTimer* TimerImage;

    // 0 none, 1 random points, 2 traverse start, 3 traverse stop, 4 digitize traverse.
    int ClickMode = 0;

    void DigitizeImageLoad();
    ImageFields Fields() const;
    bool DigitizeImageSave();
    void DigitizeImageSetEnables();
    // Loads a bitmap file into the picture box.
    void BMPLoadImage(const std::string& path);

    void CommandClose_Click();
    void CommandStartImage_Click();
    void CommandSaveAs_Click();
    void CommandPrint_Click();
    void TimerImage_Timer();
    void Image1_MouseDown(QPointF at);
    void Image1_MouseMove(QPointF at);

    void DigitizeImageRandom(QPointF at);
    void DigitizeImageTraverse(int mode, QPointF at);
    void DigitizeImageSaveAs(const std::string& path);
    // Prints the window as shown on `printer`.
    void DigitizeImagePrint(QPrinter& printer);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool StagePosition(QPointF at, float& x, float& y) const;
    bool OnPicture(QPointF at) const;
    void RedrawDots();
    void Status(const std::string& text);

    FormDIGITIZE* digitize_;
    // The picked ends; the top-left pixel is a position like any other.
    std::optional<QPointF> traverseStart_, traverseStop_;
    int startDot_ = 0, stopDot_ = 0;
    bool appendAsked_ = false;
    bool closing_ = false;
    // The settings as loaded: their number boxes remember the stored values
    // they were filled with.
    ImageFields loaded_;
};

}  // namespace tarvelin
