/*
 * Shows a picture of the stage area with a red circle at the stage position, passes clicks on as
 * move requests and prints the stage coordinates under the pointer. MoveStageMapConvert relates
 * pixels to stage units from the picture's current size, so a map is sized before its circle is
 * placed. The circle comes from the shared Instrument.MotorPositions: activating the window asks
 * for new positions, while the timer just redraws the stored ones. The chosen map is kept in
 * RunOptions.StageBitMapIndex, which counts from 1 where the combo box counts from 0.
 */
#include "acquisition/windows/FormSTAGEMAP.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include "acquisition/acquire_window.h"
#include "acquisition/stage_map.h"
#include "base/activity_start.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/window_registry.h"
#include "base/windows/qt_text.h"
#include "base/windows/window_helpers.h"
#include "instrument/realtime.h"

namespace tarvelin {

namespace {

constexpr std::string_view kFormStagemapTitle = "FormSTAGEMAP";
// The picture's width when the window opens; its height follows the stage area.
constexpr int kPictureWidth = 500;
// The gap around the panel in its strip beside the picture.
constexpr int kStageMapPanelGap = 8;

// The QPointer turns null by itself when the window is deleted on closing, so a later call does
// not meet a dangling pointer.
QPointer<FormSTAGEMAP>& FormStagemapWindow() {
    static QPointer<FormSTAGEMAP> window;
    return window;
}

}  // namespace

// ------------------------------------------------------------------ picture

StageMapPicture::StageMapPicture(QWidget* parent) : QWidget(parent) {
    setObjectName("Picture");
    // Without tracking, Qt sends moves only while a button is held, and the coordinates would not
    // follow a free pointer.
    setMouseTracking(true);
    // Tells Qt not to erase the background; in return paintEvent has to cover the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Defined here, where QSvgRenderer is a complete type and svg_ can delete it.
StageMapPicture::~StageMapPicture() = default;

// Clears first, so at most one of svg_ and image_ is set and a file that fails to load leaves the
// area blank instead of showing the former map.
bool StageMapPicture::Load(const QString& file, bool svg) {
    Clear();
    if (svg) {
        auto renderer = std::make_unique<QSvgRenderer>(file);
        if (!renderer->isValid()) return false;
        // The picture's edges are the stage extents: it fills the area.
        renderer->setAspectRatioMode(Qt::IgnoreAspectRatio);
        svg_ = std::move(renderer);
    } else {
        QImage image(file);
        if (image.isNull()) return false;
        image_ = std::move(image);
    }
    update();
    return true;
}

// Drops the picture but keeps the circle, which is still drawn on the bare background.
void StageMapPicture::Clear() {
    svg_.reset();
    image_ = QImage();
    update();
}

bool StageMapPicture::HasPicture() const { return svg_ || !image_.isNull(); }

// The point is in pixels of this widget and does not scale when the widget is resized; it has to
// be set again for the new size.
void StageMapPicture::SetCircle(QPointF at) {
    circle_ = at;
    hasCircle_ = true;
    update();
}

void StageMapPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (svg_)
        svg_->render(&p, QRectF(rect()));
    else if (!image_.isNull())
        p.drawImage(QRectF(rect()), image_);
    if (hasCircle_ && width() > 0) {
        // The radius follows the picture's width: 500 pixels give a radius of 5. The empty brush
        // below leaves the map visible inside the circle.
        const double r = width() / 100.0;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 0, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle_, r, r);
    }
}

// Reports a press of any mouse button, in the picture's own coordinates.
void StageMapPicture::mousePressEvent(QMouseEvent* e) { emit Pressed(e->position()); }

void StageMapPicture::mouseMoveEvent(QMouseEvent* e) { emit Moved(e->position()); }

// ------------------------------------------------------------------- window

FormSTAGEMAP::FormSTAGEMAP(QWidget* parent) : QDialog(parent) {
    setObjectName("FormSTAGEMAP");
    setWindowTitle("Stage Map (click to move)");
    auto* layout = new QVBoxLayout(this);
    // Puts the picture at the window's top left corner; the right margin later becomes the panel's
    // strip.
    layout->setContentsMargins(0, 0, 0, 0);
    Picture = new StageMapPicture(this);
    layout->addWidget(Picture);

    // The panel floats: the operator may drag it anywhere over the picture.
    // It opens in a strip of its own to the right of the picture, so that it
    // hides no part of the holder (nor a label on it) until it is dragged.
    FrameStageBitMap = new QGroupBox("Stage Bit Map", this);
    FrameStageBitMap->setObjectName("FrameStageBitMap");
    // The panel overlaps the picture once it is dragged, and without a filled background the map
    // would show through.
    FrameStageBitMap->setAutoFillBackground(true);
    auto* panel = new QVBoxLayout(FrameStageBitMap);
    ComboStageMap = new QComboBox(FrameStageBitMap);
    ComboStageMap->setObjectName("ComboStageMap");
    LabelX = new QLabel(FrameStageBitMap);
    LabelX->setObjectName("LabelX");
    LabelY = new QLabel(FrameStageBitMap);
    LabelY->setObjectName("LabelY");
    CommandBeamOnOff = new QPushButton("Insert Faraday", FrameStageBitMap);
    CommandBeamOnOff->setObjectName("CommandBeamOnOff");
    panel->addWidget(ComboStageMap);
    panel->addWidget(LabelX);
    panel->addWidget(LabelY);
    panel->addWidget(CommandBeamOnOff);
    // The list shows a whole file name without opening.
    ComboStageMap->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FrameStageBitMap->adjustSize();
    FrameStageBitMap->raise();
    // The group box has no dragging of its own; eventFilter supplies it.
    FrameStageBitMap->installEventFilter(this);

    TimerStageMap = new QTimer(this);
    TimerStageMap->setObjectName("TimerStageMap");
    TimerStageMap->setInterval(1000);

    connect(Picture, &StageMapPicture::Pressed, this, &FormSTAGEMAP::Picture_MouseDown);
    connect(Picture, &StageMapPicture::Moved, this, &FormSTAGEMAP::Picture_MouseMove);
    // The activated signal comes from the operator's choice and not from setCurrentIndex, so
    // filling the list does not load a map through this connection.
    connect(ComboStageMap, &QComboBox::activated, this, &FormSTAGEMAP::ComboStageMap_Click);
    connect(CommandBeamOnOff, &QPushButton::clicked, this, &FormSTAGEMAP::CommandBeamOnOff_Click);
    connect(TimerStageMap, &QTimer::timeout, this, &FormSTAGEMAP::TimerStageMap_Timer);

    // Starts as a square, since the stage's proportions are applied when a map is loaded. The size
    // is set before FitPanel, which keeps the picture's width while it adds the strip.
    SizeForPicture(kPictureWidth, kPictureWidth);
    FitPanel();
    AddMotionWindows(this);
    Form_Load();
}

// Takes the window out of the list the constructor put it in, which would otherwise hold a pointer
// to a destroyed window.
FormSTAGEMAP::~FormSTAGEMAP() {
    TimerStageMap->stop();
    RemoveMotionWindows(this);
}

// With an index of 0 or less there is no map to show: the combo box is hidden, and neither the
// list nor the timer is started. The panel's coordinates and button remain.
void FormSTAGEMAP::Form_Load() {
    if (RunOptions.StageBitMapIndex <= 0) {
        ComboStageMap->hide();
        return;
    }
    MiscCenterForm(this);
    MiscLoadIcon(this);
    MoveLoadStageMapList();
    TimerStageMap->start();
}

// The base class handles the event first; the activation work then runs each time the window
// becomes active.
bool FormSTAGEMAP::event(QEvent* e) {
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return handled;
}

// MoveSetEnables goes before Refresh, which copies the button's caption and state from
// MotionForms.
void FormSTAGEMAP::Form_Activate() {
    EntryPoint(kFormStagemapTitle, [this] {
        MoveSetEnables();
        Refresh();
        // While a tick activity runs, no positions are requested from here; the circle is left to
        // the timer.
        if (AnyTickActivity()) return;
        RealTimeGetAllPositions();
        DrawStagePosition();
    });
}

void FormSTAGEMAP::Refresh() {
    CommandBeamOnOff->setText(Q(MotionForms.StageMapCommandBeamOnOffCaption));
    CommandBeamOnOff->setEnabled(MotionForms.StageMapCommandBeamOnOff);
    FitPanel();
}

void FormSTAGEMAP::FitPanel() {
    // The panel floats outside any layout: nothing else resizes it when a
    // caption, a file name or a coordinate grows. It never shrinks, so that
    // it does not jump while the pointer moves.
    const QSize wanted = FrameStageBitMap->sizeHint().expandedTo(FrameStageBitMap->size());
    if (wanted != FrameStageBitMap->size()) FrameStageBitMap->resize(wanted);
    // Once the operator has dragged the panel, it may still grow but keeps its place, and the
    // strip is no longer adjusted.
    if (dragged_) return;
    // A panel 180 wide needs a strip of 180 + 2 * 8 = 196, so a picture of 500 makes the window
    // 696 wide.
    const int strip = FrameStageBitMap->width() + 2 * kStageMapPanelGap;
    QMargins margins = layout()->contentsMargins();
    if (margins.right() != strip) {
        // Read before the margin changes, so that the window grows by the strip and the picture
        // does not give up width for it.
        const int pictureWidth = Picture->width();
        margins.setRight(strip);
        layout()->setContentsMargins(margins);
        SizeForPicture(pictureWidth, Picture->height());
    }
    PlacePanel();
}

// Keeps the panel beside the picture's right edge while the window is resized, until it has been
// dragged.
void FormSTAGEMAP::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!dragged_) PlacePanel();
}

void FormSTAGEMAP::PlacePanel() {
    FrameStageBitMap->move(Picture->x() + Picture->width() + kStageMapPanelGap, kStageMapPanelGap);
}

void FormSTAGEMAP::SizeForPicture(int width, int height) {
    Picture->resize(width, height);
    const int strip = layout()->contentsMargins().right();
    // The strip holds the whole panel even beside a picture of a flat stage area.
    resize(width + strip, std::max(height, FrameStageBitMap->height() + 2 * kStageMapPanelGap));
    // Applies the layout now instead of at a later event, because callers go on to use the
    // picture's size and position.
    layout()->activate();
}

void FormSTAGEMAP::MoveLoadStageMapList() {
    {
        // Keeps the index changes made by clear and addItem from being signalled while the list is
        // incomplete.
        const QSignalBlocker quiet(ComboStageMap);
        ComboStageMap->clear();
        for (int i = 1; i <= Settings.StageBitMapCount; ++i) ComboStageMap->addItem(Q(Settings.StageBitMapFiles[i]));
    }
    // A stored index of 3 selects item 2. Selecting by code does not fire activated, hence the
    // direct call to MoveLoadStageMap below.
    ComboStageMap->setCurrentIndex(RunOptions.StageBitMapIndex - 1);
    FitPanel();
    MoveLoadStageMap();
}

// Blanks the old map before anything can fail, so an empty path, an unsupported format or an
// unreadable file leaves no map from an earlier choice on show.
void FormSTAGEMAP::MoveLoadStageMap() {
    EntryPoint("MoveLoadStageMap", [this] {
        Picture->Clear();
        const std::string path = StageMapPicturePath();
        if (path.empty()) return;
        const StageMapPictureFormat format = StageMapFormatOf(path);
        if (format == StageMapPictureFormat::Unsupported) {
            Operator().MsgBox("Stage map picture " + path +
                                  " is not a picture the stage map can show: use an SVG (.SVG) or PNG (.PNG) file",
                              MsgBoxStyle::Exclamation, "MoveLoadStageMap");
            return;
        }
        // The area takes the stage's proportions at the picture's width.
        const int width = Picture->width() > 0 ? Picture->width() : kPictureWidth;
        // Adding 0.5 before the cast rounds to the nearest pixel: 333.6 becomes 334. A height of 0
        // leaves the present size as it is.
        const int height = static_cast<int>(StageMapHeightFor(width) + 0.5);
        if (height > 0) SizeForPicture(width, height);
        if (!Picture->Load(Q(path), format == StageMapPictureFormat::Svg)) {
            Operator().MsgBox("Stage map picture " + path + " could not be read as " +
                                  (format == StageMapPictureFormat::Svg ? "an SVG" : "a PNG") + " picture",
                              MsgBoxStyle::Exclamation, "MoveLoadStageMap");
            return;
        }
        // The new size changes where the stage position falls, so the circle is placed again at
        // once.
        DrawStagePosition();
    });
}

void FormSTAGEMAP::MoveStageMapCurrent(QPointF at) {
    if (Picture->width() == 0) return;
    Picture->SetCircle(at);
}

// Needs an X and a Y motor. The conversion takes all four coordinates by reference and here fills
// px and py from x and y; if it returns false, the circle stays where it was.
void FormSTAGEMAP::DrawStagePosition() {
    if (Settings.NumberOfStageMotors < 2) return;
    float x = Instrument.MotorPositions[Settings.XMotor];
    float y = Instrument.MotorPositions[Settings.YMotor];
    double px = 0, py = 0;
    if (MoveStageMapConvert(StageMapConvertMode::StageToWindow, Picture->width(), Picture->height(), px, py, x, y))
        MoveStageMapCurrent(QPointF(px, py));
}

void FormSTAGEMAP::TimerStageMap_Timer() { DrawStagePosition(); }

// The picture's size goes along with the point, since a pixel means a stage position only in
// relation to it.
void FormSTAGEMAP::Picture_MouseDown(QPointF at) {
    EntryPoint(kFormStagemapTitle, [&] { StageMapClick(Picture->width(), Picture->height(), at.x(), at.y()); });
}

// When the point cannot be converted, the labels keep the last coordinates. Longer texts may need
// a wider panel, hence the FitPanel.
void FormSTAGEMAP::Picture_MouseMove(QPointF at) {
    double x = at.x(), y = at.y();
    float stageX = 0, stageY = 0;
    if (!MoveStageMapConvert(StageMapConvertMode::WindowToStage, Picture->width(), Picture->height(), x, y, stageX,
                             stageY))
        return;
    LabelX->setText(Q(StageMapCoordinateText(stageX)));
    LabelY->setText(Q(StageMapCoordinateText(stageY)));
    FitPanel();
}

void FormSTAGEMAP::ComboStageMap_Click(int index) {
    // Item 0 is stored as 1, because 0 stands for no map in Form_Load.
    RunOptions.StageBitMapIndex = static_cast<std::int16_t>(index + 1);
    MoveLoadStageMap();
}

void FormSTAGEMAP::CommandBeamOnOff_Click() {
    EntryPoint(kFormStagemapTitle, [this] {
        StageMapBeamOnOff();
        DrawStagePosition();
    });
}

// Moves the panel with the mouse. Press and release on it are consumed here, and so are moves
// while a drag is on; other events go to the base class.
bool FormSTAGEMAP::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FrameStageBitMap) {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                grab_ = static_cast<QMouseEvent*>(e)->position().toPoint();
                dragging_ = true;
                return true;
            case QEvent::MouseMove:
                if (dragging_) {
                    // Subtracting the grab point keeps the same spot under the pointer. With the
                    // panel at (508, 8) and grabbed at (10, 5), a pointer at (30, 5) inside it
                    // maps to (538, 13), and the panel moves to (528, 8).
                    const QPoint at = FrameStageBitMap->mapToParent(static_cast<QMouseEvent*>(e)->position().toPoint());
                    FrameStageBitMap->move(at - grab_);
                    // Set on a move and not on the press, so a plain click leaves the panel
                    // attached to the picture.
                    dragged_ = true;
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                dragging_ = false;
                return true;
            default: break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Null when no modeless map is open; a map opened modally is not recorded and is not returned
// either.
FormSTAGEMAP* LoadedFormSTAGEMAP() { return FormStagemapWindow(); }

void ShowFormSTAGEMAP() {
    // Opened from a modal dialog (the fiducial confirmation), the map must be
    // modal too to take clicks. MoveModalFlag alone cannot tell: it stays set
    // after any modal move, such as the return to the on-peak positions.
    if (QApplication::activeModalWidget()) {
        // Lives on the stack for the length of exec, separate from a modeless map that may be open
        // behind the dialog.
        FormSTAGEMAP modal;
        modal.exec();
        return;
    }
    QPointer<FormSTAGEMAP>& w = FormStagemapWindow();
    // An open map is reused, so there is at most one modeless window.
    if (!w) {
        w = new FormSTAGEMAP();
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    w->showNormal();
    w->raise();
    w->activateWindow();
    // Called directly because a window that is already active gets no new activation event, and
    // its button and circle would stay as they were.
    w->Form_Activate();
}

}  // namespace tarvelin

// The "Stage" buttons of the move, position and digitize windows open the map.
extern "C" const bool tarvelin_stage_map_window_installed =
    (tarvelin::RegisterWindow("FormSTAGEMAP", &tarvelin::ShowFormSTAGEMAP), true);
