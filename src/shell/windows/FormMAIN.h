#pragma once
// The program's main window: the four command buttons, the menus and the log
// window live here.

#include <QMainWindow>

namespace tarvelin {

class FormMAIN : public QMainWindow {
    Q_OBJECT

public:
    explicit FormMAIN(QWidget* parent = nullptr);
};

}  // namespace tarvelin
