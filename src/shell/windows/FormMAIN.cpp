#include "shell/windows/FormMAIN.h"

namespace tarvelin {

FormMAIN::FormMAIN(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FormMAIN");
    setWindowTitle("Tarvelin (Tarvelin)");
    resize(703, 292);
}

}  // namespace tarvelin
