/*
 * Turns the Serial settings into an open QSerialPort. The device name comes from one process-wide
 * override if set, otherwise from the port number. OpenSerialPort checks the data bits, opens the
 * device and then applies the line settings, in that order because the terminal flags need an open
 * descriptor. A failure puts its text in the error string and returns null, and the unique_ptr
 * closes a port that was opened but not fully set.
 */
#include "instrument/serial_port.h"

#include <termios.h>

#include <QSerialPort>

#include "base/clock.h"
#include "base/settings.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// Returned by reference so that the setter can swap the stored string in place.
std::string& DeviceOverride() {
    static std::string device;
    return device;
}

// Any text other than the four letters, "N" and empty included, means no parity.
QSerialPort::Parity ParityOf(const std::string& text) {
    const std::string p = UCase(Trim(text));
    if (p == "E") return QSerialPort::EvenParity;
    if (p == "O") return QSerialPort::OddParity;
    if (p == "M") return QSerialPort::MarkParity;
    if (p == "S") return QSerialPort::SpaceParity;
    return QSerialPort::NoParity;
}

// QSerialPort offers software or hardware flow control, not both: the port's
// terminal settings take the pair directly.
bool SetBothHandshakes(QSerialPort& port) {
    const int fd = static_cast<int>(port.handle());
    termios t{};
    if (fd < 0 || tcgetattr(fd, &t) != 0) return false;
    // The bits are added to the flags just read, so the baud rate, parity and sizes set earlier
    // survive.
    t.c_cflag |= CRTSCTS;
    t.c_iflag |= IXON | IXOFF;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

std::string SetSerialPortDevice(std::string device) {
    // The swap leaves the old device in the parameter, which is then returned.
    std::swap(DeviceOverride(), device);
    return device;
}

std::string SerialPortDevice() {
    if (!DeviceOverride().empty()) return DeviceOverride();
    return "/dev/ttyS" + std::to_string(Settings.SerialPort - 1);
}

std::string SerialSettingsText() {
    return Trim(Str(static_cast<int>(Settings.SerialBaud))) + "," + Trim(Settings.SerialParity) + "," +
           Trim(Str(static_cast<int>(Settings.SerialDataBits))) + "," +
           Trim(Str(static_cast<int>(Settings.SerialStopBits)));
}

std::unique_ptr<QSerialPort> OpenSerialPort(std::string& error) {
    const std::string device = SerialPortDevice();
    // The settings file allows 4 data bits, which no serial port here takes.
    if (Settings.SerialDataBits < 5 || Settings.SerialDataBits > 8) {
        error = "Serial DataBits " + Trim(Str(static_cast<int>(Settings.SerialDataBits))) +
                " is not supported by serial port " + device + " (DataBits must be 5..8)";
        return nullptr;
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(QString::fromStdString(device));
    port->setReadBufferSize(2048);
    if (!port->open(QIODevice::ReadWrite)) {
        error = "Unable to open serial port " + device + ": " + port->errorString().toStdString();
        return nullptr;
    }
    const int hs = Settings.SerialHandShaking;
    // 1 is software, 2 hardware, 3 starts as hardware and gains XON/XOFF below; 0 or less is none.
    const QSerialPort::FlowControl flow = hs == 1   ? QSerialPort::SoftwareControl
                                          : hs >= 2 ? QSerialPort::HardwareControl
                                                    : QSerialPort::NoFlowControl;
    // The chain stops at the first refusal. SetBothHandshakes must stay last, since setFlowControl
    // rewrites the same terminal flags.
    const bool set = port->setBaudRate(Settings.SerialBaud) &&
                     port->setDataBits(static_cast<QSerialPort::DataBits>(Settings.SerialDataBits)) &&
                     port->setParity(ParityOf(Settings.SerialParity)) &&
                     port->setStopBits(Settings.SerialStopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                     port->setFlowControl(flow) && (hs != 3 || SetBothHandshakes(*port));
    if (!set) {
        error = "Serial port " + device + " does not take the settings " + SerialSettingsText() + ": " +
                port->errorString().toStdString();
        return nullptr;
    }
    return port;
}

void SerialPortLook(QSerialPort& port, int ms) {
    // waitForReadyRead waits for new data, so bytes already buffered must be checked for first.
    if (port.bytesAvailable() == 0) port.waitForReadyRead(Clock().LookMilliseconds(ms));
}

}  // namespace tarvelin
