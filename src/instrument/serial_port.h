#pragma once
// The one serial opener of the program: the column control and the serial
// interfaces open their port here, with the Serial settings.

#include <memory>
#include <string>

class QSerialPort;

namespace tarvelin {

// The serial device of SerialPort n is /dev/ttyS(n-1), unless a device was
// set here (tests point it at a pseudo-terminal); "" restores the default.
// Returns the previous setting.
std::string SetSerialPortDevice(std::string device);
std::string SerialPortDevice();

// Baud, parity, data bits and stop bits, each trimmed, joined by commas.
std::string SerialSettingsText();

// Opens the device with the Serial settings (handshaking 3 sets RTS/CTS and
// XON/XOFF together on the port's terminal settings) and 2048-byte read
// buffer. On failure returns nothing and says why in `error`.
std::unique_ptr<QSerialPort> OpenSerialPort(std::string& error);

// Blocks, when no byte waits on `port`, until one comes or `ms` of the
// program's clock have passed, so that a wait for a reply does not spin.
void SerialPortLook(QSerialPort& port, int ms);

}  // namespace tarvelin
