/*
 * Runs the numbered connections to the instrument computer, 0 for the column and one more for each
 * tunable spectrometer, from login to the exchange of commands and replies. Channel signals move
 * received text into a buffer per connection and step its login state, while the wait functions
 * pump the event loop and take lines from that buffer until a match, an abort, a closed connection
 * or a deadline. Raw lines are settled by a prompt, commands by a reply taken from the shared
 * mailboxes. A started connection left unsettled is logged in afresh before its next line. Opening
 * must be followed by JeolRloginAwaitLogins, which marks connections as started.
 */
#include "drivers/jeol_rlogin/rlogin_link.h"

#include <array>
#include <memory>
#include <sstream>
#include <utility>

#include "base/clock.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "drivers/jeol_rlogin/rlogin_channel.h"
#include "instrument/interface_types.h"

namespace tarvelin {

namespace {

// The clock counts in days, so seconds are divided by this before they are added: 43200 seconds
// move a deadline by 0.5.
constexpr double kLinkDay = 86400.0;

double LinkNow() { return Clock().Now(); }
double LinkAfter(double seconds) { return LinkNow() + seconds / kLinkDay; }

std::string Conn(std::int16_t c) { return "[" + std::to_string(c) + "]"; }

// LinkFail searches messages for exactly this text, so a message that should not name the computer
// twice must build it with this function.
std::string At() { return RloginLink.HostAddress + " port " + std::to_string(RloginPorts().remotePort); }

// A failure of the link names the instrument computer it is about, once
// there is one.
[[noreturn]] void LinkFail(std::string_view title, const std::string& text) {
    // True also when no host is known yet, as there is then nothing to add. A text that already
    // holds the host and port is passed on unchanged.
    const bool named = RloginLink.HostAddress.empty() || text.find(At()) != std::string::npos;
    RloginFail(title, named ? text : text + RloginWhere());
}

// Made by the first start and kept for the program's life, like the
// controls of the main window they stand for; never destroyed at exit, when
// the event loop that owns their notifiers has already ended.
std::array<std::unique_ptr<RloginChannel>, kRloginMaxConnection + 1>& RloginLinkChannels() {
    static auto* channels = new std::array<std::unique_ptr<RloginChannel>, kRloginMaxConnection + 1>();
    return *channels;
}

// Accepts 0 up to LastConnection, provided the channel has been made: with three spectrometers, 0
// to 3. The functions that index the per-connection arrays rely on this check having passed.
void CheckConnection(std::string_view title, std::int16_t c) {
    if (c < 0 || c > RloginLink.LastConnection || !RloginLinkChannels()[static_cast<std::size_t>(c)])
        LinkFail(title, "Jeol Rlogin interface " + Conn(c) + " is not open");
}

// Must agree with RloginGetData on what a line is: with an empty line end any buffered text counts
// as one.
bool RloginLinkHasLine(std::int16_t c) {
    const std::string& end = RloginLink.RloginLineEnd;
    return end.empty() ? !RloginLink.RloginBuffers[c].empty()
                       : RloginLink.RloginBuffers[c].find(end) != std::string::npos;
}

// A wait on a connection that closed would run to its deadline for
// nothing: it fails at once, once the lines that arrived before are taken.
void CheckOpen(std::string_view title, std::int16_t c) {
    const RloginState s = RloginLink.States[c];
    if ((s == RloginState::Closed || s == RloginState::Failed) && !RloginLinkHasLine(c))
        LinkFail(title, "The connection of Jeol Rlogin interface " + Conn(c) + " is closed");
}

// Called on each turn of a wait. The exception leaves the wait without settling the connection, so
// on a started one the next line sent first causes a new login, and the late answer cannot be
// mixed up with a new one.
void StopOnAbort() {
    if (!WaitStopped()) return;
    Operator().StatusAutoHide();
    throw Abort{};
}

void RloginLinkDebug(const std::string& line) {
    if (Flags.DebugMode) IOWriteLog(line);
}

// --- The login of one connection, driven by its channel's signals.

void LoginFailed(std::int16_t c, const std::string& why) {
    // The reason and the Failed state are stored before Disconnect, which emits Closed at once.
    // OnClosed then finds Failed and leaves the reason alone; in the other order it would write
    // its own text over it.
    RloginLink.LoginFailures[c] = why;
    RloginLink.States[c] = RloginState::Failed;
    if (RloginChannel* ch = RloginChannelOf(c)) ch->Disconnect();
}

// Steps the login as far as the buffered text allows and returns when more is needed; it is called
// again with each arrival. In states other than the two handled here it does nothing, so after the
// login data simply collects in the buffer.
void Advance(std::int16_t c) {
    RloginState& state = RloginLink.States[c];
    std::string& buffer = RloginLink.RloginBuffers[c];
    if (state == RloginState::AwaitingPassword) {
        // The request is sought in the raw buffer, not in a finished line, because the server
        // leaves the cursor behind it and sends no line end.
        if (UCase(buffer).find("PASSWORD:") == std::string::npos) return;
        const std::string password = Trim(Settings.RloginPasswordText);
        if (password.empty()) {
            LoginFailed(c, "Password is blank");
            return;
        }
        RloginChannelOf(c)->SendSecret(password + RloginLink.RloginLineEnd);
        // Removes the request just answered. Left in the buffer, it would be found again below and
        // taken for a second request, which means a refused password.
        buffer.clear();
        RloginLinkDebug("Jeol Rlogin " + Conn(c) + " password negotiated");
        RloginLinkDebug("Jeol Rlogin " + Conn(c) + " waiting for prompt");
        state = RloginState::AwaitingPrompt;
        // The wait for the prompt gets a full period of its own, whatever the password request
        // took.
        RloginLink.RloginLoginDeadlines[c] = LinkAfter(kRloginLoginSeconds);
    }
    if (state == RloginState::AwaitingPrompt) {
        for (;;) {
            // A second request means the password was refused; it may come
            // without a line end.
            if (UCase(buffer).find("PASSWORD:") != std::string::npos) {
                LoginFailed(c, "The password was refused on Jeol Rlogin interface " + Conn(c));
                return;
            }
            // Greeting lines before the prompt are taken and dropped one at a time. An empty
            // result ends this pass, and the next data resumes it.
            std::string line;
            RloginGetData(c, line);
            if (line.empty()) return;
            std::string prompt;
            JeolRloginStripPrompt(line, prompt);
            if (!prompt.empty()) {
                RloginLinkDebug("Jeol Rlogin " + Conn(c) + " prompt received");
                state = RloginState::LoggedIn;
                return;
            }
        }
    }
}

// Qt does not support exceptions thrown out of a slot through its event loop, so each of the
// handlers below runs its body in here.
template <class F>
void RloginLinkHandler(F&& body) {
    try {
        std::forward<F>(body)();
    } catch (const std::exception&) {
        // A handler of the event loop reports nothing: the wait that needs
        // the connection finds it failed or closed.
    } catch (const Abort&) {
    }
}

// The state moves to AwaitingPassword before the first data is handled, since the channel emits
// Connected ahead of DataArrived even when both come from one packet.
void OnConnected(int c) {
    RloginLinkHandler([c] {
        const auto n = static_cast<std::int16_t>(c);
        RloginLinkDebug("Jeol Rlogin " + Conn(n) + " connection made");
        RloginLink.States[n] = RloginState::AwaitingPassword;
        RloginLink.RloginLoginDeadlines[n] = LinkAfter(kRloginLoginSeconds);
        Advance(n);
    });
}

void OnData(int c) {
    RloginLinkHandler([c] {
        const auto n = static_cast<std::int16_t>(c);
        RloginBufferData(n);
        Advance(n);
    });
}

// The state at the moment of closing decides the message: how far the login had come tells a
// failed connection from an early close or a refused password. Idle, Closed and Failed fall to the
// default, so a close asked for by RloginCloseConnection or following a recorded failure changes
// nothing.
void OnClosed(int c) {
    RloginLinkHandler([c] {
        const auto n = static_cast<std::int16_t>(c);
        RloginState& state = RloginLink.States[n];
        switch (state) {
            case RloginState::Connecting:
                // LastErrors already holds the socket's reason here, because the channel emits
                // Failed before Closed.
                LoginFailed(n, "Connection to " + At() + " on Jeol Rlogin interface " + Conn(n) +
                                   " failed" +
                                   (RloginLink.LastErrors[n].empty() ? "" : ": " + RloginLink.LastErrors[n]));
                break;
            case RloginState::AwaitingPassword:
                LoginFailed(n, "Jeol Rlogin interface " + Conn(n) + " closed the connection before the login");
                break;
            case RloginState::AwaitingPrompt:
                LoginFailed(
                    n, "The password was refused on Jeol Rlogin interface " + Conn(n) + ": the connection was closed");
                break;
            case RloginState::LoggedIn:
            case RloginState::Ready:
                IOWriteLog("Jeol Rlogin " + Conn(n) + " connection closed");
                state = RloginState::Closed;
                break;
            default:
                break;
        }
    });
}

// Only records and logs the error. The Closed signal that ends a connection changes the state, so
// an error on a link that stays up does not end its waits.
void OnFailed(int c, int code, const QString& text) {
    RloginLinkHandler([&] {
        if (c >= 0 && c <= kRloginMaxConnection)
            RloginLink.LastErrors[static_cast<std::int16_t>(c)] = text.toStdString();
        IOWriteLog("Jeol Rlogin [" + std::to_string(c) + "] error " + std::to_string(code) + ": " + text.toStdString());
    });
}

// Splits at the places MiscParseStringToString chooses. The loop relies on that call taking the
// word out of rest; otherwise it would not end.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string rest = Trim(line);
    while (!rest.empty()) {
        std::string word;
        MiscParseStringToString(rest, word);
        words.push_back(word);
        rest = Trim(rest);
    }
    return words;
}

std::string ReplyText(const std::string& line, std::int16_t c) {
    return "Reply (" + line + ") on Jeol Rlogin interface " + Conn(c);
}

}  // namespace

ReplyMailbox<RloginMailKey, JeolRloginCommand>& JeolRloginMailboxes() {
    static ReplyMailbox<RloginMailKey, JeolRloginCommand> boxes;
    return boxes;
}

// Replies to these commands are filed per spectrometer, the others under 0. A command missing from
// this list would share one slot among the spectrometers, and its replies would not have their
// spectrometer number checked.
bool RloginIsSpectrometerCommand(const std::string& name) {
    for (const char* n : {"spc_posit", "spc_cryst", "spc_displ", "spc_pha", "spc_xrcnt", "spc_xrtim", "spc_cryname"})
        if (name == n) return true;
    return false;
}

// JeolRloginParseReply fails on a name outside both lists, so a new command must be added here or
// to the spectrometer list before its reply can be read. The comparison is exact, with names in
// lower case.
bool RloginIsKnownCommand(const std::string& name) {
    if (RloginIsSpectrometerCommand(name)) return true;
    for (const char* n : {"stg_posit", "stg_displ", "stg_bmcur", "eos_pcd", "eos_acc", "eos_pd", "eos_mg"})
        if (name == n) return true;
    return false;
}

// Does nothing while NoBlankDepth is raised, which lets an operation fail without a Faraday
// command being sent in turn.
void JeolRloginBlank() {
    if (RloginLink.NoBlankDepth > 0) return;
    JeolRloginFaraday(1);
}

namespace {
// Whether connection `c` must log in again before it carries a line.
bool MustLogInAgain(std::int16_t c) {
    // Must stay in step with the test in RloginSettle: it foretells whether a send on this
    // connection would start a new login.
    const RloginState s = RloginLink.States[c];
    const bool open = s == RloginState::Ready || s == RloginState::LoggedIn;
    return RloginLink.Started[c] && (!open || RloginLink.Unsettled[c]);
}
}  // namespace

// Blanks the beam and then reports, and copes with the blanking itself failing. Example: a reply
// on connection 2 times out, BlankDepth becomes 1 and the Faraday command goes out; if that fails
// too, this function is entered again, stores its text in BlankFailure and throws Abort. The outer
// call catches it, adds the stored text and shows one message for both failures.
void RloginFail(std::string_view title, std::string_view text) {
    if (RloginLink.BlankDepth > 0) {
        // The blank of a report in progress: said there.
        RloginLink.BlankFailure = std::string(text);
        RloginLink.LoginAgainFailed = false;
        throw Abort{};
    }
    std::string shown(text);
    // Reading the flag also clears it, so it affects this report only and not a later, unrelated
    // one.
    const bool loginFailed = std::exchange(RloginLink.LoginAgainFailed, false);
    if (RloginLink.NoBlankDepth == 0) {
        if (loginFailed && MustLogInAgain(0)) {
            // The column's connection would try the same instrument computer
            // again and wait as long for nothing.
            shown += ". The beam could not be blanked: the column's connection cannot log in either";
        } else {
            // Emptied first, so that the text added below can come only from this attempt to
            // blank.
            RloginLink.BlankFailure.clear();
            ++RloginLink.BlankDepth;
            try {
                JeolRloginFaraday(1);
            } catch (const Abort&) {
            }
            --RloginLink.BlankDepth;
            if (!RloginLink.BlankFailure.empty())
                shown += ". The beam could not be blanked: " + std::exchange(RloginLink.BlankFailure, {});
        }
    }
    // Must not return: LinkFail is declared noreturn and its callers go on as if their check had
    // held.
    VendorReport(title, shown);
}

std::string RloginWhere() { return RloginLink.HostAddress.empty() ? std::string() : " (" + At() + ")"; }

std::string RloginReplyWhere(const JeolRloginCommand& reply, std::int16_t c) {
    return ": reply (" + reply.ResponseString + ") on Jeol Rlogin interface " + Conn(c) + RloginWhere();
}

namespace {

// Logs connection `c` in afresh on the instrument computer it had. What the
// old connection still had to say goes with it: no late echo or reply of a
// line given up can reach the new one.
void LinkReconnect(std::string_view title, std::int16_t c) {
    // Messages and the awaited echo of the old login are emptied first, so that a failure below
    // reports its own cause. Unsettled is raised until the login succeeds, so that a stop halfway
    // leads to another login before the next line.
    RloginLink.AwaitedEchoes[c].clear();
    RloginLink.LoginFailures[c].clear();
    RloginLink.LastErrors[c].clear();
    RloginLink.Unsettled[c] = true;
    RloginOpenConnection(c, RloginLink.HostAddress, RloginLink.Login);
    std::string why;
    // An empty reason means the login is still under way. The events pumped here run the channel
    // handlers, which move the state that the switch then looks at.
    while (why.empty()) {
        PumpEvents();
        StopOnAbort();
        switch (RloginLink.States[c]) {
            case RloginState::LoggedIn:
            case RloginState::Ready:
                RloginLink.States[c] = RloginState::Ready;
                RloginLink.Unsettled[c] = false;
                IOWriteLog("Jeol Rlogin " + Conn(c) + " logged in again to " + At());
                return;
            case RloginState::Failed:
                // The socket's own error says more than the general login text, so it is preferred
                // when there is one.
                why = !RloginLink.LastErrors[c].empty() ? RloginLink.LastErrors[c] : RloginLink.LoginFailures[c];
                if (why.empty()) why = "the login failed";
                break;
            case RloginState::Idle:
            case RloginState::Closed: why = "the connection was closed during the login"; break;
            case RloginState::Connecting:
            case RloginState::AwaitingPassword:
            case RloginState::AwaitingPrompt:
                if (LinkNow() > RloginLink.RloginLoginDeadlines[c])
                    why = "no login within " + std::to_string(static_cast<int>(kRloginLoginSeconds)) + " seconds";
                break;
        }
    }
    // Tells RloginFail that the computer did not answer a login, so it does not wait through a
    // second one on the column's connection merely to blank the beam.
    RloginLink.LoginAgainFailed = true;
    LinkFail(title, "Jeol Rlogin interface " + Conn(c) + " could not log in again to " + At() + " (" + why +
                        "). Check that the instrument computer is running and reachable; the next command tries "
                        "again, or start the program again to restart the interface");
}

}  // namespace

// Call this before sending. An open connection with nothing outstanding passes at once; a started
// one that closed or still owes an answer is logged in again, which may take as long as a login.
// One that is open but not yet started passes even if unsettled, so that the check run by
// JeolRloginAwaitLogins can send its lines. One neither open nor started is refused.
void RloginSettle(std::string_view title, std::int16_t c) {
    CheckConnection(title, c);
    const RloginState s = RloginLink.States[c];
    const bool open = s == RloginState::Ready || s == RloginState::LoggedIn;
    if (open && (!RloginLink.Unsettled[c] || !RloginLink.Started[c])) return;
    if (!RloginLink.Started[c])
        LinkFail(title, "Nothing can be sent on Jeol Rlogin interface " + Conn(c) + ": it is not logged in");
    IOWriteLog("Jeol Rlogin " + Conn(c) + " is logged in again before the next line: " +
               (open ? "the answer to the line before never came" : "the connection was closed"));
    LinkReconnect(title, c);
}

// --- Control layer.

RloginChannel* RloginChannelOf(std::int16_t c) {
    // Tests against the size of the table, not LastConnection, and gives null for a number outside
    // it or a channel not made, so callers that cannot be sure must test the result.
    if (c < 0 || c > kRloginMaxConnection) return nullptr;
    return RloginLinkChannels()[static_cast<std::size_t>(c)].get();
}

static_assert(kRloginMaxConnection == kRloginMaxSpectrometers,
              "one connection for each spectrometer beside the column's");

void RloginInitConnection(const std::string& lineEnd) {
    // The interface start refuses more; a connection table read past its end
    // would call a channel that does not exist.
    if (Settings.NumberOfTunableSpecs < 0 || Settings.NumberOfTunableSpecs > kRloginMaxConnection)
        ThrowRunTimeError(kSubscriptOutOfRange);
    // Connection 0 is the column's, so the number of spectrometers is also the last index: 5
    // spectrometers use 0 to 5, six connections.
    RloginLink.LastConnection = static_cast<std::int16_t>(Settings.NumberOfTunableSpecs);
    for (std::int16_t c = 0; c <= kRloginMaxConnection; ++c) {
        RloginLink.RloginBuffers[c].clear();
        RloginLink.States[c] = RloginState::Idle;
        RloginLink.LoginFailures[c].clear();
        RloginLink.LastErrors[c].clear();
        RloginLink.AwaitedEchoes[c].clear();
        RloginLink.Unsettled[c] = false;
        RloginLink.Started[c] = false;
        auto& channel = RloginLinkChannels()[static_cast<std::size_t>(c)];
        if (c > RloginLink.LastConnection) {
            // Destroying a surplus channel also closes its socket. Its destructor keeps the
            // socket's signals back, so OnClosed does not run for it.
            channel.reset();
            continue;
        }
        // An existing channel is kept with its signal connections. Connecting them again at a
        // second start would run each handler twice for one event.
        if (!channel) {
            channel = std::make_unique<RloginChannel>(c);
            QObject::connect(channel.get(), &RloginChannel::Connected, OnConnected);
            QObject::connect(channel.get(), &RloginChannel::DataArrived, [](int n, qint64) { OnData(n); });
            QObject::connect(channel.get(), &RloginChannel::Closed, OnClosed);
            QObject::connect(channel.get(), &RloginChannel::Failed, OnFailed);
        }
    }
    // Replies filed during an earlier run must not answer commands of this one.
    JeolRloginMailboxes().Clear();
    RloginLink.RloginLineEnd = lineEnd;
}

void RloginOpenConnection(std::int16_t c, const std::string& hostAddress, const std::string& login) {
    constexpr std::string_view title = "RloginOpenConnection";
    CheckConnection(title, c);
    RloginChannel* channel = RloginChannelOf(c);
    // The old connection is closed, and its Closed signal handled, before the state becomes
    // Connecting below. In the other order OnClosed would take the old closing for a failure of
    // the new attempt.
    if (channel->Open()) {
        channel->Disconnect();
        PumpEvents();
    }
    std::string error;
    RloginLink.States[c] = RloginState::Connecting;
    RloginLink.RloginLoginDeadlines[c] = LinkAfter(kRloginLoginSeconds);
    // Returns once the attempt is under way, not when it is logged in: the caller must wait with
    // JeolRloginAwaitLogins or a loop like that of LinkReconnect. False here means that no local
    // port could be bound.
    if (!channel->Open(Trim(hostAddress), Trim(login), error)) {
        RloginLink.States[c] = RloginState::Failed;
        LinkFail(title, "Jeol Rlogin interface " + Conn(c) + " cannot connect: " + error);
    }
}

void RloginCloseConnection(std::int16_t c) {
    if (RloginChannel* channel = RloginChannelOf(c)) {
        // Closed is set ahead of Disconnect, so OnClosed sees an intended close and logs nothing.
        // With Started false, RloginSettle refuses later lines and does not log in again.
        RloginLink.States[c] = RloginState::Closed;
        RloginLink.Started[c] = false;
        if (channel->Open()) {
            channel->Disconnect();
            PumpEvents();
        }
    }
}

// The lowest send: no login check, no discarding and no record of an expected answer. Lines that
// need an answer go through JeolRloginStringOutput or JeolRloginSendCommand, which do those
// things.
void RloginSendData(std::int16_t c, const std::string& text) {
    if (text.empty()) return;
    RloginChannel* channel = RloginChannelOf(c);
    if (!channel) ThrowRunTimeError(kInvalidCall);
    channel->Send(text);
}

void RloginBufferData(std::int16_t c) {
    // Appended, not assigned, because one line may arrive in several pieces.
    if (RloginChannel* channel = RloginChannelOf(c)) RloginLink.RloginBuffers[c] += channel->Read();
}

// Takes at most one line and does not wait. With the end CR LF, a buffer of "abc", CR LF, "de"
// gives "abc" and keeps "de" until its own end arrives. An empty result means either no complete
// line or a blank one, which callers cannot tell apart.
void RloginGetData(std::int16_t c, std::string& line) {
    line.clear();
    std::string& buffer = RloginLink.RloginBuffers[c];
    if (buffer.empty()) return;
    const std::string& end = RloginLink.RloginLineEnd;
    if (end.empty()) {
        line = Trim(buffer);
        buffer.clear();
        return;
    }
    const auto at = buffer.find(end);
    if (at == std::string::npos) return;
    line = Trim(buffer.substr(0, at));
    // Only the line taken is trimmed: the start of the next line may be a
    // piece of a reply whose blanks separate its words.
    buffer.erase(0, at + end.size());
    // A stray carriage return before the next line goes; an empty line
    // stays a line of its own.
    if (!buffer.empty() && buffer.front() == '\r' && buffer.rfind(end, 0) != 0) buffer.erase(0, 1);
}

// Called just before a line is sent, so that what is read afterwards was not already waiting. The
// channel's own pending text is fetched first, or it would turn up after the discard.
void RloginDiscardUnread(std::int16_t c) {
    RloginBufferData(c);
    std::string& buffer = RloginLink.RloginBuffers[c];
    if (buffer.empty()) return;
    if (Flags.DebugMode) {
        const std::string& end = RloginLink.RloginLineEnd;
        for (std::size_t at = 0; at < buffer.size();) {
            const auto next = end.empty() ? std::string::npos : buffer.find(end, at);
            const std::string piece = buffer.substr(at, next == std::string::npos ? std::string::npos : next - at);
            if (!Trim(piece).empty()) IOWriteLog("JEOL Rlogin " + Conn(c) + " STRING (discarded): " + Trim(piece));
            // Steps over the line end to the next piece; a last piece without an end moves the
            // position to the buffer's size and finishes the loop.
            at = next == std::string::npos ? buffer.size() : next + end.size();
        }
    }
    buffer.clear();
}

// --- Connection layer.

void JeolRloginOpenConnection(const std::string& hostName, const std::string& hostAddress, const std::string& login,
                              const std::string& lineEnd, const std::string& prompt) {
    // The prompt must be in place before events are handled, since the login is judged complete by
    // finding it in a line.
    RloginLink.RloginPrompt = prompt;
    RloginInitConnection(lineEnd);
    // The name wins over the address when it is not blank. The choice is kept with the login for
    // reconnecting and for the messages.
    const std::string host = Trim(hostName).empty() ? hostAddress : hostName;
    RloginLink.HostAddress = host;
    RloginLink.Login = login;
    // The attempts are started one after another without waiting for a login, so the logins then
    // run side by side.
    for (std::int16_t c = 0; c <= RloginLink.LastConnection; ++c) {
        RloginOpenConnection(c, host, login);
        RloginLinkDebug("Jeol Rlogin " + Conn(c) + " interface opened");
    }
}

void JeolRloginCloseConnection() {
    for (std::int16_t c = 0; c <= RloginLink.LastConnection; ++c) {
        RloginCloseConnection(c);
        RloginLinkDebug("Jeol Rlogin " + Conn(c) + " connection closed");
    }
}

// Goes round the connections until each is Ready, and fails on the first that failed, closed or
// ran past its deadline. The deadline is renewed at each login step, so a slow connection is
// measured by its current step and not by the whole login. For connections already Ready the
// continue skips the line that marks the round as unfinished.
void JeolRloginAwaitLogins(void (*check)(std::int16_t)) {
    for (;;) {
        PumpEvents();
        StopOnAbort();
        bool all = true;
        for (std::int16_t c = 0; c <= RloginLink.LastConnection; ++c) {
            const RloginState state = RloginLink.States[c];
            const bool late = LinkNow() > RloginLink.RloginLoginDeadlines[c];
            switch (state) {
                case RloginState::Ready: continue;
                case RloginState::Failed:
                    // The title is chosen by comparing text, so this string must stay identical to
                    // the one that Advance passes to LoginFailed.
                    LinkFail(
                        RloginLink.LoginFailures[c] == "Password is blank" ? "RloginPassword" : "JeolRloginPassword",
                        RloginLink.LoginFailures[c]);
                case RloginState::Idle:
                case RloginState::Closed:
                    LinkFail("JeolRloginPassword",
                               "The connection of Jeol Rlogin interface " + Conn(c) + " is closed");
                case RloginState::Connecting:
                    if (late)
                        LinkFail("RloginOpenConnection", "Connection to " + At() +
                                                               " on Jeol Rlogin interface " + Conn(c) + " timed out");
                    break;
                case RloginState::AwaitingPassword:
                    if (late)
                        LinkFail("RloginPassword",
                                   "Password request wait on Jeol Rlogin interface " + Conn(c) + " timed out");
                    break;
                case RloginState::AwaitingPrompt:
                    if (late)
                        LinkFail("JeolRloginGetPrompt",
                                   "Prompt wait after login on Jeol Rlogin interface " + Conn(c) + " timed out");
                    break;
                case RloginState::LoggedIn:
                    // Runs once for a connection, after its login and before it counts as Ready
                    // and Started. If it throws, both stay unset. A null pointer skips it.
                    if (check) check(c);
                    RloginLink.States[c] = RloginState::Ready;
                    RloginLink.Started[c] = true;
                    continue;
            }
            all = false;
        }
        if (all) return;
    }
}

// Sends a raw line and returns when its echo has come, not its answer. The caller must go on to
// JeolRloginWaitPrompt: until a prompt is seen a started connection stays unsettled, and the next
// send would log in again. A blank text sends nothing, so there is no prompt to wait for.
void JeolRloginStringOutput(std::int16_t c, const std::string& text) {
    constexpr std::string_view title = "JeolRloginStringOutput";
    VendorGuard(JeolRloginBlank, title, [&] {
        if (Trim(text).empty()) return;
        RloginSettle(title, c);
        RloginDiscardUnread(c);
        // Settled by the prompt that ends the line's answer.
        RloginLink.Unsettled[c] = true;
        RloginLinkDebug("JEOL Rlogin " + Conn(c) + " STRING (raw output): " + text);
        // The end added here must be two characters long, because JeolRloginWaitStringEcho cuts
        // exactly two off to get the text it looks for.
        const std::string sent = text + "\r\n";
        RloginSendData(c, sent);
        JeolRloginWaitStringEcho(c, sent);
    });
}

// Takes a line already buffered and returns an empty one when there is none; pumping events is the
// caller's part. A line with "error" in it, in upper or lower case, ends the operation, whichever
// wait was reading.
void JeolRloginStringInput(std::int16_t c, std::string& line) {
    constexpr std::string_view title = "JeolRloginStringInput";
    VendorGuard(JeolRloginBlank, title, [&] {
        RloginGetData(c, line);
        if (!line.empty()) RloginLinkDebug("JEOL Rlogin " + Conn(c) + " STRING (raw input): " + line);
        if (UCase(line).find("ERROR") != std::string::npos)
            LinkFail(title, "String response error (" + line + ") on Jeol Rlogin interface " + Conn(c));
    });
}

// The echo may stand behind a prompt on its line, so the sent text is searched for within the line
// and case is ignored. For a sent "abc" the line "host]%> ABC" counts. Lines that come before the
// echo are dropped.
void JeolRloginWaitStringEcho(std::int16_t c, const std::string& sent) {
    constexpr std::string_view title = "JeolRloginWaitStringEcho";
    const std::string sought = UCase(sent.size() >= 2 ? sent.substr(0, sent.size() - 2) : std::string());
    RloginLink.RloginEchoDeadlines[c] = LinkAfter(kRloginEchoSeconds);
    for (;;) {
        PumpEvents();
        StopOnAbort();
        std::string line;
        JeolRloginStringInput(c, line);
        if (!line.empty() && UCase(line).find(sought) != std::string::npos) {
            RloginLinkDebug("JEOL Rlogin " + Conn(c) + " STRING (echo): " + line);
            return;
        }
        // Checked after the line was looked at, so an answer that arrived just before the
        // connection closed is still accepted.
        CheckOpen(title, c);
        if (LinkNow() > RloginLink.RloginEchoDeadlines[c])
            LinkFail(title, "String echo wait on Jeol Rlogin interface " + Conn(c) + " timed out waiting for " +
                                  sent.substr(0, sent.size() >= 2 ? sent.size() - 2 : 0));
    }
}

// Drops lines until one holds the prompt, and with that settles the connection. Answers the caller
// wants must therefore be taken with JeolRloginWaitString before this is called.
void JeolRloginWaitPrompt(std::int16_t c) {
    constexpr std::string_view title = "JeolRloginWaitPrompt";
    RloginLink.RloginPromptDeadlines[c] = LinkAfter(kRloginPromptSeconds);
    // Until the prompt comes, what the connection brings may belong to the
    // line before.
    RloginLink.Unsettled[c] = true;
    for (;;) {
        PumpEvents();
        StopOnAbort();
        std::string line, prompt;
        JeolRloginStringInput(c, line);
        JeolRloginStripPrompt(line, prompt);
        if (!prompt.empty()) {
            RloginLinkDebug("JEOL Rlogin " + Conn(c) + " PROMPT (response): " + prompt + line);
            RloginLink.Unsettled[c] = false;
            return;
        }
        CheckOpen(title, c);
        if (LinkNow() > RloginLink.RloginPromptDeadlines[c])
            LinkFail(title, "Prompt response wait on Jeol Rlogin interface " + Conn(c) + " timed out");
    }
}

// Compares whole words from the start, ignoring case; the line may go on after them. "Stage Focus
// 1" answers "STAGE FOCUS", "STAGE" alone does not, and an empty sought text matches nothing.
bool RloginRepliesTo(const std::string& line, const std::string& sought) {
    // The reply's leading words must be the words sought: a text found
    // anywhere would take "ACC 15.0" for "CC" and "OFF" for "OF".
    std::istringstream have(UCase(line)), want(UCase(sought));
    std::string h, w;
    bool any = false;
    while (want >> w) {
        if (!(have >> h) || h != w) return false;
        any = true;
    }
    return any;
}

// Gives back the matching line without its prompt and first word, so a reply "ACC 15.0" to "ACC"
// yields the 15.0. After a sought text of two words the second is still in the result. Other lines
// are dropped, and the connection stays unsettled until JeolRloginWaitPrompt has run.
void JeolRloginWaitString(std::int16_t c, std::string& reply, const std::string& sought) {
    constexpr std::string_view title = "JeolRloginWaitString";
    const std::string wanted = UCase(sought);
    // The stage focus has a time limit of its own; other answers share that of the prompt.
    RloginLink.RloginPromptDeadlines[c] =
        LinkAfter(wanted == "STAGE FOCUS" ? kRloginStageFocusSeconds : kRloginPromptSeconds);
    for (;;) {
        PumpEvents();
        StopOnAbort();
        std::string line;
        JeolRloginStringInput(c, line);
        std::string body = line, promptPart;
        JeolRloginStripPrompt(body, promptPart);
        if (RloginRepliesTo(body, wanted)) {
            RloginLinkDebug("JEOL Rlogin " + Conn(c) + " STRING (response): " + line);
            std::string word;
            MiscParseStringToString(body, word);
            reply = body;
            return;
        }
        CheckOpen(title, c);
        if (LinkNow() > RloginLink.RloginPromptDeadlines[c])
            LinkFail(title,
                       "String response wait on Jeol Rlogin interface " + Conn(c) + " timed out waiting for " + sought);
    }
}

// Empties the lines already buffered. Events are not pumped here, so what the line end sent below
// brings back arrives later and is removed by the discard before the next send.
void JeolRloginStringClear(std::int16_t c) {
    constexpr std::string_view title = "JeolRloginStringClear";
    VendorGuard(JeolRloginBlank, title, [&] {
        CheckConnection(title, c);
        RloginLink.RloginClearDeadlines[c] = LinkAfter(kRloginClearSeconds);
        if (RloginLink.States[c] == RloginState::Ready) RloginSendData(c, RloginLink.RloginLineEnd);
        for (;;) {
            std::string line;
            JeolRloginStringInput(c, line);
            if (line.empty()) return;
            RloginLinkDebug("JEOL Rlogin " + Conn(c) + " STRING (clear): " + line);
            // Bounds the loop by time, however many lines are waiting.
            if (LinkNow() > RloginLink.RloginClearDeadlines[c])
                LinkFail(title, "String clear on Jeol Rlogin interface " + Conn(c) + " timed out");
        }
    });
}

// Builds the line from the name, the option (1 sets, 2 reads), the unit and the values. Setting
// spc_posit on unit 3 to 120.5 gives "xm_command spc_posit 1 3 120.5"; unit 0 is left out, so
// reading eos_pcd gives "xm_command eos_pcd 2".
std::string JeolRloginCommandLine(const JeolRloginCommand& command) {
    std::string line = "xm_command " + Trim(command.CommandName) + " " + std::to_string(command.SetReadOption);
    if (command.UnitNumber > 0) line += " " + std::to_string(command.UnitNumber);
    for (const std::string& d : command.Data) line += " " + Trim(d);
    return line;
}

// Sends a command without waiting; JeolRloginWaitResponse takes the reply. The unit number also
// selects the connection. The text sent and the value count are stored in the command for the
// trace and the echo check.
void JeolRloginSendCommand(JeolRloginCommand& command) {
    constexpr std::string_view title = "JeolRloginSendCommand";
    const std::int16_t c = command.UnitNumber;
    // Comes first because it may log in again, which empties the awaited echo; noted before this,
    // the echo would be lost.
    RloginSettle(title, c);
    command.NumberOfData = static_cast<std::int16_t>(command.Data.size());
    command.CommandString = JeolRloginCommandLine(command);
    // A reply still filed from a wait that was stopped answers an earlier
    // line: it must not be taken for this one's.
    const std::string name = LCase(Trim(command.CommandName));
    JeolRloginMailboxes().Empty({name, command.SetReadOption, RloginIsSpectrometerCommand(name) ? c : std::int16_t{0}});
    JeolRloginTraceCommand(command, true);
    RloginDiscardUnread(c);
    // Kept in upper case to match the comparison in JeolRloginGetResponse. While it is set,
    // replies that arrive are treated as belonging to an earlier line.
    RloginLink.AwaitedEchoes[c] = UCase(command.CommandString);
    // Settled when its reply is taken.
    RloginLink.Unsettled[c] = true;
    RloginSendData(c, command.CommandString + RloginLink.RloginLineEnd);
}

// Reads the two shapes of a reply. "spc_posit SET 2 3 120.5" announces two values, 3 and 120.5,
// and the first names the spectrometer. "spc_posit SET -5 3" is an error reply with code -5 for
// unit 3 and no values. A line that fits neither shape is reported as a failure and not filed.
JeolRloginCommand JeolRloginParseReply(const std::string& line, std::int16_t c) {
    constexpr std::string_view title = "JeolRloginGetResponse";
    const std::vector<std::string> words = Words(line);
    if (words.size() < 3) LinkFail(title, ReplyText(line, c) + " is incomplete");
    JeolRloginCommand reply;
    reply.ResponseString = line;
    reply.CommandName = words[0];
    if (!RloginIsKnownCommand(reply.CommandName))
        LinkFail(title, "Unknown command response received: " + reply.CommandName);
    reply.SetOrReadString = words[1];
    // Anything but SET counts as a read, giving 2. The result is part of the mailbox key and must
    // equal the option of the command sent.
    reply.SetReadOption = UCase(words[1]) == "SET" ? 1 : 2;
    // Accepts a word only if it is a number without a fraction that fits 16 bits, because the
    // results are stored as int16: "3" passes, while "2.5" and "40000" fail.
    const auto whole = [&](std::size_t i) -> long {
        const auto v = ParseNumber(words[i]);
        if (!v || *v != static_cast<double>(static_cast<long>(*v)) || *v < -32768 || *v > 32767)
            LinkFail(title, ReplyText(line, c) + " holds " + words[i] + " where a whole number is expected");
        return static_cast<long>(*v);
    };
    const long third = whole(2);
    if (third < 0) {
        if (words.size() < 4) LinkFail(title, ReplyText(line, c) + " is incomplete");
        // An error reply is its code and unit alone: a word more is a line
        // of another shape, which no part of it can be trusted from.
        if (words.size() > 4)
            LinkFail(title, ReplyText(line, c) + " holds more than the code and unit of an error reply");
        reply.ErrorCode = static_cast<std::int16_t>(third);
        reply.UnitNumber = static_cast<std::int16_t>(whole(3));
        reply.NumberOfData = 0;
    } else {
        // The connection serves as the unit until a spectrometer command names its own below.
        reply.UnitNumber = c;
        // Fewer values than announced leave some unread, more shift which
        // word is which: either way the reply is not the one announced.
        if (static_cast<std::size_t>(third) != words.size() - 3)
            LinkFail(title, ReplyText(line, c) + " announces " + std::to_string(third) + " values and holds " +
                                  std::to_string(words.size() - 3));
        reply.NumberOfData = static_cast<std::int16_t>(third);
        reply.Data.assign(words.begin() + 3, words.begin() + 3 + third);
    }
    if (RloginIsSpectrometerCommand(reply.CommandName)) {
        long spectrometer = reply.UnitNumber;
        // An error reply holds no values, so its own unit number is used. Otherwise the first
        // value is the spectrometer, and it stays in Data as well, so the measured values begin at
        // the second entry.
        if (reply.NumberOfData > 0) spectrometer = whole(3);
        if (spectrometer < 1 || spectrometer > Settings.NumberOfTunableSpecs)
            LinkFail(title, ReplyText(line, c) + " names spectrometer " + std::to_string(spectrometer) +
                                  ", outside 1 to " + std::to_string(Settings.NumberOfTunableSpecs));
        reply.UnitNumber = static_cast<std::int16_t>(spectrometer);
    }
    return reply;
}

// One poll: takes at most one line, sorts it as echo, stale reply or reply, and then looks in the
// mailbox for the answer to the given command. With an option below 1 it only reads and files. If
// no reply is there, the command is left as it was.
void JeolRloginGetResponse(std::int16_t option, std::int16_t c, JeolRloginCommand& command) {
    PumpEvents();
    StopOnAbort();
    std::string line;
    // Also fetches text the channel holds that has not been moved by its signal yet.
    RloginBufferData(c);
    RloginGetData(c, line);
    if (!line.empty()) {
        std::string prompt;
        JeolRloginStripPrompt(line, prompt);
        // Works as a gate: while it holds text, the echo of the last command has not come and
        // replies are dropped as stale; once it is empty they are parsed and filed.
        std::string& awaited = RloginLink.AwaitedEchoes[c];
        if (!awaited.empty() && UCase(line).find(awaited) != std::string::npos) {
            // The echo of the line last sent, alone or after the piece of a
            // line that never ended: the replies after it are its.
            awaited.clear();
        } else if (line.rfind("xm_", 0) == 0) {
            // An echo, but not of the line last sent: on a settled
            // connection that line's own echo came back altered, and its
            // reply cannot be told from a stray one.
            if (!awaited.empty())
                LinkFail("JeolRloginGetResponse", "The echo (" + line + ") on Jeol Rlogin interface " + Conn(c) +
                                                      " is not the line sent (" + LCase(awaited) + ")");
        } else if (line.rfind("spc_", 0) == 0 || line.rfind("stg_", 0) == 0 || line.rfind("eos_", 0) == 0) {
            if (!awaited.empty()) {
                // Sent before the echo of the last command: an earlier line's
                // reply, late or repeated.
                RloginLinkDebug("JEOL Rlogin " + Conn(c) + " STRING (stale): " + line);
            } else {
                JeolRloginCommand parsed = JeolRloginParseReply(line, c);
                JeolRloginTraceCommand(parsed, false);
                // The slot follows the spectrometer named in the reply, not the connection it came
                // on. A reply for another spectrometer is thus kept for the wait that asks for it.
                const std::int16_t spectrometer =
                    RloginIsSpectrometerCommand(parsed.CommandName) ? parsed.UnitNumber : 0;
                // The key is built before the reply is moved into the mailbox, since it copies
                // fields from it.
                RloginMailKey key{parsed.CommandName, parsed.SetReadOption, spectrometer};
                JeolRloginMailboxes().File(key, std::move(parsed));
            }
        }
    }
    // Every poll looks into the slot: a reply filed by an earlier poll or
    // another wait is taken without waiting for one more line.
    if (option >= 1) {
        const std::string name = LCase(Trim(command.CommandName));
        const std::int16_t spectrometer = RloginIsSpectrometerCommand(name) ? command.UnitNumber : 0;
        if (auto filed = JeolRloginMailboxes().Take({name, option, spectrometer})) {
            // The filed reply replaces the whole command but carries no text of the line sent, so
            // that text is saved and put back.
            const std::string sent = command.CommandString;
            command = std::move(*filed);
            command.CommandString = sent;
            RloginLink.Unsettled[c] = false;
        }
    }
}

// Waits for the reply to a command already sent and overwrites the command with it. An error reply
// ends the wait like any other, so the caller must look at ErrorCode afterwards.
void JeolRloginWaitResponse(JeolRloginCommand& command) {
    constexpr std::string_view title = "JeolRloginWaitResponse";
    const std::int16_t c = command.UnitNumber;
    CheckConnection(title, c);
    RloginLink.RloginResponseDeadlines[c] = LinkAfter(kRloginReplySeconds);
    // Serves as the sign of arrival: a parsed reply has at least three words, the second of which
    // fills this field, so it stays empty until a reply is taken.
    command.SetOrReadString.clear();
    for (;;) {
        JeolRloginGetResponse(command.SetReadOption, c, command);
        if (!command.SetOrReadString.empty()) return;
        CheckOpen(title, c);
        if (LinkNow() > RloginLink.RloginResponseDeadlines[c])
            LinkFail(title, "Command response wait on Jeol Rlogin interface " + Conn(c) + " timed out waiting for " +
                                  command.CommandName);
    }
}

// Cuts a line behind the first prompt in it: with the prompt "]%>", the line "host]%> OK" gives
// "host]%>" as the prompt part and "OK" as the line. Without a prompt the part is empty, which is
// how callers test for it, and the line is only trimmed.
void JeolRloginStripPrompt(std::string& line, std::string& promptPart) {
    const std::string& prompt = RloginLink.RloginPrompt;
    const auto at = prompt.empty() ? std::string::npos : line.find(prompt);
    if (at == std::string::npos) {
        promptPart.clear();
        line = Trim(line);
        return;
    }
    promptPart = Trim(line.substr(0, at + prompt.size()));
    line = Trim(line.substr(at + prompt.size()));
}

// For a reply the command string logged is the line received. Values are listed only when the
// count is above 0, so an error reply shows its code and unit alone.
void JeolRloginTraceCommand(const JeolRloginCommand& command, bool outgoing) {
    if (!Flags.DebugMode) return;
    IOWriteLog("");
    if (outgoing) {
        IOWriteLog("JEOL Rlogin (Outgoing) Command " + command.CommandName + " is being sent");
        IOWriteLog("     Command String: " + command.CommandString);
    } else {
        IOWriteLog("JEOL Rlogin (Incoming) Command " + command.CommandName + " was received");
        IOWriteLog("     Command String: " + command.ResponseString);
    }
    IOWriteLog("     Set/Read Option: " + std::to_string(command.SetReadOption));
    IOWriteLog("     SetOrReadString: " + command.SetOrReadString);
    IOWriteLog("     Error Code: " + std::to_string(command.ErrorCode));
    IOWriteLog("     Unit Number: " + std::to_string(command.UnitNumber));
    if (command.NumberOfData > 0) {
        IOWriteLog("     Number of Data: " + std::to_string(command.NumberOfData));
        for (const std::string& d : command.Data) IOWriteLog("     Data: " + d);
    }
}

}  // namespace tarvelin
