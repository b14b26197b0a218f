/*
 * Draws a fixed-size picture in code and closes itself four seconds after it is built. The
 * constructor sets up the window and starts the timer; the timer's slot accepts the dialog, which
 * emits the finished signal that RunProgram's waiting loop quits on. Painting keeps no state, so a
 * repaint draws the whole picture anew.
 */
#include "app/windows/FormSPLASH.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <cmath>

#include "base/program_data.h"
#include "base/text.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {
// 8670 by 4125 twips at 15 twips a pixel.
constexpr int kSplashWidth = 578;
constexpr int kSplashHeight = 275;
}  // namespace

FormSPLASH::FormSPLASH(QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("FormSPLASH");
    setFixedSize(kSplashWidth, kSplashHeight);
    // Shown only: it takes no clicks or keys.
    setEnabled(false);
    MiscCenterForm(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(4000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &FormSPLASH::Timer1_Timer);
    // The four seconds run from construction, not from the first show, and need a running event
    // loop to end the window.
    Timer1->start();
}

void FormSPLASH::Timer1_Timer() { accept(); }

void FormSPLASH::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(16, 36, 72));
    sky.setColorAt(1, QColor(4, 10, 24));
    p.fillRect(rect(), sky);

    // An electron beam striking a specimen, and the X-rays leaving it.
    const QPointF spot(width() * 0.78, height() * 0.72);
    p.setPen(QPen(QColor(120, 200, 255), 3));
    p.drawLine(QPointF(spot.x(), 0), spot);
    p.setPen(QPen(QColor(255, 210, 90), 1.5, Qt::DashLine));
    // The angles go from 130 to 170 degrees, so the five rays fan out to the upper left. The sine
    // is negated because y grows downwards: the first ray ends about 96 pixels left of the spot
    // and 115 above it.
    for (int k = 0; k < 5; ++k) {
        const double angle = (130.0 + 10.0 * k) * 3.14159265 / 180.0;
        p.drawLine(spot, spot + QPointF(150 * std::cos(angle), -150 * std::sin(angle)));
    }
    p.fillRect(QRectF(width() * 0.62, spot.y(), width() * 0.32, height() * 0.06), QColor(150, 150, 160));

    p.setPen(Qt::white);
    QFont title("Sans Serif", 34, QFont::Bold);
    p.setFont(title);
    p.drawText(QRectF(28, 40, width() * 0.6, 60), Qt::AlignLeft | Qt::AlignVCenter, "Tarvelin");
    QFont sub("Sans Serif", 11);
    p.setFont(sub);
    p.drawText(QRectF(30, 105, width() * 0.6, 24), Qt::AlignLeft, "Quantitative Electron-Probe Microanalysis");
    p.drawText(QRectF(30, 130, width() * 0.6, 24), Qt::AlignLeft,
               QString::fromStdString("Version" + Str(ProgramData.ProgramVersion)));
    p.setPen(QColor(180, 190, 210));
    p.drawText(QRectF(30, height() - 40, width() * 0.6, 24), Qt::AlignLeft, "Starting...");
}

}  // namespace tarvelin
