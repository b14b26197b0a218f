#pragma once
// The PGT EDS system (EDS type 2) runs as a server on another computer. The
// program connects over TCP and exchanges one-line commands and replies, each
// line ended by a carriage return:
//   "10" initialise, "11" start, "12" stop  -> status
//   "13" query -> status, done flag, number of quantified elements
//   "14" fetch -> status, n atomic numbers, n concentrations (weight percent)
// Status 0 is success, negative an error. The socket is polled from the
// event loop: received text is appended to SocketReceiveBuffer as it
// arrives, and a waiting driver takes whole lines out of it. A driver waits
// at most kPGTReplySeconds on the program's clock for its reply.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelin {

struct SampleRecord;

struct PGTSocketState {
    std::string SocketReceiveBuffer;   // received and not yet taken as a line
    std::string SocketLineTerminator;  // of both directions
    // Why the link dropped the connection itself (a reply past the limits
    // below: "sent a reply line longer than ..."), for the waiting driver to
    // report with the server's name; empty otherwise.
    std::string SocketOverflow;
    // A command went out and its reply was not taken whole (the wait ran
    // out or was stopped, the connection closed, the reply was refused):
    // the reply may still come, or the one refused may have been an earlier
    // command's, so the connection is made afresh before the next command
    // and nothing of the old one can answer it.
    bool Unsettled = false;
};

inline PGTSocketState PGTSocket;

inline constexpr double kPGTReplySeconds = 30.0;
// No reply line of the server comes near these: a longer line, or more
// received and not taken, is a fault of the peer, and the link drops the
// connection rather than hold it in memory.
inline constexpr std::size_t kPGTMaxLineBytes = 64 * 1024;
inline constexpr std::size_t kPGTMaxBufferBytes = 256 * 1024;
inline constexpr int kPGTMaxElements = 40;

// Empties the receive buffer, sets up a fresh connection object and the
// line terminator.
void SocketInitSocket(const std::string& lineTerminator);
// Requests the connection to `hostName` (or `address`) and `port` (or
// `serviceName`); whichever of each pair is given, the other is returned
// when it can be found. The connection completes in the event loop.
void SocketOpenSocket(std::string& address, std::string& hostName, std::string& serviceName, std::string& port);
// The host and port number those four stand for, filled in as above; a
// port that is not a number is taken as a service name. Failures are
// reported titled `title`. Shared by every TCP link of the program.
void SocketResolveEndpoint(std::string_view title, std::string& address, std::string& hostName,
                           std::string& serviceName, std::string& port, std::string& host, int& portNumber);
// Writes `text` and the terminator.
void SocketSendData(const std::string& text);
// Takes the text before the first terminator out of the buffer; empty when
// no whole line has arrived.
void SocketGetData(std::string& text);
// Appends what the connection has received to the buffer. A line past
// kPGTMaxLineBytes or a buffer past kPGTMaxBufferBytes drops the connection
// and sets SocketOverflow.
void SocketBufferData();
// Empties the buffer of everything received so far (lines left over from an
// earlier command), so that they cannot pass for the next command's reply;
// returns how many whole lines were thrown away.
int SocketDiscardData();
// Shows a link error (plain box titled "SocketError") and drops the connection.
void SocketError(int errorCode, const std::string& errorText);
void SocketCloseSocket();
// Whether the connection is up or still being made.
bool SocketIsOpen();

// The message of a non-zero status of `command` ("10".."14").
std::string PGTStatusText(std::string_view command, int status);

void PGTEDSOpen(const std::string& lineTerminator, std::string& address, std::string& hostName,
                std::string& serviceName, std::string& port);
void PGTEDSInit();
void PGTEDSStart(SampleRecord& sample);
void PGTEDSGet(bool& done, SampleRecord& sample);
void PGTEDSStop();
void PGTEDSClose();

}  // namespace tarvelin
