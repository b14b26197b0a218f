/*
 * Runs the one serial port and keeps account of the replies its controller still owes. The byte
 * functions share a single process-wide link, which an open fills and a close empties.
 * SerialReplyLedger reads nothing itself: the driver reads the bytes, tells the ledger of whole or
 * broken replies and takes back the one that belongs to its command. SerialLinkSettle joins the
 * two before a command goes out, running the driver's own read pass until the debts are paid,
 * silence writes them off, or the controller will not stop sending.
 */
#include "drivers/serial/serial_link.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <QSerialPort>
#include <algorithm>
#include <memory>

#include "base/clock.h"
#include "base/globals.h"
#include "base/message_boxes.h"
#include "base/errors.h"
#include "base/operator.h"
#include "base/waits.h"
#include "instrument/serial_port.h"

namespace tarvelin {

namespace {

// A port whose driver does not answer the counter request gives nothing, and RaisedEvent then
// reports no line error instead of failing the read.
std::optional<SerialLineCounters> KernelCounters(int handle) {
    serial_icounter_struct c{};
    if (handle < 0 || ioctl(handle, TIOCGICOUNT, &c) != 0) return std::nullopt;
    return SerialLineCounters{static_cast<std::uint32_t>(c.brk), static_cast<std::uint32_t>(c.frame),
                              static_cast<std::uint32_t>(c.overrun), static_cast<std::uint32_t>(c.buf_overrun),
                              static_cast<std::uint32_t>(c.parity)};
}

// `last` holds the counts of the previous look. While it is empty the next look only sets the
// baseline, so it must be emptied whenever the port or the counter source changes.
struct SerialLinkLink {
    std::unique_ptr<QSerialPort> port;
    SerialCounterSource counters = KernelCounters;
    std::optional<SerialLineCounters> last;
};

SerialLinkLink& SerialLinkTheLink() {
    static SerialLinkLink link;
    return link;
}

// The most one discard drops.
constexpr std::int64_t kSerialDiscardLimit = 8 * kSerialBufferSize;

// The event code of the first counter that rose since the last look.
int RaisedEvent() {
    SerialLinkLink& l = SerialLinkTheLink();
    if (!l.port || !l.counters) return 0;
    const auto now = l.counters(static_cast<int>(l.port->handle()));
    if (!now) return 0;
    // On the first look the counts are compared with themselves, so nothing appears to have risen.
    const SerialLineCounters before = l.last.value_or(*now);
    // The new counts are kept before the tests, and the first rise in the order below is the one
    // reported: a break and a parity error found in the same look give 1001 alone.
    l.last = now;
    if (now->brk > before.brk) return 1001;
    if (now->frame > before.frame) return 1004;
    if (now->overrun > before.overrun) return 1006;
    if (now->bufferOverrun > before.bufferOverrun) return 1008;
    if (now->parity > before.parity) return 1009;
    return 0;
}

}  // namespace

// Returns the source that was in place, so that a caller can put it back; an empty one restores
// the kernel's counters.
SerialCounterSource SetSerialCounterSource(SerialCounterSource source) {
    if (!source) source = KernelCounters;
    std::swap(SerialLinkTheLink().counters, source);
    // Counts of one source mean nothing against those of another, so the baseline starts again.
    SerialLinkTheLink().last.reset();
    return source;
}

std::string SerialEventText(int code) {
    switch (code) {
        case 1001: return "Break signal detected";
        case 1002: return "Clear To Send Timeout";
        case 1003: return "Data Set Ready Timeout";
        case 1004: return "Framing Error";
        case 1006: return "Port Overrun";
        case 1007: return "Carrier Detect Timeout";
        case 1008: return "Receive Buffer Overflow";
        case 1009: return "Parity Error";
        case 1010: return "Transmit Buffer Full";
        default: return {};
    }
}

bool SerialLinkOpen(std::string& error) {
    // The old port goes first, so a failed open leaves no port at all rather than the earlier one.
    SerialLinkClose();
    auto port = OpenSerialPort(error);
    if (!port) return false;
    SerialLinkTheLink().port = std::move(port);
    SerialLinkTheLink().last.reset();
    RaisedEvent();  // what the port counted before it was ours is not ours
    return true;
}

bool SerialLinkIsOpen() { return SerialLinkTheLink().port && SerialLinkTheLink().port->isOpen(); }

void SerialLinkClose() {
    if (SerialLinkTheLink().port) SerialLinkTheLink().port->close();
    SerialLinkTheLink().port.reset();
    SerialLinkTheLink().last.reset();
}

bool SerialLinkWrite(const std::string& bytes, std::string& error) {
    QSerialPort* port = SerialLinkTheLink().port.get();
    if (!port || !port->isOpen()) {
        error = "The serial port is not open";
        return false;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (port->write(bytes.data(), size) != size) {
        error = "Unable to write to serial port " + port->portName().toStdString() + ": " +
                port->errorString().toStdString();
        return false;
    }
    // QSerialPort's write only fills its own buffer; the flush starts sending now, without waiting
    // for the event loop to run.
    port->flush();
    return true;
}

std::int64_t SerialLinkWaiting() {
    QSerialPort* port = SerialLinkTheLink().port.get();
    if (!port || !port->isOpen()) return 0;
    // bytesAvailable counts only what Qt has already fetched. A wait of 0 ms lets it fetch what
    // the system holds, without blocking.
    if (port->bytesAvailable() == 0) port->waitForReadyRead(0);
    return port->bytesAvailable();
}

bool SerialLinkAwaitBytes(int ms) {
    QSerialPort* port = SerialLinkTheLink().port.get();
    if (!port || !port->isOpen()) return false;
    SerialPortLook(*port, ms);
    return port->bytesAvailable() > 0;
}

std::int64_t SerialLinkReplyDeadline() {
    return Clock().Milliseconds() + kSerialReplyMs;
}

bool SerialLinkReadByte(unsigned char& byte, std::int64_t deadlineMs) {
    for (;;) {
        PumpEvents();
        // A stop ends the read before it takes a byte, so that no byte of a
        // reply under way is lost to the replies that follow it.
        if (WaitStopped()) throw Abort{};
        // The port is looked up afresh in each pass, because the events pumped above may have
        // closed or replaced it.
        QSerialPort* port = SerialLinkTheLink().port.get();
        if (!port || !port->isOpen()) return false;
        SerialPortLook(*port, kSerialLookMilliseconds);
        bool got = false;
        char c = 0;
        if (port->bytesAvailable() > 0 && port->read(&c, 1) == 1) {
            byte = static_cast<unsigned char>(c);
            got = true;
        }
        if (const int code = RaisedEvent())
            IOMsgBox(SerialEventText(code), MsgBoxStyle::Exclamation, "CommSerialPort");
        if (WaitStopped()) throw Abort{};
        if (got) return true;
        // Tested last, after a look at the line, so a byte that is already there is returned even
        // when the deadline has passed.
        if (Clock().Milliseconds() >= deadlineMs) return false;
    }
}

namespace {
// The view points into `bytes` and holds only during the call; a callback that keeps the text must
// copy it.
void Seen(const SerialBytesSeen& seen, const QByteArray& bytes) {
    if (seen && !bytes.isEmpty()) seen(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
}  // namespace

std::int64_t SerialLinkDiscard(const SerialBytesSeen& seen) {
    QSerialPort* port = SerialLinkTheLink().port.get();
    if (!port || !port->isOpen()) return 0;
    std::int64_t dropped = 0;
    port->waitForReadyRead(0);
    // The limit is tested before each read, not within it: full reads stop at 8 times 2048, or
    // 16384 bytes, while uneven ones can pass that by less than one buffer.
    while (dropped < kSerialDiscardLimit) {
        const QByteArray stale = port->read(kSerialBufferSize);
        // An empty read ends the loop only if the line also has nothing new at this instant.
        if (stale.isEmpty() && !port->waitForReadyRead(0)) break;
        Seen(seen, stale);
        dropped += stale.size();
    }
    return dropped;
}

// A line with nothing waiting at the first look counts as quiet at once, with no delay. Only one
// that had bytes to drop has to show its silence in the loop.
bool SerialLinkDiscardUntilQuiet(std::int64_t deadlineMs, std::int64_t& dropped, const SerialBytesSeen& seen) {
    dropped = SerialLinkDiscard(seen);
    while (dropped > 0) {
        // The controller was still talking: quiet means nothing more after a
        // pass of events and a short look.
        PumpEvents();
        if (WaitStopped()) throw Abort{};
        const std::int64_t more = SerialLinkDiscard(seen);
        dropped += more;
        if (more == 0 && !SerialLinkAwaitBytes(kSerialLookMilliseconds)) break;
        // Quiet is tested before the deadline, so a line that falls silent in the last pass still
        // succeeds.
        if (Clock().Milliseconds() >= deadlineMs) return false;
    }
    return true;
}

bool SerialLinkSkipLine(char end, std::int64_t deadlineMs) {
    for (;;) {
        PumpEvents();
        QSerialPort* port = SerialLinkTheLink().port.get();
        if (!port || !port->isOpen()) return false;
        SerialPortLook(*port, kSerialLookMilliseconds);
        // Peeking leaves the bytes in place until the end is found, so what follows it stays for
        // the next read. With "AB;CD" and an end of ';' the index is 2, three bytes are read and
        // "CD" remains. Without an end everything seen is dropped and the search goes on.
        const QByteArray seen = port->peek(kSerialBufferSize);
        const qsizetype at = seen.indexOf(end);
        port->read(at >= 0 ? at + 1 : seen.size());
        if (const int code = RaisedEvent())
            IOMsgBox(SerialEventText(code), MsgBoxStyle::Exclamation, "CommSerialPort");
        if (WaitStopped()) throw Abort{};
        if (at >= 0) return true;
        if (Clock().Milliseconds() >= deadlineMs) return false;
    }
}

void SerialLinkClear(const SerialBytesSeen& seen) {
    QSerialPort* port = SerialLinkTheLink().port.get();
    if (!port || !port->isOpen()) return;
    // Only the output is cleared here. Clearing the input as well would drop received bytes before
    // `seen` could count the replies among them.
    port->clear(QSerialPort::Output);
    port->waitForReadyRead(0);
    Seen(seen, port->readAll());
    // One more buffer at most: a line that never stops talking cannot hold us.
    qint64 dropped = 0;
    while (dropped < kSerialBufferSize && port->waitForReadyRead(0)) {
        // Each read asks only for the rest of the allowance: after 2000 bytes at most 48 more are
        // taken.
        const QByteArray more = port->read(kSerialBufferSize - dropped);
        if (more.isEmpty()) break;
        Seen(seen, more);
        dropped += more.size();
    }
}

namespace {
// A reply dropped before it could be told to be its command's own leaves
// the count in doubt, as giving it up does.
template <class Slot>
void Drop(Slot& s) {
    if (s.awaiting && s.held && !s.own) s.unsettled = true;
    s.held.reset();
    s.own = false;
}
}  // namespace

void SerialReplyLedger::Paid(Slot& s) {
    // While other replies are owed, their pace and due time must stand; they return to the
    // defaults with the last debt.
    if (s.due > 0) return;
    s.paceMs = kSerialReplyMs;
    s.dueBy = 0;
}

void SerialReplyLedger::Await(int key, std::int64_t deadlineMs, std::int64_t paceMs) {
    Slot& s = slots_[key];
    // A reply that came for an earlier command and was never taken has been
    // counted; one still to come stays in `due`, at its own pace.
    s.held.reset();
    s.own = false;
    s.awaiting = true;
    s.deadline = deadlineMs;
    // Older debts keep the slower of the two paces. With nothing owed, the command's own pace
    // applies, even if it is shorter than the last one.
    s.paceMs = s.due > 0 ? std::max(s.paceMs, paceMs) : paceMs;
    // The awaited reply is counted along with the debts ahead of it. One debt makes `due` 2 here:
    // the first arrival lowers it to 1 and is not the command's own, the second brings it to 0 and
    // is.
    ++s.due;
}

void SerialReplyLedger::Arrived(int key, std::string reply) {
    Slot& s = slots_[key];
    ++s.arrivals;
    if (s.due > 0) --s.due;
    if (s.awaiting) {
        // An owed reply is held too, marked as not own, so that HoldsUntold can report it; the
        // next arrival replaces it.
        s.held = std::move(reply);
        s.own = s.due == 0;
    }
    // Paid, or asked by nobody: dropped.
    Paid(s);
}

// Pays a debt as Arrived does but leaves `awaiting` set, so the command stays in its wait until
// its driver gives it up or another reply is held.
void SerialReplyLedger::Broken(int key) {
    Slot& s = slots_[key];
    ++s.arrivals;
    if (s.due > 0) --s.due;
    s.held.reset();
    s.own = false;
    Paid(s);
}

std::optional<std::string> SerialReplyLedger::Take(int key) {
    const auto it = slots_.find(key);
    if (it == slots_.end()) return std::nullopt;
    Slot& s = it->second;
    if (!s.awaiting || !s.held || !s.own) return std::nullopt;
    std::optional<std::string> reply = std::move(s.held);
    // A moved-from optional still has a value, so without this reset Filled would go on counting
    // the slot.
    s.held.reset();
    s.own = false;
    s.awaiting = false;
    return reply;
}

void SerialReplyLedger::GiveUp(int key) {
    const auto it = slots_.find(key);
    if (it == slots_.end()) return;
    Slot& s = it->second;
    // A reply still to come is not due before the command's own deadline.
    if (s.awaiting && s.due > 0 && s.deadline != kNoDeadline) s.dueBy = std::max(s.dueBy, s.deadline);
    Drop(s);
    // Cleared last, because the due time above and Drop both depend on it. `due` is not lowered:
    // the reply this command was waiting for has now become a debt.
    s.awaiting = false;
}

void SerialReplyLedger::TimedOut(int key) {
    GiveUp(key);
    // Set even when the count stands at 0, as after a broken reply, so the next command still
    // waits for a drained line.
    slots_[key].unsettled = true;
}

void SerialReplyLedger::Stopped(int key) {
    const auto it = slots_.find(key);
    if (it != slots_.end()) it->second.dueBy = 0;
}

void SerialReplyLedger::Refused(int key) { slots_[key].unsettled = true; }

void SerialReplyLedger::Owe(int key, int replies, std::int64_t paceMs) {
    if (replies <= 0) return;
    Slot& s = slots_[key];
    s.paceMs = s.due > 0 ? std::max(s.paceMs, paceMs) : paceMs;
    s.due += replies;
}

void SerialReplyLedger::WriteOff(int key) {
    const auto it = slots_.find(key);
    if (it == slots_.end()) return;
    // The count must reach 0 before Paid is called, since Paid does nothing while replies are
    // owed.
    it->second.due = 0;
    it->second.unsettled = false;
    Paid(it->second);
}

void SerialReplyLedger::Reopened() {
    for (auto& [key, s] : slots_) {
        GiveUp(key);
        // The doubt outlasts the count: replies that bring `due` to 0 do not clear it, so the next
        // settle has to reach quiet.
        if (s.due > 0) s.unsettled = true;
    }
}

// This and the other queries look the key up without creating a slot; a key not yet used gives the
// same answers as a fresh slot.
bool SerialReplyLedger::Awaiting(int key) const {
    const auto it = slots_.find(key);
    return it != slots_.end() && it->second.awaiting;
}

int SerialReplyLedger::Owed(int key) const {
    const auto it = slots_.find(key);
    return it == slots_.end() ? 0 : it->second.due;
}

bool SerialReplyLedger::Unsettled(int key) const {
    const auto it = slots_.find(key);
    return it != slots_.end() && it->second.unsettled;
}

bool SerialReplyLedger::HoldsUntold(int key) const {
    const auto it = slots_.find(key);
    return it != slots_.end() && it->second.awaiting && it->second.held && !it->second.own;
}

std::int64_t SerialReplyLedger::Arrivals(int key) const {
    const auto it = slots_.find(key);
    return it == slots_.end() ? 0 : it->second.arrivals;
}

std::int64_t SerialReplyLedger::Deadline(int key) const {
    const auto it = slots_.find(key);
    return it == slots_.end() ? kNoDeadline : it->second.deadline;
}

std::int64_t SerialReplyLedger::Pace(int key) const {
    const auto it = slots_.find(key);
    return it == slots_.end() ? kSerialReplyMs : it->second.paceMs;
}

std::int64_t SerialReplyLedger::DueBy(int key) const {
    const auto it = slots_.find(key);
    return it == slots_.end() ? 0 : it->second.dueBy;
}

// Goes round the count: `due` and `arrivals` stay as they are, and Take can hand the reply over at
// once.
void SerialReplyLedger::File(int key, std::string reply) {
    Slot& s = slots_[key];
    s.awaiting = true;
    s.held = std::move(reply);
    s.own = true;
}

// The command goes on awaiting and the debts stay; only the held reply goes, with the doubt that
// Drop may add.
void SerialReplyLedger::Empty(int key) {
    const auto it = slots_.find(key);
    if (it != slots_.end()) Drop(it->second);
}

void SerialReplyLedger::Clear() {
    for (auto& [key, s] : slots_) Drop(s);
}

std::size_t SerialReplyLedger::Filled() const {
    std::size_t n = 0;
    for (const auto& [key, s] : slots_) n += s.held ? 1 : 0;
    return n;
}

// Works on the keys together: debts and arrivals are summed, while the slowest pace and the latest
// due time hold for all. `pass` must feed what it reads to the ledger, as that is the only way
// this function sees a reply come.
SerialSettleEnd SerialLinkSettle(SerialReplyLedger& ledger, const std::vector<int>& keys,
                                 const std::function<void()>& pass) {
    const auto sum = [&](auto of) {
        std::int64_t n = 0;
        for (int k : keys) n += of(k);
        return n;
    };
    const auto most = [&](auto of) {
        std::int64_t n = 0;
        for (int k : keys) n = std::max(n, of(k));
        return n;
    };
    const auto owed = [&] { return sum([&](int k) { return ledger.Owed(k); }); };
    const auto doubted = [&] { return sum([&](int k) { return ledger.Unsettled(k) ? 1 : 0; }) > 0; };
    const auto arrivals = [&] { return sum([&](int k) { return ledger.Arrivals(k); }); };
    // The slowest pace and the latest time due of what the keys owe: each
    // debt may take its own before it counts as lost.
    const auto pace = [&] { return most([&](int k) { return ledger.Pace(k); }); };
    const auto dueBy = [&] { return most([&](int k) { return ledger.DueBy(k); }); };
    if (owed() == 0 && !doubted()) return SerialSettleEnd::Paid;
    std::int64_t seen = arrivals();
    const std::int64_t start = Clock().Milliseconds();
    // With a pace of 10000 ms, a start at 5000 and nothing due later, quiet is reached at 15000; a
    // count due at 60000 moves it there. The limit below allows two paces beyond the debts, so two
    // owed replies get 40000 ms.
    std::int64_t quietUntil = std::max(start + pace(), dueBy());
    // Each owed reply may take a pace of its own; a line that sends longer
    // than that is not paying what it owes.
    const std::int64_t limit = std::max(start, dueBy()) + (owed() + 2) * pace();
    SerialSettleEnd end = SerialSettleEnd::Paid;
    const auto over = [&] {
        const std::int64_t now = Clock().Milliseconds();
        // An arrival renews the quiet time but not the limit, so a steady talker still runs into
        // it. The pace is asked for again because paid debts may have changed it.
        if (const std::int64_t a = arrivals(); a != seen) {
            seen = a;
            quietUntil = std::max(now + pace(), dueBy());
        }
        if (owed() == 0 && !doubted()) return true;
        // Paid stands here for "not ended yet". Quiet is tested before the limit, so a line that
        // meets both has its debts written off.
        end = now >= quietUntil ? SerialSettleEnd::Quiet
              : now >= limit    ? SerialSettleEnd::KeptSending
                                : SerialSettleEnd::Paid;
        return end != SerialSettleEnd::Paid;
    };
    // The one wait of the program: events run between the passes, and the
    // operator's stop ends it; its own limit lies past the settle's.
    WaitUntil("SerialLinkSettle", "The settle of the serial line", limit - start + kSerialReplyMs, over, [&] {
        PumpEvents();
        if (WaitStopped()) throw Abort{};
        pass();
    });
    // The debts and doubts are left as they are, so the keys still count as owing and need another
    // settle before a command.
    if (end == SerialSettleEnd::KeptSending) return end;
    for (int k : keys) ledger.WriteOff(k);
    return end;
}

bool SerialLinkDrainBehindCheck(const std::function<void()>& pass) {
    const std::int64_t start = Clock().Milliseconds();
    std::int64_t heard = start;
    bool kept = false;
    const auto quiet = [&] {
        const std::int64_t now = Clock().Milliseconds();
        if (SerialLinkWaiting() > 0) {
            pass();
            heard = now;
        }
        // Silence wins over the time limit. A line that says nothing ends the drain after 500 ms
        // with true, while bytes every 300 ms keep renewing `heard` until 10000 ms have gone, and
        // the result is false.
        if (now - heard >= kSerialQuietAfterCheckMs) return true;
        kept = now - start >= kSerialReplyMs;
        return kept;
    };
    // The one wait of the program; its own limit lies past the drain's.
    WaitUntil("SerialLinkDrainBehindCheck", "The drain of the serial line behind its check", 2 * kSerialReplyMs,
              quiet, [] {
                  PumpEvents();
                  if (WaitStopped()) throw Abort{};
                  SerialLinkAwaitBytes(kSerialLookMilliseconds);
              });
    return !kept;
}

// The cast drops any fraction: 10.0 reads as "10 seconds", and a reply time of 2.5 would read as
// "2 seconds".
std::string SerialReplyTimeText() { return std::to_string(static_cast<int>(kSerialReplySeconds)) + " seconds"; }

std::string SerialNoReplyText(std::string_view controller, std::string_view what, bool untold,
                              std::string_view after) {
    std::string text = "No reply from the " + std::string(controller) + " controller";
    if (!what.empty()) text += " to " + std::string(what);
    // `after` is joined on without a space, so the caller's text must begin with its own; `what`
    // gets its spaces here.
    text += " within " + SerialReplyTimeText() + std::string(after);
    if (untold) text += " that can be told to be its own: a reply owed by an earlier command came, or one was lost";
    return text + " (serial port " + SerialPortDevice() + ")";
}

std::string SerialKeptSendingText(std::string_view controller, std::string_view before) {
    return "The " + std::string(controller) + " controller kept sending for more than " + SerialReplyTimeText() +
           " before " + std::string(before) + " (serial port " + SerialPortDevice() + ")";
}

}  // namespace tarvelin
