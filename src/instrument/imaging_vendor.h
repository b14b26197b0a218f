#pragma once
// The MicroImage (imaging type 1) and Win30 board (type 3) drivers and the
// library layers they call. The vendors' libraries exist only on the systems
// those vendors ship; the program's own layer says it is not available, and
// a test installs a scripted one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "instrument/imaging.h"

namespace tarvelin {

// --- MicroImage: each routine returns below 1 on success, else an error code.

class MicroImageLibrary {
public:
    virtual ~MicroImageLibrary() = default;
    virtual bool Available() = 0;
    virtual std::int16_t MI32_Init() = 0;
    virtual std::int16_t MI32_SetupChannel(std::int16_t one, std::int16_t channel) = 0;
    virtual std::int16_t MI32_AcquireStart(std::int16_t one) = 0;
    // 0 while acquiring; the size of the picture out.
    virtual std::int16_t MI32_AcquireIsDone(std::int16_t& width, std::int16_t& height) = 0;
    virtual std::int16_t MI32_GetImage(std::int16_t mode, std::int16_t channel, std::int16_t width,
                                       std::int16_t height, ImagePixels& image) = 0;
    virtual std::int16_t MI32_ConvertPixelToStageCoordinates(std::int16_t px, std::int16_t py, float& x, float& y) = 0;
    virtual std::int16_t MI32_AcquireStop(std::int16_t two) = 0;
    virtual std::int16_t MI32_BeamMoveStageToPixelCoordinates(std::int32_t x, std::int32_t y) = 0;
};

MicroImageLibrary& MicroImage();
std::unique_ptr<MicroImageLibrary> SetMicroImageLibrary(std::unique_ptr<MicroImageLibrary> library);

// "MicroImage not running" ... for codes 1..4, else "Undefined error".
std::string MI32ImageError(int code);

void MI32ImageInit();
void MI32ImageStart(std::int16_t channel);
void MI32ImageGet(bool& done, ImageRequest& request, ImageResult& result);
void MI32ImageStop();
void MI32ImageClose();
void MI32ImageBeamDeflection(std::int16_t mode, float stageX, float stageY, float beamX, float beamY);

// --- Win30 data-acquisition board: each routine returns 0 on success.

inline constexpr std::int32_t kWin30FullScale = 65535;  // D/A outputs 0..65535
inline constexpr std::int16_t kWin30BeamX = 1;          // D/A channel of the beam's X
inline constexpr std::int16_t kWin30BeamY = 0;

class Win30Library {
public:
    virtual ~Win30Library() = default;
    virtual bool Available() = 0;
    virtual std::int16_t set_base(std::int16_t address) = 0;
    virtual std::int16_t diag() = 0;
    virtual std::int16_t config_bd(const std::vector<std::int16_t>& settings) = 0;
    virtual std::int16_t set_osc(std::int16_t rate) = 0;
    virtual std::int16_t ad_prescaler(std::int16_t value) = 0;
    virtual std::int16_t ad_clock(std::int16_t value) = 0;
    virtual std::int16_t d_mode(std::int16_t a, std::int16_t b, std::int16_t c) = 0;
    virtual std::int16_t set_gain(std::int16_t channel, std::int16_t code) = 0;
    virtual std::int16_t da_out(std::int16_t channel, std::int32_t value) = 0;
    virtual std::int16_t d_in(std::int16_t port, std::int16_t& value) = 0;
    virtual std::int16_t d_out(std::int16_t port, std::int16_t value) = 0;
    // Readings of the channels in `channels` (ended by 255), 12-bit values.
    virtual std::int16_t mbh_chan(const std::vector<std::int16_t>& channels, std::int16_t samples, std::int16_t zero,
                                  std::vector<std::int16_t>& readings) = 0;
};

Win30Library& Win30();
std::unique_ptr<Win30Library> SetWin30Library(std::unique_ptr<Win30Library> library);

// Sets (value 1) or clears (0) bit 0..7 of `word`.
void WIN30SetBit(std::int16_t bit, std::int16_t value, std::int16_t& word);
// Takes (on) or gives back (off) the scan control through bit 7 of port 0.
void WIN30ImageBeamControl(bool on);
void WIN30ImageBeamCenter();

void WIN30ImageInit();
void WIN30ImageStart(std::int16_t channel);
void WIN30ImageGet(bool& done, ImageRequest& request, ImageResult& result, const ImageProgressLabel& label);
void WIN30ImageStop();
void WIN30ImageClose();
void WIN30ImageBeamDeflection(std::int16_t mode, float stageX, float stageY, float beamX, float beamY);

}  // namespace tarvelin
