/*
 * Reads spectrometer and stage positions from the instrument computer over a single TCP connection
 * that carries big-endian binary blocks, and answers the other driver calls locally. A read
 * settles the connection, drops whatever is unread, sends one command and pumps events until its
 * response turns up. Arriving bytes collect in Socket2Buffer, are cut into control blocks, parsed
 * into command blocks and filed by name and unit in mailboxes, from which the read takes its own.
 * These steps share the state in JeolSocket; its Unsettled flag goes up before a send and stays up
 * when a read ends early, which makes the next read connect afresh.
 */
#include "drivers/jeol_socket/jeol_socket.h"

#include <QTcpSocket>
#include <algorithm>

#include "base/clock.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "drivers/vendor_driver.h"
#include "instrument/pgt_link.h"

namespace tarvelin {

namespace {

// Clock().Now() counts in days here, so a deadline adds its seconds divided by this.
constexpr double kSocketDay = 86400.0;
// Unread bytes beyond this many are dropped: a peer that floods the
// connection must not grow the buffer without bound.
constexpr std::size_t kMaxBuffered = 4 * (static_cast<std::size_t>(kJeolMaxControlBytes) + 8);

// Made by the first start and kept for the program's life, like the control
// of the main window it stands for.
QTcpSocket*& JeolSocketConnection() {
    // Null until Socket2InitSocket stores the socket through the returned reference.
    static QTcpSocket* socket = nullptr;
    return socket;
}

void SocketDebug(const std::string& line) {
    if (Flags.DebugMode) IOWriteLog(line);
}

std::string SocketAt() { return JeolSocket.HostAddress + " port " + JeolSocket.ServicePort; }

// A failure of the link names the instrument computer it is about, once
// there is one.
[[noreturn]] void SocketFail(std::string_view title, std::string_view text) {
    // True also while no host is known, when there is nothing to add. Otherwise a text that
    // already holds the endpoint as SocketAt() writes it is not given it twice.
    const bool named = JeolSocket.HostAddress.empty() || text.find(SocketAt()) != std::string_view::npos;
    VendorFail(nullptr, title, named ? std::string(text) : std::string(text) + Socket2Where());
}

// Sizes 1, 2 and 4 become the reading modes 4, 5 and 6. The bytes 00 10 read as 16 and FF FF as
// -1; a slice cut short by the end of the string fails in JeolConvertInteger.
std::int32_t ReadBE(const std::string& bytes, std::size_t at, std::size_t size) {
    std::string part = bytes.substr(at, size);
    std::int32_t value = 0;
    JeolConvertInteger(static_cast<std::int16_t>(size == 1 ? 4 : size == 2 ? 5 : 6), value, part);
    return value;
}

// The high bytes that do not fit are dropped without an error: 65552 written in two bytes is 00
// 10, which reads back as 16.
std::string WriteBE(std::int32_t value, std::size_t size) {
    std::string bytes;
    JeolConvertInteger(static_cast<std::int16_t>(size == 1 ? 1 : size == 2 ? 2 : 3), value, bytes);
    return bytes;
}

// Closes the connection and asks for it again; nothing to ask for before
// the interface was started.
void JeolSocketReconnect() {
    // The abort has to come first, since Qt refuses connectToHost on a socket that is not
    // unconnected. The receive buffer is left alone here, so callers empty it themselves.
    Socket2CloseSocket();
    // Nothing of the old connection can reach the new one.
    JeolSocket.Unsettled = false;
    QTcpSocket* s = JeolSocketConnection();
    const std::optional<double> port = ParseNumber(JeolSocket.ServicePort);
    if (!s || !port) return;
    // Returns before the connection is up. It completes while events are pumped, and Socket2Settle
    // does the waiting.
    s->connectToHost(QString::fromStdString(JeolSocket.HostAddress), static_cast<quint16>(*port));
}

bool IsResponseName(const std::string& name) {
    return std::any_of(kJeolResponseNames.begin(), kJeolResponseNames.end(),
                       [&](const char* n) { return name == n; });
}

}  // namespace

// Modes 1, 2 and 3 write the value as 1, 2 or 4 bytes; modes 4, 5 and 6 read those sizes back into
// it. The side that is not the source is overwritten.
void JeolConvertInteger(std::int16_t mode, std::int32_t& value, std::string& bytes) {
    const std::size_t size = mode == 1 || mode == 4 ? 1 : mode == 2 || mode == 5 ? 2 : 4;
    if (mode >= 1 && mode <= 3) {
        bytes.clear();
        // Most significant byte first, so -2 in two bytes becomes FF FE. The unsigned cast keeps
        // the sign bit from being copied down by the shift.
        for (std::size_t i = size; i-- > 0;) bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF));
        return;
    }
    if (bytes.size() != size) SocketFail("JeolConvertInteger", "String is not the correct length");
    std::uint32_t u = 0;
    // Without the unsigned char cast a byte of 80 hex or more could be sign-extended and overwrite
    // the bytes before it. With it, 01 F0 gives 1, then 256 + 240 = 496.
    for (const char ch : bytes) u = (u << 8) | static_cast<unsigned char>(ch);
    // Signed, as the wire's integers are.
    if (size == 1) value = static_cast<std::int8_t>(u);
    else if (size == 2) value = static_cast<std::int16_t>(u);
    else value = static_cast<std::int32_t>(u);
}

// Mode 1 packs the identifier into the top three bits and the device into the low five; other
// modes unpack. Identifier 3 with device 4 gives 96 + 4 = 100, and 100 splits back into 3 and 4. A
// device above 31 loses its upper bits.
void JeolConvertDevice(std::int16_t mode, std::uint8_t& commandByte, std::uint8_t& commandID,
                       std::uint8_t& logicalDevice) {
    if (mode == 1) {
        // Only three bits hold the identifier: see kJeolSporCommand.
        commandByte = static_cast<std::uint8_t>(((commandID & 0x07) << 5) | (logicalDevice & 0x1F));
    } else {
        // No mask is needed: shifting an eight-bit value right by five leaves three bits.
        commandID = static_cast<std::uint8_t>(commandByte >> 5);
        logicalDevice = static_cast<std::uint8_t>(commandByte & 0x1F);
    }
}

// Mode 1 turns the values into four bytes each; other modes do the reverse. An empty list may be
// written, but empty bytes are an error when reading, so JeolParseResponses calls this only for
// blocks that carry data.
void JeolConvertData(std::int16_t mode, std::string& bytes, std::int16_t& count, std::vector<std::int32_t>& values) {
    constexpr std::string_view title = "JeolConvertData";
    if (mode == 1) {
        bytes.clear();
        for (std::int32_t v : values) bytes += WriteBE(v, 4);
        count = static_cast<std::int16_t>(values.size());
        return;
    }
    if (bytes.empty()) SocketFail(title, "No data values following command block");
    if (bytes.size() % 4 != 0)
        SocketFail(title, "Length of data bytes (" + std::to_string(bytes.size()) +
                              ") is not a multiple number of long integers");
    // Cleared after both length checks, so refused data leaves the caller's values as they were.
    values.clear();
    for (std::size_t at = 0; at < bytes.size(); at += 4) values.push_back(ReadBE(bytes, at, 4));
    count = static_cast<std::int16_t>(values.size());
}

// Builds an eight-byte control header, a 16-byte command header and the data, and fills in the
// block's count, length and device code on the way.
std::string JeolCommandMessage(JeolCommandBlock& block) {
    std::string data;
    std::int16_t count = 0;
    JeolConvertData(1, data, count, block.DataValues);
    block.NumberOfData = count;
    // Counts the command header and data but not the control header: one value gives 4 + 16 = 20,
    // in a message of 28 bytes.
    block.ByteNumber = static_cast<std::int32_t>(data.size()) + 16;
    block.DeviceCode = "A";
    std::uint8_t commandByte = 0;
    JeolConvertDevice(1, commandByte, block.CommandID, block.LogicalDevice);
    std::string name = block.CommandName;
    // Exactly four bytes, padded with blanks or cut, because the fields after the name sit at
    // fixed offsets.
    name.resize(4, ' ');
    // The length goes out twice, as four bytes in the control header and as two bytes at the start
    // of the command header.
    std::string message = WriteBE(9999, 4) + WriteBE(block.ByteNumber, 4) + WriteBE(block.ByteNumber, 2);
    message += block.DeviceCode;
    // A blank stands in for a missing unit name, so that the unit number keeps its offset.
    message += block.UnitName.empty() ? ' ' : block.UnitName[0];
    // Adding 48 makes an ASCII digit: unit 3 is sent as the character 3. This holds for 0 to 9,
    // the range JeolParseResponses accepts.
    message += static_cast<char>(block.UnitNumber + 48);
    message += static_cast<char>(commandByte);
    message += name;
    // The error code, program and process fields, which are zero in a command; a response has them
    // at offsets 10, 12 and 14.
    message += WriteBE(0, 2) + WriteBE(0, 2) + WriteBE(0, 2);
    return message + data;
}

void JeolSendCommand(JeolCommandBlock& block) {
    constexpr std::string_view title = "JeolSendCommand";
    VendorGuard(nullptr, title, [&] {
        // Built before the trace, because building fills in the length and device code that the
        // trace prints.
        const std::string message = JeolCommandMessage(block);
        JeolPrintCommand(block, false);
        Socket2SendData(message);
    });
}

// Splits the content of one control block into its command blocks, stepping by the length each
// gives for itself. In 40 bytes, a first length of 16 and a second of 24 give a block without data
// and one with two values. Empty input gives an empty list.
std::vector<JeolCommandBlock> JeolParseResponses(const std::string& bytes) {
    constexpr std::string_view title = "JeolGetResponse";
    std::vector<JeolCommandBlock> blocks;
    std::size_t at = 0;
    for (int k = 1; at < bytes.size(); ++k) {
        const std::size_t left = bytes.size() - at;
        const std::string which = "Response block " + std::to_string(k);
        // The reads below use fixed offsets up to byte 15, so a complete header must be there
        // first.
        if (left < 16)
            SocketFail(title, which + " has " + std::to_string(left) + " bytes, shorter than its 16-byte header");
        JeolCommandBlock b;
        // Read as a signed number, so a length field of 32768 or more turns negative and is
        // refused by the next check.
        b.ByteNumber = ReadBE(bytes, at, 2);
        // This also keeps the loop moving: a length of 0 would leave the offset where it is for
        // good.
        if (b.ByteNumber < 16)
            SocketFail(title, which + " gives its length as " + std::to_string(b.ByteNumber) + ", shorter than 16");
        if (static_cast<std::size_t>(b.ByteNumber) > left)
            SocketFail(title, which + " gives its length as " + std::to_string(b.ByteNumber) + ", longer than the " +
                                  std::to_string(left) + " bytes left");
        std::string data = bytes.substr(at + 16, static_cast<std::size_t>(b.ByteNumber) - 16);
        if (data.size() % 4 != 0)
            SocketFail("JeolConvertData", "Length of data bytes (" + std::to_string(data.size()) +
                                              ") is not a multiple number of long integers");
        b.DeviceCode = bytes.substr(at + 2, 1);
        b.UnitName = bytes.substr(at + 3, 1);
        // Through unsigned char, so that a byte above 127 stays positive and the message can name
        // it as it was received.
        const int digit = static_cast<unsigned char>(bytes[at + 4]) - 48;
        if (digit < 0 || digit > 9)
            SocketFail(title, which + " has unit byte " + std::to_string(digit + 48) + ", not a digit 0 to 9");
        b.UnitNumber = static_cast<std::uint8_t>(digit);
        std::uint8_t commandByte = static_cast<std::uint8_t>(bytes[at + 5]);
        JeolConvertDevice(2, commandByte, b.CommandID, b.LogicalDevice);
        b.CommandName = bytes.substr(at + 6, 4);
        b.ErrorCode = static_cast<std::int16_t>(ReadBE(bytes, at + 10, 2));
        b.ProgramID = ReadBE(bytes, at + 12, 2);
        b.ProcessID = ReadBE(bytes, at + 14, 2);
        if (!data.empty()) JeolConvertData(2, data, b.NumberOfData, b.DataValues);
        blocks.push_back(std::move(b));
        // Taken from the stored block, since b has been moved from.
        at += static_cast<std::size_t>(blocks.back().ByteNumber);
    }
    return blocks;
}

// One step of a wait, which does not block: it takes at most one control block from the buffer,
// files what that holds, then looks for the wanted response. False means it is not there yet and
// leaves the caller's block untouched; the caller pumps events and asks again.
bool JeolGetResponse(const std::string& name, std::uint8_t unit, JeolCommandBlock& block) {
    constexpr std::string_view title = "JeolGetResponse";
    return VendorGuard(nullptr, title, [&] {
        std::string bytes;
        Socket2GetData(bytes);
        if (!bytes.empty()) {
            SocketDebug("JEOL command block bytes (received): " + std::to_string(bytes.size()));
            // Every block is checked before any is filed: a bad one files none.
            for (JeolCommandBlock& b : JeolParseResponses(bytes)) {
                JeolPrintCommand(b, true);
                // Blocks with other names still reach the trace but are not filed.
                if (!IsResponseName(b.CommandName)) continue;
                // The key copies the name before the block is moved into the mailbox.
                JeolBlockKey key{b.CommandName, b.UnitNumber};
                JeolSocket.JeolBlockMailboxes.File(key, std::move(b));
            }
        }
        // Asked even when no bytes came out this time, because an earlier control block may have
        // filed the response already.
        auto taken = JeolSocket.JeolBlockMailboxes.Take({name, unit});
        if (!taken) return false;
        block = std::move(*taken);
        return true;
    });
}

// For a command this has to run after JeolCommandMessage, which sets the length and device code
// shown here.
void JeolPrintCommand(const JeolCommandBlock& b, bool received) {
    if (!Flags.DebugMode) return;
    IOWriteLog("");
    IOWriteLog("JEOL Command " + b.CommandName + (received ? " was received" : " was sent"));
    IOWriteLog("     Command Byte Number(2 bytes): " + std::to_string(b.ByteNumber));
    IOWriteLog("     Device Code(1 byte): " + b.DeviceCode);
    IOWriteLog("     Unit Name(1 byte): " + b.UnitName);
    IOWriteLog("     Unit Number(1 byte): " + std::to_string(b.UnitNumber) + " (+ 48)");
    IOWriteLog("     Command ID & Logical Device(1 byte): " + std::to_string(b.CommandID) + ", " +
               std::to_string(b.LogicalDevice));
    IOWriteLog("     Command Name(4 bytes): " + b.CommandName);
    IOWriteLog("     Error Code(2 bytes): " + std::to_string(b.ErrorCode));
    IOWriteLog("     Program ID(2 bytes): " + std::to_string(b.ProgramID));
    IOWriteLog("     Process ID(2 bytes): " + std::to_string(b.ProcessID));
    for (std::size_t i = 0; i < b.DataValues.size(); ++i)
        IOWriteLog("     Data Value (" + std::to_string(i + 1) + "): " + std::to_string(b.DataValues[i]));
}

// --- The socket layer.

void Socket2InitSocket() {
    // Empties what an earlier run left behind, makes the socket if there is none yet, and leaves
    // it unconnected for Socket2OpenSocket.
    VendorGuard(nullptr, "Socket2InitSocket", [] {
        JeolSocket.Socket2Buffer.clear();
        JeolSocket.JeolBlockMailboxes.Clear();
        JeolSocket.Unsettled = false;
        // Creating the socket once also connects readyRead once; a second connection would run the
        // slot twice for each signal.
        if (!JeolSocketConnection()) {
            auto* socket = new QTcpSocket;
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(socket, &QTcpSocket::readyRead, [] {
                // An exception must not leave a slot called by Qt, so it ends here.
                try {
                    Socket2BufferData();
                } catch (...) {
                }
            });
            JeolSocketConnection() = socket;
        }
        // On a restart the old connection may still be up, and connectToHost needs an unconnected
        // socket.
        JeolSocketConnection()->abort();
    });
}

// Needs Socket2InitSocket to have run, as it uses the socket directly. It starts connecting and
// returns without waiting for the result.
void Socket2OpenSocket(std::string hostName, std::string hostAddress, std::string serviceName, std::string port) {
    constexpr std::string_view title = "Socket2OpenSocket";
    std::string host;
    int portNumber = 0;
    SocketResolveEndpoint(title, hostAddress, hostName, serviceName, port, host, portNumber);
    // The resolved endpoint is kept because reconnects and failure messages use it later.
    JeolSocket.HostAddress = host;
    JeolSocket.ServicePort = std::to_string(portNumber);
    JeolSocketConnection()->connectToHost(QString::fromStdString(host), static_cast<quint16>(portNumber));
}

// Drops the connection at once, along with anything Qt has not sent yet. The socket object and the
// bytes in Socket2Buffer stay.
void Socket2CloseSocket() {
    if (QTcpSocket* s = JeolSocketConnection()) s->abort();
}

// Refuses only an unconnected socket. While a connection is still being made, Qt holds the written
// bytes and sends them once it is up.
void Socket2SendData(const std::string& bytes) {
    QTcpSocket* s = JeolSocketConnection();
    if (!s || s->state() == QAbstractSocket::UnconnectedState)
        SocketFail("Socket2SendData", "The Jeol socket is not connected to " + SocketAt());
    s->write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Hands the bytes to the system now instead of waiting for the event loop to run.
    if (s->state() == QAbstractSocket::ConnectedState) s->flush();
}

// Runs from the readyRead slot and directly from the read's wait. readAll empties the socket, so
// no byte is appended twice, and a call with nothing waiting changes nothing.
void Socket2BufferData() {
    QTcpSocket* s = JeolSocketConnection();
    if (!s) return;
    const QByteArray got = s->readAll();
    std::string& buffer = JeolSocket.Socket2Buffer;
    // The limit has room for four control blocks of the largest size with their eight-byte
    // headers. Beyond it the new bytes are dropped together with the buffered ones.
    if (buffer.size() + static_cast<std::size_t>(got.size()) > kMaxBuffered) {
        IOWriteLog("Jeol socket: more than " + std::to_string(kMaxBuffered) +
                   " bytes arrived unread; the received bytes are dropped");
        buffer.clear();
        return;
    }
    buffer.append(got.constData(), static_cast<std::size_t>(got.size()));
}

// Takes one control block off the front of the buffer and returns its content without the
// eight-byte header. An empty result means that none is complete yet, and the bytes stay for a
// later call.
void Socket2GetData(std::string& bytes) {
    constexpr std::string_view title = "Socket2GetData";
    bytes.clear();
    std::string& buffer = JeolSocket.Socket2Buffer;
    if (buffer.size() < 8) return;
    const std::int32_t code = ReadBE(buffer, 0, 4);
    const std::int32_t n = ReadBE(buffer, 4, 4);
    SocketDebug("");
    SocketDebug("Control block IdCode:" + Str(code));
    SocketDebug("Control block nBytes:" + Str(n));
    if (n <= 0 || n > kJeolMaxControlBytes) {
        // Nothing after a bad count can be trusted to start a block: start
        // the connection afresh.
        buffer.clear();
        JeolSocketReconnect();
        IOMsgBox("Bad socket communication control block (nBytes=" + std::to_string(n) + ")" + Socket2Where(),
                 MsgBoxStyle::Stop, title);
    }
    // With a count of 24, a buffer of 20 bytes waits; at 32 bytes the block is complete.
    if (buffer.size() < static_cast<std::size_t>(n) + 8) return;
    bytes = buffer.substr(8, static_cast<std::size_t>(n));
    // Bytes after this block stay, so two blocks that arrived together are taken by two calls.
    buffer.erase(0, static_cast<std::size_t>(n) + 8);
}

// The socket is read first so that bytes still held by Qt go too. The mailboxes are emptied
// because an old response with the same name and unit would pass for the answer to the next
// command.
void Socket2DiscardUnread() {
    Socket2BufferData();
    if (!JeolSocket.Socket2Buffer.empty())
        SocketDebug("Jeol socket: " + std::to_string(JeolSocket.Socket2Buffer.size()) +
              " bytes received and not read are discarded");
    JeolSocket.Socket2Buffer.clear();
    JeolSocket.JeolBlockMailboxes.Clear();
}

// Tells whether the buffer holds something Socket2GetData can still act on. A count of 0 or less
// qualifies, so that a bad header is dealt with there before a closed connection is reported.
bool Socket2HasControlBlock() {
    const std::string& buffer = JeolSocket.Socket2Buffer;
    if (buffer.size() < 8) return false;
    const std::int32_t n = ReadBE(buffer, 4, 4);
    return n <= 0 || buffer.size() >= static_cast<std::size_t>(n) + 8;
}

// For a wait that ran out. With an empty buffer it does not reconnect; Unsettled is still up then,
// and the next Socket2Settle connects afresh.
void Socket2RestartAfterPartialBlock() {
    Socket2BufferData();
    if (JeolSocket.Socket2Buffer.empty()) return;
    // The rest of the block may still come and would be read as the start
    // of the next response: the stream starts afresh.
    IOWriteLog("Jeol socket: a response of " + std::to_string(JeolSocket.Socket2Buffer.size()) +
               " bytes that did not end in time is discarded and the connection started afresh");
    JeolSocket.Socket2Buffer.clear();
    JeolSocket.JeolBlockMailboxes.Clear();
    JeolSocketReconnect();
}

// Starts with a blank so that it can be appended straight to a message.
std::string Socket2Where() { return JeolSocket.HostAddress.empty() ? std::string() : " (" + SocketAt() + ")"; }

// Returns only with a connected socket. It also waits for a connection that is still being made,
// such as the one begun at the start.
void Socket2Settle(std::string_view title) {
    QTcpSocket* s = JeolSocketConnection();
    // Before the start there is nothing to connect to: the send says so.
    if (!s || JeolSocket.HostAddress.empty()) return;
    if (JeolSocket.Unsettled || s->state() == QAbstractSocket::UnconnectedState) {
        // Logged before JeolSocketReconnect, which lowers the flag that decides the reason given
        // here.
        IOWriteLog("Jeol socket: connecting again to " + SocketAt() + " before the next command: " +
                   (JeolSocket.Unsettled ? "the response to the command before never came"
                                         : "the connection was closed"));
        JeolSocket.Socket2Buffer.clear();
        JeolSocket.JeolBlockMailboxes.Clear();
        JeolSocketReconnect();
    }
    const double deadline = Clock().Now() + kJeolResponseSeconds / kSocketDay;
    while (s->state() != QAbstractSocket::ConnectedState) {
        PumpEvents();
        if (WaitStopped()) throw Abort{};
        std::string why;
        // Falling back to unconnected means the attempt has failed, so it is reported at once with
        // Qt's reason instead of running to the deadline.
        if (s->state() == QAbstractSocket::UnconnectedState)
            why = s->errorString().toStdString();
        else if (Clock().Now() > deadline)
            why = "no connection within " + Trim(Str(kJeolResponseSeconds)) + " seconds";
        if (!why.empty())
            SocketFail(title, "The Jeol socket interface cannot connect to " + SocketAt() + " (" + why +
                                  "). Check that the instrument computer is running and reachable; the next "
                                  "command tries again, or start the program again to restart the interface");
    }
}

// --- The interface.

void JeolInitInterface() {
    constexpr std::string_view title = "JeolInitInterface";
    VendorGuard(nullptr, title, [&] {
        VendorStart(title, {.prefix = "Jeol"}, [] {
            // The socket has to exist before it can be opened. Neither call waits for the
            // connection, so an unreachable computer shows up in the Socket2Settle of the first
            // position read.
            Socket2InitSocket();
            Socket2OpenSocket("", Settings.WDSIPAddress, "", Settings.WDSServicePort);
            SocketDebug("Jeol socket opened");
        });
    });
}

void JeolCloseInterface() {
    constexpr std::string_view title = "JeolCloseInterface";
    VendorGuard(nullptr, title, [&] {
        VendorCloseBoards();
        // Only the connection ends; the socket object is used again by a later start.
        Socket2CloseSocket();
        SocketDebug("Jeol socket closed");
    });
}

// Motors up to NumberOfTunableSpecs are spectrometers, each asked by SPOR under its own unit
// number. The stage axes share one GPOR response of three values, from which the wanted one is
// picked: for YMotor value is 2, which is DataValues[1].
float JeolGetMotorPosition(std::int16_t motor) {
    constexpr std::string_view title = "JeolGetMotorPosition";
    return VendorGuard(nullptr, title, [&] {
        JeolCommandBlock command;
        // The value read, and how many values the response holds: one for a
        // spectrometer, X, Y and Z for the stage.
        std::size_t value = 1;
        std::size_t shape = 1;
        if (motor <= Settings.NumberOfTunableSpecs) {
            command.UnitName = "P";
            command.UnitNumber = static_cast<std::uint8_t>(motor);
            command.CommandID = kJeolSporCommand;
            command.CommandName = "SPOR";
        } else {
            if (motor == Settings.XMotor) value = 1;
            else if (motor == Settings.YMotor) value = 2;
            else if (motor == Settings.ZMotor) value = 3;
            else SocketFail(title, "Motor " + std::to_string(motor) + " is not a stage axis of the Jeol interface");
            shape = 3;
            command.UnitName = "G";
            command.UnitNumber = 1;
            command.CommandID = kJeolGporCommand;
            command.CommandName = "GPOR";
        }
        command.LogicalDevice = kJeolPositionLogicalDevice;
        const std::string name = command.CommandName;
        const std::uint8_t unit = command.UnitNumber;
        // Before the discard, because settling pumps events and may let more bytes in.
        Socket2Settle(title);
        // A response left from an earlier read is not this one's.
        Socket2DiscardUnread();
        // Raised before the send, so that a timeout, a stop or a failure from here on is
        // remembered. The next read then connects afresh, and a late response cannot be taken for
        // its own.
        JeolSocket.Unsettled = true;
        JeolSendCommand(command);
        const double deadline = Clock().Now() + kJeolResponseSeconds / kSocketDay;
        JeolCommandBlock response;
        // The response is looked for before the deadline is checked, so one that has already
        // arrived is taken even when time is up.
        while (!JeolGetResponse(name, unit, response)) {
            if (Clock().Now() > deadline) {
                // Must come before SocketFail, which does not return.
                Socket2RestartAfterPartialBlock();
                SocketFail(title, "No " + name + " response from the Jeol socket interface for unit " +
                                      std::to_string(unit) + " within " + Trim(Str(kJeolResponseSeconds)) + " seconds");
            }
            PumpEvents();
            if (WaitStopped()) throw Abort{};
            // Take what the socket holds even while its notification waits.
            Socket2BufferData();
            // A peer may answer and close straight away. The closing is a failure only when
            // neither a filed response nor a control block to process is left; otherwise the loop
            // goes round again.
            if (JeolSocketConnection()->state() == QAbstractSocket::UnconnectedState &&
                !JeolSocket.JeolBlockMailboxes.Peek({name, unit}) && !Socket2HasControlBlock()) {
                JeolSocket.Socket2Buffer.clear();
                SocketFail(title, "The Jeol socket interface at " + SocketAt() + " closed the connection before its " +
                                      name + " response for unit " + std::to_string(unit));
            }
        }
        // Lowered before the shape check: the answer has been taken, so even an unsuitable one
        // does not call for a new connection.
        JeolSocket.Unsettled = false;
        // A response of another shape is another command's, or the
        // instrument's own layout we do not know: none of its values is taken.
        if (response.DataValues.size() != shape)
            SocketFail(title, "The " + name + " response for unit " + std::to_string(unit) + " holds " +
                                  std::to_string(response.DataValues.size()) + " data values, not the " +
                                  std::to_string(shape) + " of its command");
        // The shape check keeps this index in range. A float holds whole numbers exactly up to
        // 16777216; larger ones may be rounded.
        return static_cast<float>(response.DataValues[value - 1]);
    });
}

namespace {

// Everything but the start, the close and the position reads is answered
// here without the instrument.
class JeolSocketDriver final : public MotorsOnlyDriver {
public:
    void InitInterface() override { JeolInitInterface(); }
    void CloseInterface() override { JeolCloseInterface(); }

    // Accepted without effect: nothing is sent and no target is stored.
    void MoveMotor(std::int16_t, float) override {}
    float GetMotorPosition(std::int16_t m) override { return JeolGetMotorPosition(m); }
    bool GetMotorStatus(std::int16_t) override { return true; }
    void SetMotor(std::int16_t, float&) override {}
    void StopAllMotors() override {}

    void MoveStageMotors(std::int16_t, float, float, float, float) override {}
    // Makes three separate GPOR exchanges, one per axis, so the values come from slightly
    // different moments and each exchange can fail by itself. The fourth argument is left as the
    // caller set it.
    void GetStageMotorPositions(float& x, float& y, float& z, float&) override {
        x = JeolGetMotorPosition(Settings.XMotor);
        y = JeolGetMotorPosition(Settings.YMotor);
        z = JeolGetMotorPosition(Settings.ZMotor);
    }

    // Reports the crystal the program has on record, without asking the instrument.
    void GetCrystalPosition(std::int16_t s, std::string& c) override { c = Spectrometers.CurrentCrystals[s]; }
};

}  // namespace

// The driver has no fields of its own; its state is in JeolSocket and the one shared socket.
std::unique_ptr<InstrumentDriver> MakeJeolSocketDriver() { return std::make_unique<JeolSocketDriver>(); }

}  // namespace tarvelin
