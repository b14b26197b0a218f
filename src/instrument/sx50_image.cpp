/*
 * Leaves the request and result of a poll untouched, so a caller looping on done ends at once.
 */
#include "instrument/sx50_image.h"

namespace tarvelin {

void SX50ImageInit() {}
void SX50ImageStart(std::int16_t) {}
void SX50ImageGet(bool& done, ImageRequest&, ImageResult&) { done = true; }
void SX50ImageStop() {}
void SX50ImageClose() {}
void SX50ImageBeamDeflection(std::int16_t, float, float, float, float) {}

}  // namespace tarvelin
