#pragma once
// Reading 8-bit bitmap files into a grey-level pixel array: the pictures the
// digitizing works on, and the simulated instrument's image.

#include <cstdint>
#include <string>
#include <vector>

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

// Bytes of one pixel row of `width` pixels at `bitsPerPixel` (1, 2, 4, 8 or
// 24; any other depth has none), before the row is padded.
long BMPBytesPerLine(long width, int bitsPerPixel);
// `bytes` rounded up to a multiple of 4: a stored row's length.
long BMPAlignToDword(long bytes);
// Sizes `pixels` to whole 8-bit rows (stride x height), every byte 0.
void BMPDimensionByteArray(long width, long height, std::vector<std::uint8_t>& pixels);
// Writes `pixels` (rows of stride bytes, as BMPDimensionByteArray sizes
// them) as an 8-bit grey bitmap: a grey-ramp palette, the rows stored in the
// order the array holds them, so its first row is the bottom of the picture.
// A failed write is reported titled with the writer's name; a file cut short
// is removed rather than left behind as a picture.
void BMPSaveArrayToBMPFile(long width, long height, const std::vector<std::uint8_t>& pixels,
                           const std::string& path);

}  // namespace tarvelin
