#pragma once
// The serial line of the SESAME and Tracor controllers: one port, bytes
// 0..255 both ways, whole writes, one-byte reads that keep the window
// responsive, and the line errors the port's driver counts. Only one
// interface uses the port in a run of the program.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarvelin {

// The error counters of the port's driver; each rise is a line error.
struct SerialLineCounters {
    std::uint32_t brk = 0, frame = 0, overrun = 0, bufferOverrun = 0, parity = 0;
};
// Reads the counters of the open port (its handle given); nothing when the
// port keeps none. Tests install their own, since a pseudo-terminal has none.
using SerialCounterSource = std::function<std::optional<SerialLineCounters>(int handle)>;
SerialCounterSource SetSerialCounterSource(SerialCounterSource source);

// How long a reply may take before the controller is taken for silent.
inline constexpr double kSerialReplySeconds = 10.0;
inline constexpr int kSerialBufferSize = 2048;

// Opens the port with the Serial settings; false with the reason in `error`.
bool SerialLinkOpen(std::string& error);
bool SerialLinkIsOpen();
void SerialLinkClose();
// Writes all of `bytes`; false with the reason in `error`.
bool SerialLinkWrite(const std::string& bytes, std::string& error);
// Bytes received and not yet read.
std::int64_t SerialLinkWaiting();
// Lets a wait for a reply block up to `ms` for bytes to arrive, so that it
// does not spin; true when bytes are waiting.
bool SerialLinkAwaitBytes(int ms);

// One received byte. Each pass pumps events, then takes a byte when one is
// there. A line error shows its "CommSerialPort" box and the operator's stop
// ends the read without one (both throw Abort); false when nothing came by
// `deadlineMs` on the program clock's millisecond count.
bool SerialLinkReadByte(unsigned char& byte, std::int64_t deadlineMs);
// The deadline of a reply awaited from now.
std::int64_t SerialLinkReplyDeadline();

// Drops what waits on the line now, before a command whose reply must not be
// taken from an earlier one; the number of bytes dropped. At most a few
// buffers go per call, so that a chattering line cannot hold it.
std::int64_t SerialLinkDiscard();

// Drops what waits on the line, and goes on dropping while the controller
// keeps sending (events pumped between looks, the operator's stop honoured),
// so that no line of a flood can pass for the reply to the next command.
// False when it still sends at `deadlineMs`; `dropped` counts what went.
bool SerialLinkDiscardUntilQuiet(std::int64_t deadlineMs, std::int64_t& dropped);

// Reads and drops bytes up to and including the next `end`, as the read of a
// byte does (events pumped, line errors and the operator's stop reported);
// false when it did not come by `deadlineMs`.
bool SerialLinkSkipLine(char end, std::int64_t deadlineMs);

// Drops unsent bytes, what was received and at most one buffer more, so that
// a chattering line cannot hold the clear.
void SerialLinkClear();

// The box text of a line-error event code of the port (1001..1010), "" for
// any other code.
std::string SerialEventText(int code);

}  // namespace tarvelin
