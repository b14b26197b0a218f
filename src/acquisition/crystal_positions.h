#pragma once
// Where the spectrometers and the stage stand between program runs, and
// what each spectrometer was last tuned to.
//
// TARVELIN.COR (program folder), one value per line: the positions of the
// N = T + S motors (tunable spectrometers, then stage axes), their N
// position origins, then the T crystals in place, quoted. It names no motor
// count, so a file whose values do not fit the configured motors is refused
// and left as it is until the next save replaces it.
//
// TARVELIN.ELM (program folder): one header line per counter 1..F+T
// (counter, "element", "line", "crystal"), then element lines appended at
// every on-peak count (counter, spectrometer, "element", "line", "crystal",
// on-peak, high off-peak, low off-peak), a history operators read.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

// The modes of RecalbGetSetCrystalMotorPositions.
enum class CrystalMotorFileMode : std::int16_t { Read = 1, Write = 2 };

// Read: MotorPositions, MotorOffsets and CurrentCrystals from TARVELIN.COR;
// a missing file fails (Abort) without a message, a damaged or mismatched
// one with a message, changing nothing. Write: the file anew, replacing the
// old one at once.
void RecalbGetSetCrystalMotorPositions(CrystalMotorFileMode mode);
// The start-up load: the file, or when it cannot be read the middle of every
// motor's travel (W truncated) and each spectrometer's first crystal. Never
// fails.
void RecalbLoadCrystalMotorPositions();
// The confirmed save at program end: a motor outside its limits asks first;
// No keeps the old file.
void RecalbSaveCrystalMotorPositions();
// The crystals of TARVELIN.COR into CurrentCrystals, when the file exists.
void RecalbGetCrystalPositionsOnly();
// Lets the operator confirm the positions and crystals at start-up, except
// on the interfaces that read them from the instrument; Cancel fails.
void RecalbConfirmCrystalMotorPositions();

struct ElmHeaderEntry {
    std::int16_t Counter = 0;
    std::string Symbol, Xray, Crystal;
};

struct ElmElementLine {
    std::int16_t Counter = 0;
    std::int16_t Motor = 0;
    std::string Symbol, Xray, Crystal;
    float OnPeak = 0, HiPeak = 0, LoPeak = 0;
};

// TARVELIN.ELM in memory, as RecalbGetDataFromFile last read it.
struct ElementPositionFile {
    Array1<ElmHeaderEntry, MAXSPEC> Header;
    std::vector<ElmElementLine> Lines;
};

inline ElementPositionFile ElementPositions;

// What the acquisitions' on-peak count starts recorded since TARVELIN.ELM
// was last written: the header entries by counter and the element lines.
struct HeldElementPositions {
    std::map<std::int16_t, ElmHeaderEntry> header;
    std::vector<ElmElementLine> lines;
};

inline HeldElementPositions ElementPositionsHeld;

// How many element lines a rewrite keeps: the latest, so that recording a
// tuned element stays cheap however long the program runs.
inline constexpr std::size_t kElmLinesKept = 1000;

// Reads TARVELIN.ELM into ElementPositions; without a file the header
// defaults. A damaged file is reported, deleted and fails (Abort).
void RecalbGetDataFromFile();
// Records that spectrometer `spectrometer` is tuned to the element, line and
// crystal, and shows it on the instrument's display.
void RecalbUpdateElementXrayPositions(std::int16_t spectrometer, const std::string& symbol, const std::string& xray,
                                      const std::string& crystal);
// Appends one element line per analysed channel of the sample.
void RecalbAppendSampleToELMFile(const SampleRecord& sample);
// What an acquisition's on-peak count start records: the two above, the
// display shown at once but the file written only by
// RecalbWriteHeldElementPositions when the acquisition's line or step ends,
// so that a point writes the file once however many counts it starts.
void RecalbHoldElementPositions(std::int16_t spectrometer, const SampleRecord& sample, int channel);
// Writes what was held since the last write, in one write: appended when the
// header stands as in the file, else (or when the lines pass twice
// kElmLinesKept) the file anew with the latest kElmLinesKept lines. Nothing
// held writes nothing.
void RecalbWriteHeldElementPositions();
// Sets the tunable counters' header crystals to CurrentCrystals.
void RecalbUpdateCrystalPositionsOnly();

// The greeting of some calendar days; nothing on any other day.
void RealTimeCheckHolidayGreeting();

}  // namespace tarvelin
