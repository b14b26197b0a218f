#pragma once
// The splash window shown while the program starts; its own timer closes it.

#include <QDialog>

class QTimer;

namespace tarvelin {

class FormSPLASH : public QDialog {
    Q_OBJECT

public:
    explicit FormSPLASH(QWidget* parent = nullptr);

    QTimer* Timer1;
    void Timer1_Timer();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarvelin
