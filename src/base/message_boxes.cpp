/*
 * Reports errors and notices to the operator, to the error file and by SMTP, and starts the sound.
 * An error report runs in a fixed order: file line, e-mail, box, then a Refusal that stops the
 * caller. A notice is sent only after the mail settings pass their checks; its text is built from
 * a copy of the run's facts, and its failures go through one helper that picks a timed or a plain
 * box. IOMsgBox and the two Misc boxes go through Operator(), so the rules kept there for a held
 * operator apply to them.
 */
#include "base/message_boxes.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/clock.h"
#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/smtp_mail.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// Players that take a sound file as their one argument, in order of choice.
constexpr std::string_view kSoundPlayers[] = {"pw-play", "paplay", "aplay"};

// How long the timed box shows an e-mail failure during an automation.
constexpr float kEMailFailureSeconds = 10.0f;

// A failure of the e-mail step: a timed box during an automation, so that
// the unattended run goes on, else a plain box.
[[noreturn]] void FailEMail(const std::string& text, int style) {
    // The box must come before the throw, since nothing after it runs. The Refusal carries the
    // same title, text and style that the other branch hands to Fail.
    if (Flags.AutomateInProgress) {
        MiscMsgBoxTim("IOSendEMail", text, kEMailFailureSeconds);
        throw Refusal{{}, "IOSendEMail", text, style};
    }
    Fail("IOSendEMail", text, style);
}

}  // namespace

void IOMsgBox(std::string_view prompt, int style, std::string_view title) {
    // The record comes first: a failed e-mail must not lose the report.
    try {
        IOWriteError(prompt, title);
    } catch (const Abort&) {
        // Its own box has told why; the message is still sent and shown.
    }
    // Both flags are needed: with no automation running, a report sends no mail even when
    // notification is on.
    if (EMail.EMailNotificationFlag && Flags.AutomateInProgress) {
        try {
            IOSendEMail(EMailKind::Error, prompt, title);
        } catch (const Abort&) {
            // Shown by the e-mail step; the message itself follows.
        }
    }
    // While the operator is held, a box with OK alone is only queued and returns at once, so the
    // Refusal leaves first and the text is read after the release.
    Operator().MsgBox(prompt, style, title);
    throw Refusal{{}, std::string(title), std::string(prompt), style};
}

void IOWriteError(std::string_view text, std::string_view title) {
    RunTimeGuard("IOWriteError", [&] {
        const std::string line = GeneralDateText(Clock().Now()) + ", Program: " + Files.ExecutableName +
                                 ", Error: " + std::string(text) + ", Procedure: " + std::string(title) + "\r\n";
        // Binary append keeps "\r\n" as written on every platform and leaves earlier lines in
        // place.
        std::ofstream file(Files.ErrorFile, std::ios::binary | std::ios::app);
        // The flush forces the write now, so that a failure such as a full disk shows in the
        // stream state tested next. Left to the destructor, it would pass unseen.
        if (file) file << line << std::flush;
        if (!file)
            ThrowRunTimeError("Unable to write the error file " + Files.ErrorFile + ": " + std::strerror(errno));
    });
}

// Takes a copy of the run's globals, so that BuildEMailMessage gets the run as an argument and
// reads only the mail addresses from Settings.
EMailRunFacts GatherEMailRunFacts() {
    EMailRunFacts run;
    run.RunFileName = Files.RunFileName;
    run.FileVersion = FileInfo.FileVersion;
    run.FileType = FileInfo.FileType;
    run.FileTitle = FileInfo.FileTitle;
    run.FileUserName = FileInfo.FileUserName;
    run.FileDescription = FileInfo.FileDescription;
    run.NumberOfSamples = SampleIndex.NumberOfSamples;
    // Names are counted from 1, so the count is also the index of the last one. With no samples
    // the name stays empty and no element is read.
    if (run.NumberOfSamples > 0) run.LastSampleName = SampleIndex.SampleNames[run.NumberOfSamples];
    run.LastLineNumber = SampleIndex.LastLineNumber;
    return run;
}

// Kind 0 alone gives the error wording; every other value gives the message wording, in which
// `procedure` is not used.
std::string BuildEMailMessage(std::int16_t kind, std::string_view text, std::string_view procedure,
                              const EMailRunFacts& run, double nowDays) {
    const bool error = kind == EMailKind::Error;
    const std::string now = GeneralDateText(nowDays);
    std::string m;
    // Each line ends in CR LF, the line end that mail messages require.
    auto line = [&m](std::string_view s) {
        m += s;
        m += "\r\n";
    };
    line("From: " + Settings.SMTPAddressFrom);
    line("To: " + Settings.SMTPAddressTo);
    line("Date: " + DateTimeFromDays(nowDays).toString(Qt::RFC2822Date).toStdString());
    line(std::string(error ? "Subject: Automation error from KRX-32, at " : "Subject: Automation message from KRX-32, at ") +
         now);
    // The empty line ends the headers; without it the body would be read as more header lines.
    line("");

    line(error ? "An error occured during a Tarvelin automation procedure!"
               : "A message occured during a Tarvelin automation procedure!");
    line("");
    line("Time: " + now);
    line("File: " + run.RunFileName);
    line("Version: " + Str(run.FileVersion));
    line("File Type: " + run.FileType);
    line("File Title: " + run.FileTitle);
    line("User: " + run.FileUserName);
    line("File Description : " + run.FileDescription);
    line("");
    // A message names the last sample and line only when the run has samples, while an error names
    // the procedure instead.
    if (!error) {
        if (run.NumberOfSamples > 0) {
            line("Sample : " + run.LastSampleName);
            line("Line : " + Str(run.LastLineNumber));
        }
        line("Message : " + std::string(text));
    } else {
        line("Procedure : " + std::string(procedure));
        line("Error : " + std::string(text));
    }
    return m;
}

void IOSendEMail(std::int16_t kind, std::string_view text, std::string_view procedure) {
    const std::string server = Trim(Settings.SMTPServerAddress);
    const std::string from = Trim(Settings.SMTPAddressFrom);
    const std::string to = Trim(Settings.SMTPAddressTo);
    // Blank settings first, then the forms of the addresses; an address or
    // server that could end an SMTP command or change the relay's address
    // counts as not valid.
    if (server.empty()) MessageText = "Not a valid SMTP Server Address";
    else if (from.empty()) MessageText = "Not a valid SMTP Address From";
    else if (to.empty()) MessageText = "Not a valid SMTP Address To";
    else if (!IsPlainMailAddress(from)) MessageText = "Not a valid SMTP Address From";
    else if (!IsPlainMailAddress(to)) MessageText = "Not a valid SMTP Address To";
    else if (!IsPlainSmtpServer(server)) MessageText = "Not a valid SMTP Server Address";
    else MessageText.clear();
    // An empty MessageText is the go-ahead. The chain above keeps only its first hit: with both
    // server and sender blank, the server is reported.
    if (!MessageText.empty()) FailEMail(MessageText, MsgBoxStyle::Exclamation);

    // Gathering and building run inside the guard too, so a run-time error there is also reported
    // under this procedure. An empty result means the notice was sent; otherwise it holds the
    // failure text.
    const auto failure = RunTimeGuard("IOSendEMail", [&] {
        const std::string message = BuildEMailMessage(kind, text, procedure, GatherEMailRunFacts(), Clock().Now());
        return SendSmtpMessage(server, from, to, message, SmtpLimits);
    });
    if (failure) {
        // Logged first, because FailEMail does not return.
        IOWriteLog("Error from SMTP client: " + *failure);
        FailEMail(*failure, MsgBoxStyle::Stop);
    }
    if (Flags.DebugMode) {
        IOWriteLog("Connected to " + Settings.SMTPServerAddress);
        IOWriteLog("Disconnected from " + Settings.SMTPServerAddress);
    }
}

// A blank name is a quiet no-op, while a name that is not an existing file is a failure.
void IOPlayWavFile(std::string_view fileName) {
    const std::string name = Trim(fileName);
    if (name.empty()) return;
    auto failed = [&] {
        MessageText = "The play sound function was unable to play the .WAV file " + std::string(fileName);
        Fail("IOPlayWavFile", MessageText);
    };
    if (!QFileInfo(QString::fromStdString(name)).isFile()) failed();
    QString player;
    for (const auto candidate : kSoundPlayers) {
        player = QStandardPaths::findExecutable(QString::fromUtf8(candidate.data(), candidate.size()));
        if (!player.isEmpty()) break;
    }
    // A machine without a player is no error: the log notes it and the caller goes on.
    if (player.isEmpty()) {
        IOWriteLog("No sound player found on this machine, " + name + " was not played");
        return;
    }
    // The name travels as one list entry without a shell, so spaces in it need no quoting. Only a
    // failure to start is seen here; the player runs on its own afterwards.
    if (!QProcess::startDetached(player, {QString::fromStdString(name)})) failed();
}

// Counts as a question: under a firm hold the gate in Operator() raises an error instead of
// asking, and that happens inside this guard.
std::int16_t MiscMsgBoxAll(std::string_view caption, std::string_view question) {
    return RunTimeGuard("MiscMsgBoxAll", [&] { return Operator().MsgBoxAll(caption, question); });
}

void MiscMsgBoxTim(std::string_view caption, std::string_view text, float seconds) {
    // A box without a time would wait for OK and hold up the unattended run
    // it exists for.
    if (!(seconds > 0)) seconds = kShortestTimedBoxSeconds;
    // The test before this one is written as a negation so that NaN also takes the default. Thus 0
    // or NaN gives 10 seconds, 0.5 stays 0.5, and 75 becomes 60.
    if (seconds > 60) seconds = 60;
    RunTimeGuard("MiscMsgBoxTim", [&] { Operator().MsgBoxTim(caption, text, seconds); });
}

}  // namespace tarvelin
