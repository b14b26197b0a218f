#pragma once
// Reading 8-bit bitmap files into a grey-level pixel array: the pictures the
// digitizing works on, and the simulated instrument's image.

#include <cstdint>
#include <string>

#include "base/grid.h"

namespace tarvelin {

// Reads the 8-bit bitmap `path` (file header, 40-byte information header,
// 256-entry palette, pixel rows) into `pixels` at `width` x `height`, row 1
// the top of the picture. A requested size smaller than the file's is taken
// by sampling every n-th pixel, n the rounded ratio of the sizes; 0 takes
// the file's own size, which is then returned. A file narrower or lower than
// requested, or not an uncompressed 8-bit bitmap, fails; so does the shared
// stop flag (quietly). `pixels` is written only on success.
void BMPLoadArrayFromBMPFile(std::int16_t& width, std::int16_t& height, Grid2<std::uint8_t>& pixels,
                             const std::string& path);

}  // namespace tarvelin
