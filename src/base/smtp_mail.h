#pragma once
// One SMTP message sent through libcurl: connect to the relay, give the
// envelope sender and recipient, send the message text, quit. The call
// blocks, so both waits are bounded: a dead relay holds the program for the
// connect time-out at most, a stalled one for the transfer time-out.

#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

struct SmtpTimeouts {
    long ConnectMs = 10000;
    long TransferMs = 30000;
};

// The time-outs every notice uses.
inline SmtpTimeouts SmtpLimits;

// True when `server` is a host name, a numeric address or a bracketed IPv6
// address, with an optional ":port", and nothing else.
bool IsPlainSmtpServer(std::string_view server);

// True when `address` can stand in an SMTP envelope: an at sign, and no
// blank, control character or angle bracket that could end the command.
bool IsPlainMailAddress(std::string_view address);

// Sends `message` (header lines, an empty line, the body; a bare line feed
// or carriage return goes out as CR LF) from `from` to `to` through the relay `server` on the SMTP port
// unless it names its own. Returns the failure's text, or nullopt when the
// relay took the message.
std::optional<std::string> SendSmtpMessage(std::string_view server, std::string_view from, std::string_view to,
                                           std::string_view message, const SmtpTimeouts& timeouts);

}  // namespace tarvelin
