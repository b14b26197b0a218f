#pragma once
// The SX-50/51 console's imaging (imaging type 2): the console acquires its
// own pictures, so these drivers do nothing and a poll answers done without
// an image.

#include <cstdint>

#include "instrument/imaging.h"

namespace tarvelin {

void SX50ImageInit();
void SX50ImageStart(std::int16_t channel);
void SX50ImageGet(bool& done, ImageRequest& request, ImageResult& result);
void SX50ImageStop();
void SX50ImageClose();
void SX50ImageBeamDeflection(std::int16_t mode, float stageX, float stageY, float beamX, float beamY);

}  // namespace tarvelin
