/*
 * Shows an acquired image of the specimen and turns clicks on it into stage positions of the
 * sample. The fields pass through DigitizeImageSave before an acquisition, a traverse or the Close
 * button goes ahead. CommandStartImage_Click starts an acquisition, and the ticks of TimerImage
 * then fetch the image, load it into Image1 and carry out a requested stop. Clicks reach
 * Image1_MouseDown through ImageBox, and ClickMode decides whether they store a point or pick a
 * traverse end. Dots are kept in widget pixels, stored points in stage coordinates.
 */
#include "positions/windows/FormIMAGE.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/globals.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/quantity_ranges.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/windows/window_helpers.h"
#include "acquisition/moves.h"
#include "database/position_samples.h"
#include "positions/digitize.h"
#include "positions/windows/FormAUTOMATE.h"
#include "positions/windows/FormDIGITIZE.h"
#include "positions/windows/digitize_widgets.h"

namespace tarvelin {

using namespace digitize_widgets;

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {
    setObjectName("Image1");
    setMouseTracking(true);
    setMinimumSize(256, 256);
}

// A twip is 1/1440 inch, so at 96 logical DPI the radius is 50 / 1440 * 96, about 3.3 pixels.
double ImageBox::DotRadius() const { return 50.0 / 1440.0 * logicalDpiX(); }

void ImageBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // A null picture, as before the first image, leaves the box black. Both axes are stretched to
    // the box, which is why StagePosition hands over its width and height with each point.
    if (!picture.isNull()) p.drawImage(rect(), picture);
    p.setPen(QPen(QColor(255, 0, 0), 1));
    const double r = DotRadius();
    // Dots outside the box are skipped; this also hides replaced traverse picks, which are parked
    // at -1e6 instead of being erased.
    for (const QPointF& d : dots)
        if (d.x() >= 0 && d.y() >= 0 && d.x() <= width() && d.y() <= height()) p.drawEllipse(d, r, r);
}

void ImageBox::mousePressEvent(QMouseEvent* event) {
    if (mouseDown) mouseDown(event->position());
}

void ImageBox::mouseMoveEvent(QMouseEvent* event) {
    if (mouseMove) mouseMove(event->position());
}

FormIMAGE::FormIMAGE(FormDIGITIZE* digitize) : TarvDialog(digitize), digitize_(digitize) {
    setObjectName("FormIMAGE");
    setWindowTitle("Image");
    CommandClose = Button(this, "CommandClose", "Close");
    CommandClose->setDefault(true);
    CommandStartImage = Button(this, "CommandStartImage", "Start Image");
    CommandStopImage = Button(this, "CommandStopImage", "Stop Image");
    CommandSaveAs = Button(this, "CommandSaveAs", "Save As");
    CommandPrint = Button(this, "CommandPrint", "Print");
    CommandDigitizeRandom = Button(this, "CommandDigitizeRandom", "Random Point(s)");
    CommandCenterPoint = Button(this, "CommandCenterPoint", "Center Point");
    CommandStartTraverse = Button(this, "CommandStartTraverse", "Traverse Start");
    CommandStopTraverse = Button(this, "CommandStopTraverse", "Traverse Stop");
    CommandDigitizeTraverse = Button(this, "CommandDigitizeTraverse", "Digitize Traverse");
    OptionChan1 = new QRadioButton(this);
    OptionChan1->setObjectName("OptionChan1");
    OptionChan2 = new QRadioButton(this);
    OptionChan2->setObjectName("OptionChan2");
    auto* sizes = new QGroupBox("Image Size", this);
    auto* sz = new QVBoxLayout(sizes);
    for (int i = 0; i < 4; ++i) {
        OptionImageSize[i] = new QRadioButton(sizes);
        OptionImageSize[i]->setObjectName(QString("OptionImageSize_%1").arg(i));
        sz->addWidget(OptionImageSize[i]);
    }
    TextAverages = Box(this, "TextAverages");
    TextMagnification = Box(this, "TextMagnification");
    TextKilovolts = Box(this, "TextKilovolts");
    TextKilovolts->setEnabled(false);
    TextMagnification->setEnabled(false);
    TextNumberofPoints = Box(this, "TextNumberofPoints");
    LabelImageAcquisition = new QLabel(this);
    LabelImageAcquisition->setObjectName("LabelImageAcquisition");
    LabelStageX = Result(this, "LabelStageX");
    LabelStageY = Result(this, "LabelStageY");
    Image1 = new ImageBox(this);
    // With imaging off the picture stays black: it says why, where the
    // operator looks for the image.
    LabelImagingOff = new QLabel(Image1);
    LabelImagingOff->setObjectName("LabelImagingOff");
    LabelImagingOff->setWordWrap(true);
    LabelImagingOff->setAlignment(Qt::AlignCenter);
    LabelImagingOff->setStyleSheet("QLabel { color: white; background: transparent; }");
    LabelImagingOff->hide();
    auto* onPicture = new QVBoxLayout(Image1);
    onPicture->setContentsMargins(16, 16, 16, 16);
    onPicture->addWidget(LabelImagingOff);
    TimerImage = new QTimer(this);
    TimerImage->setObjectName("TimerImage");
    TimerImage->setInterval(1000);

    auto* controls = new QGridLayout;
    int r = 0;
    controls->addWidget(OptionChan1, r++, 0, 1, 2);
    controls->addWidget(OptionChan2, r++, 0, 1, 2);
    Row(controls, "AD Averages/Pixel", TextAverages);
    controls->addWidget(sizes, controls->rowCount(), 0, 1, 2);
    Row(controls, "Mag", TextMagnification);
    Row(controls, "KeV", TextKilovolts);
    r = controls->rowCount();
    controls->addWidget(CommandStartImage, r, 0);
    controls->addWidget(CommandStopImage, r, 1);
    controls->addWidget(LabelImageAcquisition, r + 1, 0, 1, 2);
    controls->addWidget(CommandDigitizeRandom, r + 2, 0);
    controls->addWidget(CommandCenterPoint, r + 2, 1);
    controls->addWidget(CommandStartTraverse, r + 3, 0);
    controls->addWidget(CommandStopTraverse, r + 3, 1);
    Row(controls, "Number of Points", TextNumberofPoints);
    controls->addWidget(CommandDigitizeTraverse, controls->rowCount(), 0, 1, 2);
    r = controls->rowCount();
    controls->addWidget(LabelStageX, r, 0);
    controls->addWidget(LabelStageY, r, 1);
    controls->addWidget(CommandSaveAs, r + 1, 0);
    controls->addWidget(CommandPrint, r + 1, 1);
    controls->addWidget(CommandClose, r + 2, 0, 1, 2);
    controls->setRowStretch(r + 3, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 1);
    layout->addLayout(controls);

    Image1->mouseDown = [this](QPointF at) { Image1_MouseDown(at); };
    Image1->mouseMove = [this](QPointF at) { Image1_MouseMove(at); };
    // "Close" reads every box, as "Start Image" does before it starts.
    MiscNumberBox(TextAverages, quantity::kImageAverages.Name, quantity::kImageAverages);
    MiscNumberBox(TextMagnification, quantity::kMagnification.Name, quantity::kMagnification);
    MiscNumberBox(TextKilovolts, quantity::kKilovolts.Name, quantity::kKilovolts);
    MiscNumberBox(TextNumberofPoints, "Number of Points");
    connect(CommandClose, &QPushButton::clicked, this, &FormIMAGE::CommandClose_Click);
    connect(CommandStartImage, &QPushButton::clicked, this, &FormIMAGE::CommandStartImage_Click);
    // Stopping is only a request: a later timer tick that finds an image in progress sees the flag
    // and calls DigitizeImageStop.
    connect(CommandStopImage, &QPushButton::clicked, this, [] { Flags.AbortFlag = true; });
    connect(CommandSaveAs, &QPushButton::clicked, this, &FormIMAGE::CommandSaveAs_Click);
    connect(CommandPrint, &QPushButton::clicked, this, &FormIMAGE::CommandPrint_Click);
    // Builds the handler for one mode. The mode stays set after a click on the picture, so several
    // random points can follow each other and a traverse end can be picked again.
    auto mode = [this](int m) {
        return [this, m] {
            ClickMode = m;
            Image1->setCursor(Qt::CrossCursor);
        };
    };
    connect(CommandDigitizeRandom, &QPushButton::clicked, this, mode(1));
    connect(CommandStartTraverse, &QPushButton::clicked, this, mode(2));
    connect(CommandStopTraverse, &QPushButton::clicked, this, mode(3));
    connect(CommandCenterPoint, &QPushButton::clicked, this,
            [this] { DigitizeImageRandom(QPointF(Image1->width() / 2.0, Image1->height() / 2.0)); });
    // Refused fields end it before any point is made. Mode 4 works from the two picked ends, so
    // the empty position passed here is not read.
    connect(CommandDigitizeTraverse, &QPushButton::clicked, this, [this] {
        if (!DigitizeImageSave()) return;
        ClickMode = 4;
        DigitizeImageTraverse(4, {});
    });
    connect(TimerImage, &QTimer::timeout, this, &FormIMAGE::TimerImage_Timer);
}

FormIMAGE::~FormIMAGE() {
    TimerImage->stop();
    // A new window starts with no image loaded.
    DigitizeImageClose();
}

void FormIMAGE::Status(const std::string& text) { LabelImageAcquisition->setText(Q(text)); }

void FormIMAGE::DigitizeImageLoad() {
    EntryPoint("DigitizeImageLoad", [&] {
        OptionChan1->setText(Q(Settings.ImageInterfaceNameChan1));
        OptionChan2->setText(Q(Settings.ImageInterfaceNameChan2));
        const ImageFields f = DigitizeImageLoadFields();
        loaded_ = f;
        (f.Channel == 2 ? OptionChan2 : OptionChan1)->setChecked(true);
        TextAverages->setText(Q(f.Averages));
        for (int i = 0; i < 4; ++i) {
            const int size = ImageDigitize.ImageSizes[static_cast<std::size_t>(i)];
            OptionImageSize[i]->setText(QString("%1 x %1").arg(size));
        }
        OptionImageSize[f.SizeIndex]->setChecked(true);
        TextMagnification->setText(Q(f.Magnification));
        TextKilovolts->setText(Q(f.Kilovolts));
        TextNumberofPoints->setText(Q(f.NumberOfPoints));
        const std::string off = DigitizeImageOffText();
        LabelImagingOff->setText(Q(off));
        LabelImagingOff->setVisible(!off.empty());
        if (!off.empty()) {
            // Save As too: without imaging there is never an image to save.
            for (QWidget* w : std::initializer_list<QWidget*>{
                     CommandStartImage, CommandStopImage, CommandCenterPoint, CommandDigitizeRandom,
                     CommandStartTraverse, CommandStopTraverse, CommandDigitizeTraverse, OptionChan1, OptionChan2,
                     OptionImageSize[0], OptionImageSize[1], OptionImageSize[2], OptionImageSize[3],
                     TextNumberofPoints, CommandSaveAs})
                w->setEnabled(false);
        }
        // The picture box as wide as the field is for its height.
        const float ratio = Settings.ImageInterfaceImageIxIy > 0 ? Settings.ImageInterfaceImageIxIy : 1.0f;
        // A ratio of 1.25 gives a minimum of 500 by 400 pixels; a ratio of zero or less counts as
        // 1, since it would leave the box without width.
        Image1->setMinimumSize(static_cast<int>(std::lround(400 * ratio)), 400);
        DigitizeImageSetEnables();
    });
    TimerImage->start();
}

// Lays the controls' current state over a copy of loaded_, so whatever no control shows is handed
// back unchanged. SizeIndex keeps its loaded value if no size button is checked.
ImageFields FormIMAGE::Fields() const {
    ImageFields f = loaded_;
    f.Channel = OptionChan1->isChecked() ? 1 : 2;
    f.Averages = S(TextAverages);
    for (int i = 0; i < 4; ++i)
        if (OptionImageSize[i]->isChecked()) f.SizeIndex = i;
    f.Magnification = S(TextMagnification);
    f.Kilovolts = S(TextKilovolts);
    f.NumberOfPoints = S(TextNumberofPoints);
    return f;
}

// Returns false when the fields were refused, and callers then give up what they were about to do.
// The :: is needed because this method hides the free function of the same name.
bool FormIMAGE::DigitizeImageSave() {
    return EntryPoint("DigitizeImageSave", [&] { ::tarvelin::DigitizeImageSave(Fields()); });
}

// Makes the buttons follow ImageInProgress: Stop is enabled only during an acquisition, the start
// and digitizing buttons only outside one. It has to be called after each step that can change
// that flag.
void FormIMAGE::DigitizeImageSetEnables() {
    // Without the interface the buttons stay as DigitizeImageLoad left them; going on would enable
    // them again.
    if (!Settings.ImageInterfacePresent) return;
    const bool running = ImageDigitize.ImageInProgress;
    for (QPushButton* b : {CommandStartImage, CommandCenterPoint, CommandDigitizeRandom, CommandStartTraverse,
                           CommandStopTraverse, CommandDigitizeTraverse})
        b->setEnabled(!running);
    CommandStopImage->setEnabled(running);
}

void FormIMAGE::BMPLoadImage(const std::string& path) {
    Hourglass busy;
    QImage loaded(Q(path));
    Image1->picture = loaded;
    Image1->update();
}

void FormIMAGE::CommandClose_Click() {
    if (!DigitizeImageSave()) return;
    closing_ = true;
    close();
}

// Refuses while an image is in progress, since the ticks that fetch or stop it end with the
// window. The timer stops only after that test, so a refused close leaves the polling running.
void FormIMAGE::closeEvent(QCloseEvent* event) {
    if (ImageDigitize.ImageInProgress) {
        Operator().MsgBox("Please cancel the image acquisition before closing the Image window",
                          MsgBoxStyle::Exclamation, "Image");
        event->ignore();
        return;
    }
    TimerImage->stop();
    TarvDialog::closeEvent(event);
}

void FormIMAGE::CommandStartImage_Click() {
    if (!DigitizeImageSave()) return;
    EntryPoint("DigitizeImageStart", [&] {
        ::tarvelin::DigitizeImageStart([this](const std::string& s) { Status(s); });
    });
    DigitizeImageSetEnables();
}

// One tick of polling, skipped while BusyFlag is set. During an acquisition it tries to fetch the
// image and then handles a stop or a failure; otherwise it only repaints the dots.
void FormIMAGE::TimerImage_Timer() {
    if (Flags.BusyFlag) return;
    if (ImageDigitize.ImageInProgress) {
        const auto status = [this](const std::string& s) { Status(s); };
        bool failed = !EntryPoint("DigitizeImageGet", [&] {
            bool edgesChanged = false;
            // Only a true result loads the image file; otherwise the tick leaves the picture as it
            // is.
            if (::tarvelin::DigitizeImageGet(status, edgesChanged)) {
                BMPLoadImage(DigitizeImageFile());
                // Dots are widget pixels and mark their stage points only as long as the image
                // covers the same area, so changed edges make the old ones wrong.
                if (edgesChanged) Image1->dots.clear();
                DigitizeImageSetEnables();
            }
        });
        // ImageInProgress is tested again because the fetch may just have ended the acquisition,
        // leaving nothing to stop. A failed fetch also stops it, or the failure could return every
        // second.
        if (ImageDigitize.ImageInProgress && (Flags.AbortFlag || failed)) {
            EntryPoint("DigitizeImageStop", [&] { DigitizeImageStop(status); });
            DigitizeImageSetEnables();
        }
        return;
    }
    if (!Image1->dots.empty()) RedrawDots();
}

// The box size goes along because the picture is stretched to it: after a resize the same pixel
// stands for another stage point. False means that no position could be worked out.
bool FormIMAGE::StagePosition(QPointF at, float& x, float& y) const {
    return DigitizeImageGetPosition(at.x(), at.y(), Image1->width(), Image1->height(), x, y);
}

// Tells whether a point lies within the image's edges, borders included. Both orders of the edges
// are tried, as a stage axis may run against the screen: with left at 10 and right at 5, x = 7
// fails the first test and passes the second.
bool FormIMAGE::OnPicture(QPointF at) const {
    float x = 0, y = 0;
    if (!StagePosition(at, x, y)) return false;
    const ImageDigitizeState& s = ImageDigitize;
    const bool inX = (x >= s.ImageXLeft && x <= s.ImageXRight) || (x <= s.ImageXLeft && x >= s.ImageXRight);
    const bool inY = (y >= s.ImageYBottom && y <= s.ImageYTop) || (y <= s.ImageYBottom && y >= s.ImageYTop);
    return inX && inY;
}

void FormIMAGE::RedrawDots() { Image1->update(); }

void FormIMAGE::Image1_MouseMove(QPointF at) {
    float x = 0, y = 0;
    if (!StagePosition(at, x, y)) return;
    LabelStageX->setText(Q(MiscAutoFormat(x)));
    LabelStageY->setText(Q(MiscAutoFormat(y)));
}

void FormIMAGE::Image1_MouseDown(QPointF at) {
    switch (ClickMode) {
        case 1: DigitizeImageRandom(at); break;
        case 2:
        case 3: DigitizeImageTraverse(ClickMode, at); break;
        default: break;
    }
}

// Adds one point, for a click in mode 1 or the Center Point button. X and Y come from the image, Z
// and W from the stage, as a flat picture gives no value for them.
void FormIMAGE::DigitizeImageRandom(QPointF at) {
    EntryPoint("DigitizeImageRandom", [&] {
        if (!DigitizeImageLoaded()) DigitizeImageRefuseNoImage("DigitizeImageRandom");
        PositionView& view = digitize_->Automate()->View();
        DigitizeImageUpdatePosition(view);
        StageArray stage{};
        MoveLoadStagePoint(stage);
        PositionRecord point;
        point.GrainNumber = static_cast<std::int16_t>(std::nearbyint(Val(S(digitize_->LabelGrainNumber))));
        point.AutoFocus = digitize_->CheckAutoFocusOn->isChecked();
        StagePosition(at, point.StageX, point.StageY);
        point.StageZ = stage[3];
        point.StageW = stage[4];
        DigitizeAddPosition(point, view);
        // Only the dot depends on being inside the image; the position has been added by now
        // either way.
        if (OnPicture(at)) Image1->dots.push_back(at);
        Image1->update();
        Operator().Beep();
    });
}

// Works in two stages. Modes 2 and 3 record one end of the traverse with its dot and return; any
// other mode takes both recorded ends and stores ImageNumberOfPoints evenly spaced positions from
// one to the other.
void FormIMAGE::DigitizeImageTraverse(int mode, QPointF at) {
    EntryPoint("DigitizeImageTraverse", [&] {
        static constexpr std::string_view title = "DigitizeImageTraverse";
        if (!DigitizeImageLoaded()) DigitizeImageRefuseNoImage(title);
        PositionView& view = digitize_->Automate()->View();
        DigitizeImageUpdatePosition(view);
        // The check runs at the first picked end, not at each pick. The flag is set after the
        // call, so a check that fails is run again at the next pick.
        if ((mode == 2 || mode == 3) && !appendAsked_) {
            DigitizeCheckPositions(view);
            appendAsked_ = true;
        }
        std::vector<QPointF>& dots = Image1->dots;
        if (mode == 2 || mode == 3) {
            std::optional<QPointF>& end = mode == 2 ? traverseStart_ : traverseStop_;
            // The dot's place is counted from 1, with 0 for none: the sixth dot is kept as 6 and
            // lies in dots[5]. Replaced dots are moved out of view because erasing them would
            // shift the places of later ones.
            int& dot = mode == 2 ? startDot_ : stopDot_;
            end = at;
            // An earlier pick of the same end leaves the picture.
            if (dot > 0 && dot <= static_cast<int>(dots.size())) dots[static_cast<std::size_t>(dot - 1)] = {-1e6, -1e6};
            dots.push_back(at);
            dot = static_cast<int>(dots.size());
            Image1->unsetCursor();
            Image1->update();
            return;
        }
        StageArray stage{};
        // Z and W are read once, before the loop, from where the stage stands now; only X and Y
        // are worked out for each point.
        MoveLoadStagePoint(stage);
        PositionRecord point;
        point.GrainNumber = static_cast<std::int16_t>(std::nearbyint(Val(S(digitize_->LabelGrainNumber))));
        point.AutoFocus = digitize_->CheckAutoFocusOn->isChecked();
        point.StageZ = stage[3];
        point.StageW = stage[4];
        if (!traverseStart_) Fail(title, "Traverse start position was not selected");
        if (!traverseStop_) Fail(title, "Traverse stop position was not selected");
        const QPointF start = *traverseStart_, stop = *traverseStop_;
        const long n = ImageDigitize.ImageNumberOfPoints;
        // n points have n - 1 gaps between them: from x = 100 to 300 with 5 points the step is 200
        // / 4 = 50 pixels.
        const auto dx = static_cast<float>((stop.x() - start.x()) / static_cast<double>(n - 1));
        const auto dy = static_cast<float>((stop.y() - start.y()) / static_cast<double>(n - 1));
        // Both steps are zero when the two ends were picked on the same pixel. A single zero step
        // is accepted and gives a horizontal or vertical traverse.
        if (dx == 0 && dy == 0) Fail(title, "X and Y traverse increment (distance between points) is zero");
        const DigitizeSteps xs{static_cast<float>(start.x()), static_cast<float>(stop.x()), dx, n - 1};
        const DigitizeSteps ys{static_cast<float>(start.y()), static_cast<float>(stop.y()), dy, n - 1};
        // A traverse the sample cannot number whole is refused before its
        // first point is stored.
        DigitizeCheckRoom(title, view, n);
        // The traverse's points go to the file in one transaction.
        PositionPointBatch batch;
        for (long i = 1; i <= n; ++i) {
            const float x = xs.At(i - 1), y = ys.At(i - 1);
            StagePosition(QPointF(x, y), point.StageX, point.StageY);
            DigitizeAddPosition(point, view);
            if (OnPicture(QPointF(x, y))) dots.push_back(QPointF(x, y));
        }
        batch.End();
        // Cleared only after the points are in, so a traverse refused above keeps its ends for
        // another try. The end dots stay drawn, and the next picks no longer replace them.
        traverseStart_.reset();
        traverseStop_.reset();
        startDot_ = stopDot_ = 0;
        appendAsked_ = false;
        ClickMode = 0;
        Image1->update();
    });
}

void FormIMAGE::CommandSaveAs_Click() {
    EntryPoint("DigitizeImageSaveAs", [&] {
        // Refused before the file is asked for: no name is wanted for nothing.
        if (Image1->picture.isNull()) DigitizeImageRefuseNoImage("DigitizeImageSaveAs");
        std::string name;
        IOGetFileName(FileDialogMode::SaveNew, "BMP", name);
        DigitizeImageSaveAs(name);
    });
}

// Writes the picture at its own pixel size and without the dots, which ImageBox adds only when
// painting. The null test is repeated for callers that do not come through the Save As button.
void FormIMAGE::DigitizeImageSaveAs(const std::string& path) {
    if (Image1->picture.isNull()) DigitizeImageRefuseNoImage("DigitizeImageSaveAs");
    if (!Image1->picture.save(Q(path), "BMP")) Fail("DigitizeImageSaveAs", "Bitmap file " + path + " could not be written", 16);
}

void FormIMAGE::CommandPrint_Click() {
    EntryPoint("DigitizeImagePrint", [&] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
        DigitizeImagePrint(printer);
    });
}

void FormIMAGE::DigitizeImagePrint(QPrinter& printer) {
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    // Fits the window into the page without distortion: 800 by 600 on a page of 4000 by 6000 is
    // scaled by 5 to 4000 by 3000, placed at the top left.
    const QSize size = this->size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    painter.setWindow(rect());
    render(&painter);
}

}  // namespace tarvelin
