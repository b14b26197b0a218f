// The serial controllers under the acquisition tick: a Tracor frame built,
// checked and filed must stay negligible (aim: under 2 us), and one tick's
// polls of five spectrometers (motor status, counts) against a
// pseudo-terminal peer under 10 ms.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <string>

#include "base/clock.h"
#include "base/settings.h"
#include "drivers/serial/serial_link.h"
#include "drivers/tracor/tracor.h"
#include "instrument/serial_port.h"

namespace {

using namespace tarvelin;

// Qt's event processing needs an application object, made here once and only if the process has
// none. QCoreApplication keeps references to argc and argv, so they are static and outlive it.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "serial_drivers_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// Takes one real number through both directions without a port: framed and checked as it is sent,
// then checked, filed and taken out as a reply.
void BM_TracorFrameBuiltCheckedAndFiled(benchmark::State& state) {
    Settings.NumberOfTunableSpecs = 5;
    for (auto _ : state) {
        const std::string frame = TRACORFrame(Bytes({6, 16, 1}) + TRACOREncodeReal(45000.5f));
        // The cast keeps a byte above 127 from becoming a negative int where char is signed.
        TRACORStringCheck(1, static_cast<unsigned char>(frame[1]), frame);
        const std::string body = Bytes({5, 1}) + TRACOREncodeReal(45000.5f);
        TRACORStringCheck(2, static_cast<int>(body.size()), body);
        // The mailbox is told to await before the reply arrives, as in a real exchange. The body's
        // first byte is the mailbox number 5, so substr(1) files only what follows it.
        Tracor.TracorMailboxes.Await(5);
        Tracor.TracorMailboxes.Arrived(5, body.substr(1));
        benchmark::DoNotOptimize(Tracor.TracorMailboxes.Take(5));
    }
}
BENCHMARK(BM_TracorFrameBuiltCheckedAndFiled);

// Plays the controller on the master side of a pseudo-terminal, while the program's serial link
// opens the slave side by its path.
void BM_TracorTickOfFiveSpectrometers(benchmark::State& state) {
    EnsureApplication();
    SetEventPump([] { QCoreApplication::processEvents(); });
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave can be opened only after grantpt and unlockpt.
    grantpt(master);
    unlockpt(master);
    const std::string device = ptsname(master);
    const int slave = open(device.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(slave, &t);
    // Without raw mode the terminal would echo, translate line ends and hold input back until a
    // line is complete, which would spoil binary frames.
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    Settings.NumberOfTunableSpecs = 5;
    Settings.NumberOfFixedSpecs = 0;
    Settings.SerialHandShaking = 0;
    const std::string saved = SetSerialPortDevice(device);
    std::string error;
    if (!SerialLinkOpen(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Each spectrometer's move status and its count, as the controller sends them.
    std::string replies;
    // Spectrometer s uses mailbox 23 + s, so the five replies go to 24 to 28 with counts of 1000
    // to 5000.
    for (int s = 1; s <= 5; ++s) replies += TRACORFrame(Bytes({23 + s, 1}) + TRACOREncodeReal(1000.0f * s));
    for (auto _ : state) {
        state.PauseTiming();
        // Each spectrometer's count went out and awaits its reply.
        for (int s = 1; s <= 5; ++s) Tracor.TracorMailboxes.Await(23 + s);
        if (write(master, replies.data(), replies.size()) < 0) state.SkipWithError("peer write");
        state.ResumeTiming();
        int done = 0;
        // Counts the successful reads, so it relies on each reply being reported once.
        while (done < 5) {
            for (std::int16_t s = 1; s <= 5; ++s) {
                double counts = 0;
                float elapsed = 0;
                if (TRACORGetCounts(s, counts, elapsed)) ++done;
                TRACORGetMotorStatus(s);
            }
            SerialLinkAwaitBytes(1);
        }
    }
    // The link is closed before the two terminal ends under it, and the former device is put back
    // for whatever runs next.
    SerialLinkClose();
    SetSerialPortDevice(saved);
    close(slave);
    close(master);
    SetEventPump({});
}
BENCHMARK(BM_TracorTickOfFiveSpectrometers)->Unit(benchmark::kMillisecond);

}  // namespace
