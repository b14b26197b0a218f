#pragma once
// How the program reports to the operator outside its main windows: the
// message box that also keeps the error file TARVELIN.ERR and, during an
// unattended automation, e-mails the report; the four-button and the timed
// box; the e-mail notices and the sound at the end of an automation.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelin {

// Owned by the acquisition options: e-mail every reported error during an
// automation.
struct EMailOptions {
    bool EMailNotificationFlag = false;
    friend bool operator==(const EMailOptions&, const EMailOptions&) = default;
};
inline EMailOptions EMail;

// The e-mail kinds.
namespace EMailKind {
inline constexpr std::int16_t Error = 0;
inline constexpr std::int16_t Message = 1;
}  // namespace EMailKind

// Writes the error-file line, e-mails the report during an automation with
// notification on, shows the box, and raises a refusal: the caller stops.
[[noreturn]] void IOMsgBox(std::string_view prompt, int style, std::string_view title);

// Appends one line to TARVELIN.ERR: date and time, program, text, procedure.
void IOWriteError(std::string_view text, std::string_view title);

// Sends one notice by SMTP; kind 0 an error, any other a message.
void IOSendEMail(std::int16_t kind, std::string_view text, std::string_view procedure);

// Starts playing a sound file and returns at once.
void IOPlayWavFile(std::string_view fileName);

// The Yes / No / Yes To All / Cancel box: 6, 7, 8 or 2.
std::int16_t MiscMsgBoxAll(std::string_view caption, std::string_view question);

// The box that closes itself after `seconds` (at most 60) or on OK.
void MiscMsgBoxTim(std::string_view caption, std::string_view text, float seconds);

// The shortest time the timed box stays up when given none.
inline constexpr float kShortestTimedBoxSeconds = 10.0f;

// What the notice tells about the open run.
struct EMailRunFacts {
    std::string RunFileName;
    float FileVersion = 0;
    std::string FileType, FileTitle, FileUserName, FileDescription;
    int NumberOfSamples = 0;
    std::string LastSampleName;  // the name of the last sample of the run
    int LastLineNumber = 0;
};
EMailRunFacts GatherEMailRunFacts();

// The whole message of a notice: header lines, an empty line, the body.
std::string BuildEMailMessage(std::int16_t kind, std::string_view text, std::string_view procedure,
                              const EMailRunFacts& run, double nowDays);

}  // namespace tarvelin
