#pragma once
// The connection layer of interface type 7: one remote-login connection for
// the column and the stage (0) and one for each tunable spectrometer (1..5),
// logged in one by one, command lines sent, reply lines taken out of what
// arrives, echoes, prompts and replies awaited with deadlines on the
// program's clock, and the replies of the instrument's command program filed
// by command, option and spectrometer until someone takes them.
//
// Every wait pumps events, ends silently on AbortFlag, and fails at once when
// its connection closes. A failure blanks the beam first (through
// JeolRloginFaraday) unless it happens during the start or the close or
// inside the Faraday operation itself.

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "base/one_based.h"
#include "drivers/vendor_driver.h"

namespace tarvelin {

class RloginChannel;

inline constexpr std::int16_t kRloginMaxConnection = 5;

inline constexpr double kRloginReplySeconds = 1000;
inline constexpr double kRloginEchoSeconds = 500;
inline constexpr double kRloginPromptSeconds = 3000;
inline constexpr double kRloginStageFocusSeconds = 6000;
inline constexpr double kRloginClearSeconds = 30;
// Connecting, the "Password:" request and the first prompt each.
inline constexpr double kRloginLoginSeconds = 60;

// One command of the instrument's command program and its reply.
struct JeolRloginCommand {
    std::string CommandString;       // the line sent, without the line end
    std::string ResponseString;      // the reply line, prompt part removed
    std::string CommandName;         // "spc_posit"; lower case in a parsed reply
    std::int16_t SetReadOption = 0;  // 1 set, 2 read
    std::string SetOrReadString;     // empty until a reply arrived
    std::int16_t ErrorCode = 0;
    std::int16_t UnitNumber = 0;  // 0 column and stage, n spectrometer n
    std::int16_t NumberOfData = 0;
    std::vector<std::string> Data;  // Data[0] is value 1
};

// Where a connection is in its life.
enum class RloginState {
    Idle,              // not opened
    Connecting,        // opened, the login start not yet answered
    AwaitingPassword,  // waiting for "Password:"
    AwaitingPrompt,    // password sent, waiting for the first prompt
    LoggedIn,          // prompt received; the start checks its crystal
    Ready,             // commands may go out
    Failed,            // the login failed; LoginFailures says why
    Closed,            // closed by either side
};

struct RloginLinkState {
    FixedArray<std::string, 0, kRloginMaxConnection> RloginBuffers;
    std::string RloginLineEnd;
    std::string RloginPrompt;
    FixedArray<double, 0, kRloginMaxConnection> RloginResponseDeadlines{};
    FixedArray<double, 0, kRloginMaxConnection> RloginEchoDeadlines{};
    FixedArray<double, 0, kRloginMaxConnection> RloginPromptDeadlines{};
    FixedArray<double, 0, kRloginMaxConnection> RloginClearDeadlines{};
    FixedArray<double, 0, kRloginMaxConnection> RloginLoginDeadlines{};
    FixedArray<RloginState, 0, kRloginMaxConnection> States{};
    FixedArray<std::string, 0, kRloginMaxConnection> LoginFailures;
    FixedArray<std::string, 0, kRloginMaxConnection> LastErrors;  // the socket's last error text
    // The command line last sent whose echo has not come back: a reply
    // before that echo answers an earlier line.
    FixedArray<std::string, 0, kRloginMaxConnection> AwaitedEchoes;
    // A line went out and what it asks for (its reply, or the prompt after
    // it) was not taken: a wait ran out, was stopped or failed. Whatever the
    // connection brings next may still be that answer, so it is made afresh
    // before the next line goes out.
    FixedArray<bool, 0, kRloginMaxConnection> Unsettled{};
    // Logged in once since the interface start: a connection that closes or
    // is unsettled afterwards is made again by the next line sent on it.
    FixedArray<bool, 0, kRloginMaxConnection> Started{};
    std::string HostAddress;
    std::string Login;
    std::int16_t LastConnection = -1;  // connections 0..LastConnection are in use
    int NoBlankDepth = 0;              // above 0: failures leave the beam alone
    // The blank a failure asks for runs inside its report: what stops the
    // blank goes into that report's one box rather than a box of its own.
    int BlankDepth = 0;
    std::string BlankFailure;
    // The failure being reported is a connection that could not log in
    // again: a blank over a connection that must log in too is not tried.
    bool LoginAgainFailed = false;
};
inline RloginLinkState RloginLink;

// The key of a reply slot: command, option and, for the spectrometer
// commands, the spectrometer (0 for the others).
struct RloginMailKey {
    std::string command;
    std::int16_t option = 0;
    std::int16_t spectrometer = 0;
    friend auto operator<=>(const RloginMailKey&, const RloginMailKey&) = default;
};
ReplyMailbox<RloginMailKey, JeolRloginCommand>& JeolRloginMailboxes();
bool RloginIsSpectrometerCommand(const std::string& name);
bool RloginIsKnownCommand(const std::string& name);

// Failures inside this scope leave the beam as it is.
class RloginNoBlank {
public:
    RloginNoBlank() { ++RloginLink.NoBlankDepth; }
    ~RloginNoBlank() { --RloginLink.NoBlankDepth; }
    RloginNoBlank(const RloginNoBlank&) = delete;
    RloginNoBlank& operator=(const RloginNoBlank&) = delete;
};
// Blanks the beam (JeolRloginFaraday 1) unless a RloginNoBlank scope is open.
void JeolRloginBlank();
// Reports a failure of `title`: the beam blanked first as above, the default
// pointer restored, a warning through IOMsgBox, Abort. One box: a blank that
// fails (or is not tried, the instrument computer being unreachable) is said
// at the end of the failure's own message.
[[noreturn]] void RloginFail(std::string_view title, std::string_view text);

// " (host port N)", the instrument computer a link message is about; empty
// before the interface start has named one.
std::string RloginWhere();
// ": reply (spc_posit set -3 1) on Jeol Rlogin interface [1] (host port N)",
// the reply a refusal is about, as the peer sent it.
std::string RloginReplyWhere(const JeolRloginCommand& reply, std::int16_t connection);
// Makes connection `connection` fit to carry a new line: a connection that
// closed after its login, or whose last line's answer was never taken, is
// logged in afresh (the old one's late replies die with it). Fails naming
// host and port when that cannot be done.
void RloginSettle(std::string_view title, std::int16_t connection);

// --- The control layer: one connection each.
void RloginInitConnection(const std::string& lineEnd);
void RloginOpenConnection(std::int16_t connection, const std::string& hostAddress, const std::string& login);
void RloginCloseConnection(std::int16_t connection);
void RloginSendData(std::int16_t connection, const std::string& text);
void RloginBufferData(std::int16_t connection);
// Takes one line out of the connection's buffer ("" when none is complete).
void RloginGetData(std::int16_t connection, std::string& line);
// Drops everything received on the connection and not yet taken, a piece of
// a line included, logging it in debug mode: what waits before a command
// answers an earlier one.
void RloginDiscardUnread(std::int16_t connection);
RloginChannel* RloginChannelOf(std::int16_t connection);

// --- The connection layer.
void JeolRloginOpenConnection(const std::string& hostName, const std::string& hostAddress, const std::string& login,
                              const std::string& lineEnd, const std::string& prompt);
void JeolRloginCloseConnection();
// Waits until every connection has logged in, running `check` on each once
// it has (the crystal check); fails naming the connection whose login failed
// or timed out.
void JeolRloginAwaitLogins(void (*check)(std::int16_t connection));
void JeolRloginStringOutput(std::int16_t connection, const std::string& text);
void JeolRloginStringInput(std::int16_t connection, std::string& line);
void JeolRloginStringClear(std::int16_t connection);
void JeolRloginWaitPrompt(std::int16_t connection);
// Waits for the reply whose leading words are `sought` (any case); `reply`
// is the rest of its line after the first word, with its leading blank.
void JeolRloginWaitString(std::int16_t connection, std::string& reply, const std::string& sought);
bool RloginRepliesTo(const std::string& line, const std::string& sought);
void JeolRloginWaitStringEcho(std::int16_t connection, const std::string& sent);
void JeolRloginSendCommand(JeolRloginCommand& command);
void JeolRloginWaitResponse(JeolRloginCommand& command);
void JeolRloginGetResponse(std::int16_t option, std::int16_t connection, JeolRloginCommand& command);
void JeolRloginStripPrompt(std::string& line, std::string& promptPart);
// Parses one reply line (prompt part removed) received on `connection`;
// a malformed line is reported naming it and the connection.
JeolRloginCommand JeolRloginParseReply(const std::string& line, std::int16_t connection);
// The command line of a record: "xm_command spc_posit 2 2".
std::string JeolRloginCommandLine(const JeolRloginCommand& command);
// Writes the debug trace of a record to the log.
void JeolRloginTraceCommand(const JeolRloginCommand& command, bool outgoing);

}  // namespace tarvelin
