#pragma once
// The "Rate Meter Display" window: for every spectrometer's scaler the
// present count rate on a bar gauge, its smoothed value and a peak-hold
// indicator, counted on the window's own timer while no acquisition runs.
// Opened without waiting by the acquisition window's "Rate Meter" button.

#include <array>

#include <QWidget>

#include "acquisition/rate_meter.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QTimer;

namespace tarvelin {

// A bar gauge, yellow on black, over a scale of 0..100, with the peak-hold
// indicator (ShapeHigh, a small red circle) centred on its top edge.
class RateGauge : public QWidget {
    Q_OBJECT

public:
    explicit RateGauge(QWidget* parent = nullptr);
    QWidget* ShapeHigh;
    void Show(const RateDisplay& shown);
    int Value() const { return value_; }
    // The bar's left edge and width inside the gauge.
    QRect Bar() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceIndicator();
    RateDisplay shown_;
    int value_ = 0;
};

class FormRATEMETER : public QWidget {
    Q_OBJECT

public:
    explicit FormRATEMETER(QWidget* parent = nullptr);
    ~FormRATEMETER() override;

    std::array<QCheckBox*, kRateMeterRows> CheckRateMeter{};
    std::array<RateGauge*, kRateMeterRows> GaugeRateMeter{};
    std::array<QLabel*, kRateMeterRows> LabelRange{};
    QTimer* TimerRateMeter;

    // Shows the rows as RateMeter holds them and restarts the timer at its
    // interval (after RateLoad).
    void RateLoadForm();
    void TimerRateMeter_Timer();
    // Shows what RateMeter holds.
    void ShowRows();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Runs the rate meter command and shows the window (a Cancel of the Faraday
// question, or a failure, leaves it closed).
void ShowFormRATEMETER();
// The loaded window, or nullptr.
FormRATEMETER* LoadedFormRATEMETER();

}  // namespace tarvelin
