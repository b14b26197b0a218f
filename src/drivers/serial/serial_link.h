#pragma once
// The serial line of the SESAME and Tracor controllers: one port, bytes
// 0..255 both ways, whole writes, one-byte reads that keep the window
// responsive, and the line errors the port's driver counts. Only one
// interface uses the port in a run of the program.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
inline constexpr std::int64_t kSerialReplyMs = static_cast<std::int64_t>(kSerialReplySeconds * 1000);
inline constexpr int kSerialBufferSize = 2048;
// How long one look for bytes may block, so that the window stays responsive
// while the controller answers.
inline constexpr int kSerialLookMilliseconds = 5;

// Opens the port with the Serial settings; false with the reason in `error`.
bool SerialLinkOpen(std::string& error);
bool SerialLinkIsOpen();
void SerialLinkClose();
// Writes all of `bytes`; false with the reason in `error`.
bool SerialLinkWrite(const std::string& bytes, std::string& error);
// Bytes received and not yet read.
std::int64_t SerialLinkWaiting();
// Lets a wait for a reply block up to `ms` of the program's clock for bytes
// to arrive, so that it does not spin; true when bytes are waiting.
bool SerialLinkAwaitBytes(int ms);

// One received byte. Each pass pumps events, then takes a byte when one is
// there. A line error shows its "CommSerialPort" box and the operator's stop
// ends the read without one (a refusal and a bare Abort); false when nothing came by
// `deadlineMs` on the program clock's millisecond count.
bool SerialLinkReadByte(unsigned char& byte, std::int64_t deadlineMs);
// The deadline of a reply awaited from now.
std::int64_t SerialLinkReplyDeadline();

// Each stretch of bytes a discard or a clear drops, in order, so that the
// driver can count the replies that went with them.
using SerialBytesSeen = std::function<void(std::string_view bytes)>;

// Drops what waits on the line now, before a command whose reply must not be
// taken from an earlier one; the number of bytes dropped. At most a few
// buffers go per call, so that a chattering line cannot hold it.
std::int64_t SerialLinkDiscard(const SerialBytesSeen& seen = nullptr);

// Drops what waits on the line, and goes on dropping while the controller
// keeps sending (events pumped between looks, the operator's stop honoured),
// so that no line of a flood can pass for the reply to the next command.
// False when it still sends at `deadlineMs`; `dropped` counts what went.
bool SerialLinkDiscardUntilQuiet(std::int64_t deadlineMs, std::int64_t& dropped, const SerialBytesSeen& seen = nullptr);

// Reads and drops bytes up to and including the next `end`, as the read of a
// byte does (events pumped, line errors and the operator's stop reported);
// false when it did not come by `deadlineMs`.
bool SerialLinkSkipLine(char end, std::int64_t deadlineMs);

// Drops unsent bytes, what was received and at most one buffer more, so that
// a chattering line cannot hold the clear.
void SerialLinkClear(const SerialBytesSeen& seen = nullptr);

// The replies a serial controller owes, each under the key of what it
// answers (the Tracor command number; one key for all of SESAME's lines),
// and the reply each waiting command may take.
//
// The controller answers in order, so the reply to a command that was not
// answered whole (its wait ran out or was stopped, its reply was refused,
// the port failed) still comes, if it comes at all, ahead of the reply to
// the next command of its key. The ledger counts those owed replies, and
// each debt carries its own pace: how long the line may stay quiet before
// its next reply counts as lost (the reply time, or a peak search's dwell
// between points and the reply time), and the time before which its reply
// is not even due (a count's end). No command of a key that owes anything,
// or whose count is in doubt, goes out before the line has settled it
// (SerialLinkSettle), so that the first reply after a command is its own.
// A command awaiting its reply takes only the reply that comes after all
// owed ones, known by the count to be its own; one that cannot be told to
// be its own is never taken. A wait that runs out, a reply refused or a
// reply dropped untold leaves the count in doubt: the key is then drained
// until quiet before its next command. So a late reply never answers a
// later command, and a good reply is kept.
class SerialReplyLedger {
public:
    static constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();

    // A command of `key` went out and its reply is awaited, until `deadlineMs`
    // (on the program clock's millisecond count) when the command is given up;
    // should it be given up, its reply is not written off before that
    // deadline, nor before the line stayed quiet for `paceMs`. A reply of the
    // key that came and was not taken goes; one still to come is owed ahead
    // of this command's.
    void Await(int key, std::int64_t deadlineMs = kNoDeadline, std::int64_t paceMs = kSerialReplyMs);
    // A whole reply of `key` came: a reply owed is paid and dropped, one that
    // nobody awaits is dropped, and the awaited one is held for its command.
    void Arrived(int key, std::string reply);
    // The reply held for the command awaiting `key`, once it is known to be
    // its own; the command then awaits nothing more.
    std::optional<std::string> Take(int key);
    // A reply of `key` came that cannot be used (cut off, too long, of
    // another shape): it is owed no more, and nothing of it is held.
    void Broken(int key);
    // The command awaiting `key` is given up: a reply it still awaits is
    // owed, due by its deadline, and one it held without knowing it as its
    // own leaves the count in doubt (the key unsettled).
    void GiveUp(int key);
    // The command awaiting `key` waited its full time and no reply it could
    // take came: given up, and the count is in doubt, since the reply may
    // have been lost and something else may come in its place.
    void TimedOut(int key);
    // What `key` owes was stopped at the controller: its replies, if they
    // come at all, come at their pace from now, not at a count's end.
    void Stopped(int key);
    // The reply taken for `key` was refused: it may have been another's, so
    // the count is in doubt.
    void Refused(int key);
    // `replies` more of `key` are still to come (one command answered by
    // several replies, given up part way), each within `paceMs` of the one
    // before (at least the pace the key already owes at).
    void Owe(int key, int replies, std::int64_t paceMs = kSerialReplyMs);
    // Writes off what `key` is owed (replies that did not come in a wait
    // made for them): the key is settled.
    void WriteOff(int key);
    // The line was closed and opened again: every command is given up, and
    // what was owed across the close may have been lost with it. What is
    // owed keeps its pace.
    void Reopened();

    bool Awaiting(int key) const;
    // Replies of `key` still to come: the owed ones and an awaited one that
    // has not come; all of them come ahead of a new command's own.
    int Owed(int key) const;
    // The count of what `key` owes is in doubt: the line is settled before
    // the key's next command.
    bool Unsettled(int key) const;
    // Owes a reply or is in doubt: a settle comes before its next command.
    bool Owing(int key) const { return Owed(key) > 0 || Unsettled(key); }
    // The awaiting command holds a reply that cannot yet be told to be its own.
    bool HoldsUntold(int key) const;
    // Replies of `key` that came, ever: a settle watches it for quiet.
    std::int64_t Arrivals(int key) const;
    std::int64_t Deadline(int key) const;
    // How long the line may stay quiet before the next reply `key` owes
    // counts as lost: the reply time when it owes nothing.
    std::int64_t Pace(int key) const;
    // Before this time (the program clock's milliseconds) no silence writes
    // off what `key` owes: a given-up count's reply is due at its end.
    std::int64_t DueBy(int key) const;

    // Files `reply` as the one awaited under `key`, known to be its own.
    void File(int key, std::string reply);
    // Drops the reply held under `key`.
    void Empty(int key);
    // Drops every reply held; what is owed stays owed.
    void Clear();
    // Replies held and not yet taken.
    std::size_t Filled() const;

private:
    struct Slot {
        int due = 0;  // replies still to come: the owed ones and an awaited one
        bool awaiting = false;
        std::optional<std::string> held;
        bool own = false;  // the held reply came after every owed one
        bool unsettled = false;
        std::int64_t arrivals = 0;
        std::int64_t deadline = kNoDeadline;
        std::int64_t paceMs = kSerialReplyMs;
        std::int64_t dueBy = 0;
    };
    // The slot owes nothing more: its pace is the reply time again.
    static void Paid(Slot& s);
    std::map<int, Slot> slots_;
};

// How a settle ended: what was owed came (or nothing was); the line stayed
// quiet and what was owed is written off, though a reply the controller
// still holds may come ahead of the next one; or the keys' replies kept
// coming longer than the owed ones can take.
enum class SerialSettleEnd { Paid, Quiet, KeptSending };

// Settles `keys` before a command of theirs goes out: `pass` reads what the
// line carries (the ledger counting the replies among it), with events run
// and the operator's stop honoured between passes, until nothing is owed
// under them and no count is in doubt, or until none of their replies came
// for the pace of what they owe (and not before what they owe was due);
// what is still owed then counts as lost and the keys are settled. An
// unsettled key is always drained until quiet. After a quiet end the driver
// tells the line by a read whose reply names itself, since the controller
// may still hold a reply written off and send it ahead of its next one.
SerialSettleEnd SerialLinkSettle(SerialReplyLedger& ledger, const std::vector<int>& keys,
                                 const std::function<void()>& pass);

// How long the line stays silent behind the reply to the check of the line
// before what the controller sent with that reply counts as over.
inline constexpr std::int64_t kSerialQuietAfterCheckMs = 500;

// Drains what the line carries behind the reply to the check of the line,
// before the command the check was made for is written: the check's reply
// came after every owed one, so whatever follows it (in the same write or a
// moment later) answers no command and would pass for the next one's reply.
// `pass` reads what waits (the driver counting the replies among it); the
// drain ends once nothing came for kSerialQuietAfterCheckMs, with events run
// and the operator's stop honoured between looks. False when the controller
// kept sending for the reply time.
bool SerialLinkDrainBehindCheck(const std::function<void()>& pass);

// The reply time as the messages name it: "10 seconds".
std::string SerialReplyTimeText();

// The refusal of a command whose reply did not come within the reply time:
// "No reply from the <controller> controller to <what> within 10 seconds
// <after>"; without `what` the reply is no command's in particular; `untold`
// when what came cannot be told to be its own.
std::string SerialNoReplyText(std::string_view controller, std::string_view what, bool untold,
                              std::string_view after = {});
// The refusal of a command before which the controller did not stop sending
// within the reply time.
std::string SerialKeptSendingText(std::string_view controller, std::string_view before);

// The box text of a line-error event code of the port (1001..1010), "" for
// any other code.
std::string SerialEventText(int code);

}  // namespace tarvelin
