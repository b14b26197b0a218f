#pragma once
// Interface type 2, the JEOL 8900 over one TCP connection carrying binary
// command and response blocks. Only the start, the close and the position
// reads use the connection; every other operation answers a fixed value.
//
// This interface stays unverified without an instrument: the command byte
// of the two position reads is not known (see kJeolSporCommand).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/vendor_driver.h"
#include "instrument/driver.h"

namespace tarvelin {

// A block: 16 bytes of header and 4 per data value.
struct JeolCommandBlock {
    std::int32_t ByteNumber = 0;
    std::string DeviceCode;  // one character, "A" in commands
    std::string UnitName;    // "P" spectrometer, "G" stage
    std::uint8_t UnitNumber = 0;
    std::uint8_t CommandID = 0;
    std::uint8_t LogicalDevice = 0;
    std::string CommandName;  // four characters; blank in an empty slot
    std::int16_t ErrorCode = 0;
    std::int32_t ProgramID = 0;
    std::int32_t ProcessID = 0;
    std::int16_t NumberOfData = 0;
    std::vector<std::int32_t> DataValues;  // DataValues[0] is value 1
};

// The identifiers of the two position reads. Neither fits the three bits of
// the command byte (10 and 34 times 32 overflow a byte), and the
// instrument's own value is unknown: the low three bits of each go out, and
// this is the one place to change once an instrument says otherwise.
inline constexpr std::uint8_t kJeolSporCommand = 10;
inline constexpr std::uint8_t kJeolGporCommand = 34;
inline constexpr std::uint8_t kJeolPositionLogicalDevice = 1;

// The largest byte count a control block may announce.
inline constexpr std::int32_t kJeolMaxControlBytes = 65536;
// How long a position read waits for its response on the program's clock.
inline constexpr double kJeolResponseSeconds = 10;

inline constexpr std::array<const char*, 9> kJeolResponseNames{"SPOS", "SCRS", "SCRR", "SPOR", "SXCR",
                                                                "SPHA", "SPHR", "GPOS", "GPOR"};

struct JeolBlockKey {
    std::string name;
    std::uint8_t unit = 0;
    friend auto operator<=>(const JeolBlockKey&, const JeolBlockKey&) = default;
};

struct JeolSocketState {
    std::string Socket2Buffer;  // received and not yet taken
    ReplyMailbox<JeolBlockKey, JeolCommandBlock> JeolBlockMailboxes;
    std::string HostAddress;
    std::string ServicePort;
    // A command went out and its response was not taken (the wait ran out,
    // was stopped or failed): the response may still come and pass for the
    // next command's, so the connection is made afresh before the next one.
    bool Unsettled = false;
};
inline JeolSocketState JeolSocket;

// Modes 1..3 pack a value into 1, 2 or 4 big-endian bytes; 4..6 read them.
void JeolConvertInteger(std::int16_t mode, std::int32_t& value, std::string& bytes);
// Mode 1 packs the identifier and logical device into the command byte,
// mode 2 unpacks it.
void JeolConvertDevice(std::int16_t mode, std::uint8_t& commandByte, std::uint8_t& commandID,
                       std::uint8_t& logicalDevice);
// Mode 1 packs the values, mode 2 unpacks `bytes` into them.
void JeolConvertData(std::int16_t mode, std::string& bytes, std::int16_t& count, std::vector<std::int32_t>& values);

// The command message of a block: ByteNumber and DeviceCode are set here.
std::string JeolCommandMessage(JeolCommandBlock& block);
void JeolSendCommand(JeolCommandBlock& block);
// Files what has arrived; true when the block of `name` and `unit` was there,
// copied into `block` and taken from its slot.
bool JeolGetResponse(const std::string& name, std::uint8_t unit, JeolCommandBlock& block);
// Splits the bytes of one control block into response blocks; a malformed
// one fails naming it, and then none is filed.
std::vector<JeolCommandBlock> JeolParseResponses(const std::string& bytes);
void JeolPrintCommand(const JeolCommandBlock& block, bool received);

void Socket2InitSocket();
void Socket2OpenSocket(std::string hostName, std::string hostAddress, std::string serviceName, std::string port);
void Socket2CloseSocket();
void Socket2SendData(const std::string& bytes);
void Socket2BufferData();
// Takes the bytes of one complete control block ("" when none has come).
void Socket2GetData(std::string& bytes);
// Drops what was received and not taken, and every block filed and not
// taken, before a command: none of it answers the command.
void Socket2DiscardUnread();
// True when the buffer holds a whole control block, or a bad one.
bool Socket2HasControlBlock();
// After a response that did not come in time: a piece of a block that did
// come is dropped, and the connection is started afresh so that the rest of
// it cannot be taken for the start of the next response.
void Socket2RestartAfterPartialBlock();
// Makes the connection fit for a command: one that is unsettled or was
// closed (the instrument computer reset) is made afresh, and the command
// waits until it stands. Fails naming host and port when it cannot.
void Socket2Settle(std::string_view title);
// " (host port N)" once the interface start has named the instrument
// computer; empty before.
std::string Socket2Where();

void JeolInitInterface();
void JeolCloseInterface();
float JeolGetMotorPosition(std::int16_t motor);

std::unique_ptr<InstrumentDriver> MakeJeolSocketDriver();

}  // namespace tarvelin
