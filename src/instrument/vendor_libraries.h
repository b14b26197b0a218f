#pragma once
// The libraries behind interface types 6 and 8 and the EDAX stage: the
// SX-50/51 interface library (sx50_32.dll), the Elionix spectrometer library
// (eliwds.dll) and the EDAX stage library (stgctl32.dll). On the original
// platform these are vendor libraries; here each is an interface of ours with
// the routines the drivers call, named as the vendors name them.
//
// The program ships without any of them: the installed form of each is "not
// available", which the opening procedures ask first and refuse with a
// message naming the library, so the program never believes an instrument
// is there that is not. A routine called on a form that lacks it is a
// program fault, raised as a run-time error, never a made-up reading. Tests
// and benchmarks install the scripted forms of instrument/scripted_libraries.h.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvelin {

// --- SX-50/51 interface library.

// The block SX_Initialize takes: its length (40), the board type, 0, 0,
// 20000, 30000, 60000, 100000, 5 and the pacing.
using SX50InitRecord = std::array<std::int32_t, 10>;

inline constexpr int kSX50BufferLength = 128;

class SX50Library {
public:
    virtual ~SX50Library() = default;
    virtual bool Available() const { return true; }
    // The handle: -1 a bad handle, below -1 an error number, 0 no handle.
    virtual std::int32_t SX_Initialize(const SX50InitRecord& record, const std::string& sem, const std::string& wds);
    virtual std::int32_t SX_Close(std::int32_t handle);
    virtual std::int32_t SX_GetError();
    virtual std::int32_t SX_Lock(std::int32_t timeout);
    virtual std::int32_t SX_Unlock();
    // The routines below answer non-zero on success, 0 on failure.
    virtual std::int32_t SX_WriteSEM(std::int32_t handle, std::int32_t flag, const std::string& text);
    virtual std::int32_t SX_WriteWDS(std::int32_t handle, std::int32_t flag, const std::string& text);
    // The number of characters placed in `buffer` (its length is `length`).
    virtual std::int32_t SX_ReadSEM(std::int32_t handle, std::int32_t length, char* buffer);
    virtual std::int32_t SX_ReadWDS(std::int32_t handle, std::int32_t length, char* buffer);
    virtual std::int32_t SX_LoadSpectroAbs(std::int16_t spectrometer, double position);
    virtual std::int32_t SX_LoadStageAbs(std::int16_t axis, double position);
    virtual std::int32_t SX_StartSpectro(std::int32_t handle, std::int16_t spectrometer);
    virtual std::int32_t SX_StartSpectroExt(std::int32_t handle, std::int16_t spectrometer, std::int16_t speed);
    virtual std::int32_t SX_StartStage(std::int32_t handle, std::int16_t axis);
    virtual std::int32_t SX_StopSpectro(std::int32_t handle, std::int16_t spectrometer);
    virtual std::int32_t SX_StopStage(std::int32_t handle, std::int16_t axis);
    // Status kinds: 0 counting, 1 motion, 2 peak search, 3 crystal change;
    // a status of 0 is finished.
    virtual std::int32_t SX_ReadSpectroStatus(std::int32_t handle, std::int16_t spectrometer, std::int16_t kind,
                                              std::int16_t& status);
    virtual std::int32_t SX_ReadStageStatus(std::int32_t handle, std::int16_t axis, std::int16_t kind,
                                            std::int16_t& status);
    virtual std::int32_t SX_ReadSpectroPos(std::int32_t handle, std::int16_t spectrometer, double& position);
    virtual std::int32_t SX_ReadStagePos(std::int32_t handle, std::int16_t axis, double& position);
    virtual std::int32_t SX_LoadCounter(std::int32_t handle, std::int16_t spectrometer, float seconds,
                                        std::int32_t maxCounts);
    virtual std::int32_t SX_StartTimer(std::int32_t handle, std::int16_t spectrometer);
    virtual std::int32_t SX_StopTimer(std::int32_t handle, std::int16_t spectrometer);
    virtual std::int32_t SX_ReadTimer(std::int32_t handle, std::int16_t spectrometer, float& seconds);
    virtual std::int32_t SX_ReadCounter(std::int32_t handle, std::int16_t spectrometer, std::int32_t& counts);
    virtual std::int32_t SX_SetXtal(std::int32_t handle, std::int16_t spectrometer, const std::string& crystal);
    // PHA items: 0 bias, 1 gain, 2 dead time, 3 baseline, 4 window, 5 mode.
    virtual std::int32_t SX_SetPHA(std::int32_t handle, std::int16_t spectrometer, const std::string& crystal,
                                   std::int16_t item, std::int16_t value);
    virtual std::int32_t SX_ReadPha(std::int32_t handle, std::int16_t spectrometer, const std::string& crystal,
                                    std::int16_t item, std::int16_t& value);
    virtual std::int32_t SX_SetAccVol(std::int32_t handle, float kiloVolts);
    virtual std::int32_t SX_SetCurrent(std::int32_t handle, float nanoAmperes);
    virtual std::int32_t SX_SetSize(std::int32_t handle, float size);
    virtual std::int32_t SX_ReadCurrent(std::int32_t handle, float& nanoAmperes);
    // -1 inserts the Faraday cup, 0 removes it.
    virtual std::int32_t SX_SetFaraday(std::int32_t handle, std::int16_t position);
    virtual std::int32_t SX_StartPeak(std::int32_t handle, std::int16_t spectrometer, std::int16_t step);
    virtual std::int32_t SX_StartAutoFocus(std::int32_t handle);
    virtual std::int32_t SX_ReadAutoFocusStatus(std::int32_t handle, std::int16_t& status);
    virtual std::int32_t SX_ShutMachineDown(std::int32_t handle);
};

// --- Elionix spectrometer library. A negative result is an error.
class ElionixLibrary {
public:
    virtual ~ElionixLibrary() = default;
    virtual bool Available() const { return true; }
    virtual std::int32_t Winip();
    virtual std::int32_t Winix();
    virtual std::int32_t Winic();
    virtual std::int32_t Wislit();
    virtual std::int32_t Wvacuum();
    virtual std::int32_t Wrowl(std::int32_t radiusThousandths);
    // Returns when the move is over.
    virtual std::int32_t Wssp(std::int32_t positionThousandths);
    virtual std::int32_t Wccr(std::int32_t crystalPosition);
    // Finished when `status` is 1.
    virtual std::int32_t Wccrs(std::int32_t& unit, std::int32_t& status);
    virtual std::int32_t Wslit(std::int32_t sizeIndex);
    virtual std::int32_t Wslits(std::int32_t& unit, std::int32_t& status);
    virtual std::int32_t Whvof(std::int32_t mode);
    virtual std::int32_t Wsph(std::int32_t baseline, std::int32_t window);
    virtual std::int32_t Wshv(std::int32_t bias);
    virtual std::int32_t Wsag(std::int32_t gain);
    virtual void Wmsr_Start(float seconds);
    // Negative while still counting.
    virtual std::int32_t Wmsr_Read(std::int32_t& counts);
    // The beam current in thousandths of a nanoampere.
    virtual std::int32_t Wmma(float& current);
};

// --- EDAX stage library. Negative is an error, 1 "not available", any other
// value success.
struct EdaxStageLocationRecord {
    std::int32_t X = 0, Y = 0, Z = 0;  // steps
    std::int32_t Rotation = 0, Tilt = 0;  // tenths of a degree
    std::int32_t Mode = 0;  // 2 X and Y, 3 Z, 4 rotation, 5 tilt
};

// Non-zero while the axis moves: X, Y, Z, rotation, tilt, one unused.
using EdaxStageStatusRecord = std::array<std::int32_t, 6>;

struct EdaxStageDefinitionRecord {
    std::int32_t ModelNumber = 0;
    std::array<std::int32_t, 31> Rest{};
};

class EdaxStageLibrary {
public:
    virtual ~EdaxStageLibrary() = default;
    virtual bool Available() const { return true; }
    virtual std::int32_t OpenStage();
    virtual std::int32_t GetStgDef(EdaxStageDefinitionRecord& definition);
    virtual std::int32_t CloseStage();
    virtual std::int32_t MoveStageLoca(std::int32_t unit, EdaxStageLocationRecord& location);
    virtual std::int32_t ReadStageLoca(std::int32_t unit, EdaxStageLocationRecord& location);
    virtual std::int32_t ReadStageError(std::int32_t unit, EdaxStageStatusRecord& status);
    virtual std::int32_t StopStage(std::int32_t unit);
    virtual std::int32_t ResetStage(std::int32_t unit);
};

// The installed libraries; Set... installs another and returns the previous
// one (nullptr puts back the "not available" form).
SX50Library& SX50Lib();
ElionixLibrary& ElionixLib();
EdaxStageLibrary& EdaxStageLib();
std::unique_ptr<SX50Library> SetSX50Library(std::unique_ptr<SX50Library> library);
std::unique_ptr<ElionixLibrary> SetElionixLibrary(std::unique_ptr<ElionixLibrary> library);
std::unique_ptr<EdaxStageLibrary> SetEdaxStageLibrary(std::unique_ptr<EdaxStageLibrary> library);

// The file names the refusals name.
inline constexpr const char* kSX50LibraryName = "sx50_32.dll";
inline constexpr const char* kElionixLibraryName = "eliwds.dll";
inline constexpr const char* kEdaxStageLibraryName = "stgctl32.dll";

}  // namespace tarvelin
