#pragma once
// The EDAX (type 1) and Oxford ISIS (type 3) EDS drivers and the library
// layers they call. The vendors' libraries exist only on the systems those
// vendors ship; the program's own layer says it is not available, and a test
// installs a scripted one.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvelin {

struct SampleRecord;

// --- EDAX.

inline constexpr int kEdaxSpectrumChannels = 4096;
inline constexpr int kEdaxMaxElements = 24;

struct EdaxSetupValues {
    float version = 0, kiloVolts = 0, tilt = 0, takeOff = 0;
    std::int16_t peakIdCount = 0;
};

// The acquisition values EdsMema returns; EdsConc takes the first three.
using EdaxAcquisitionValues = std::array<float, 3>;

struct EdaxQuantResults {
    std::int16_t elementCount = 0;
    std::vector<std::int16_t> atomicNumbers, lineCodes;  // line codes 1..6 as XrayNames
    std::vector<float> intensities, concentrations;
};

// Each routine returns the library's status code.
class EdaxLibrary {
public:
    virtual ~EdaxLibrary() = default;
    // Whether the library is installed on this computer.
    virtual bool Available() = 0;
    virtual std::int16_t EdsSetup(EdaxSetupValues& values) = 0;
    virtual std::int16_t EdsStart(std::int16_t mode, std::int16_t one, std::int16_t option, float presetTime) = 0;
    // 0 once the acquisition has finished.
    virtual std::int16_t EdsStatus() = 0;
    virtual std::int16_t EdsStop() = 0;
    virtual std::int16_t EdsMema(EdaxAcquisitionValues& values, std::vector<std::int32_t>& spectrum) = 0;
    virtual std::int16_t EdsConc(const EdaxAcquisitionValues& values, const std::vector<std::int32_t>& spectrum,
                                 const std::vector<std::int32_t>& second, EdaxQuantResults& results) = 0;
};

EdaxLibrary& Edax();
// Installs `library` (nullptr restores the program's own) and returns the old one.
std::unique_ptr<EdaxLibrary> SetEdaxLibrary(std::unique_ptr<EdaxLibrary> library);

// The texts of the library's codes: set-up 0..4, EdsMema 0..3, EdsConc 0..11;
// empty outside those ranges.
std::string EdaxSetupText(int code);
std::string EdaxMemaText(int code);
std::string EdaxConcText(int code);

void EdaxEDSInit();
void EdaxEDSStart(SampleRecord& sample);
void EdaxEDSGet(bool& done, SampleRecord& sample);
void EdaxEDSStop();

// --- Oxford ISIS.

inline constexpr int kOxfordExpectedRevision = 4;
inline constexpr int kOxfordMaxElements = 200;

struct OxfordQuantResults {
    std::int32_t elementCount = 0;
    std::vector<std::int32_t> atomicNumbers;
    std::vector<float> concentrations;
    std::vector<float> third;
};

// Each routine returns 0 on success, else the library's code.
class OxfordLibrary {
public:
    virtual ~OxfordLibrary() = default;
    virtual bool Available() = 0;
    virtual std::int32_t ISIS_Ext_Revision(std::int32_t expected, std::int32_t& returned) = 0;
    virtual std::int32_t ISIS_Xray_An_Init_Automation() = 0;
    virtual std::int32_t ISIS_Xray_Acquisition_Start() = 0;
    // status: 0 acquiring, 3 undefined error, any other finished.
    virtual std::int32_t ISIS_Xray_Acquisition_Status(std::int32_t& status) = 0;
    virtual std::int32_t ISIS_Xray_Acquisition_Stop() = 0;
    virtual std::int32_t ISIS_Xray_An_End_Automation() = 0;
    virtual std::int32_t ISIS_Quant_Initialise(std::int32_t zero) = 0;
    virtual std::int32_t ISIS_Read_Quant_Results(OxfordQuantResults& results, std::int32_t one) = 0;
    virtual std::int32_t ISIS_Quant_End_Automation() = 0;
};

OxfordLibrary& Oxford();
std::unique_ptr<OxfordLibrary> SetOxfordLibrary(std::unique_ptr<OxfordLibrary> library);

void OxfordEDSInit();
void OxfordEDSStart(SampleRecord& sample);
void OxfordEDSGet(bool& done, SampleRecord& sample);
void OxfordEDSStop();

}  // namespace tarvelin
