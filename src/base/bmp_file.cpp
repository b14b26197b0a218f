/*
 * Reads an uncompressed 8-bit bitmap into a grid, sampled down to the size asked for, and writes a
 * byte array as a grey bitmap. The reader loads the whole file and checks the header and the
 * length before it reaches for a pixel, since the byte helpers do no checks themselves. Pixel
 * bytes are copied as stored, without a look into the palette. For writing, the array is sized and
 * saved with the same row length functions, so that buffer and file agree on the padding.
 */
#include "base/bmp_file.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/errors.h"
#include "base/globals.h"
#include "base/text.h"

namespace tarvelin {

namespace {

constexpr std::string_view kBmpFileTitle = "BMPLoadArrayFromBMPFile";
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;

// Puts the value together from single bytes, lowest first, so the machine's own byte order does
// not matter. The caller makes sure that at + 3 lies within the bytes. Each byte is widened before
// its shift, as a high byte moved up 24 bits would not fit a signed int.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The step between sampled pixels when `wanted` of `have` are taken.
int SampleStep(int have, int wanted) { return std::max(1, static_cast<int>(std::lround(double(have) / wanted))); }

}  // namespace

void BMPLoadArrayFromBMPFile(std::int16_t& width, std::int16_t& height, Grid2<std::uint8_t>& pixels,
                             const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(kBmpFileTitle, "Bitmap file " + path + " cannot be read");
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto notEightBit = [&] {
        Fail(kBmpFileTitle, "Bitmap file " + path + " is not an uncompressed 8-bit (256 grey level) bitmap");
    };
    // The length is tested first: it covers the two signature bytes and every header field read
    // below, the last of which ends at byte 33.
    if (bytes.size() < kFileHeaderBytes + kInfoHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') notEightBit();
    const std::uint32_t dataOffset = U32(bytes, 10);
    const std::uint32_t infoSize = U32(bytes, 14);
    const auto fileWidth = static_cast<std::int32_t>(U32(bytes, 18));
    const auto signedHeight = static_cast<std::int32_t>(U32(bytes, 22));
    // INT32_MIN is refused because it has no positive counterpart, and the height is negated below
    // for top-down files.
    if (infoSize < kInfoHeaderBytes || U16(bytes, 28) != 8 || U32(bytes, 30) != 0 || fileWidth <= 0 ||
        signedHeight == 0 || signedHeight == INT32_MIN)
        notEightBit();
    // Rows are stored bottom-up unless the height is negative.
    const bool bottomUp = signedHeight > 0;
    const std::int32_t fileHeight = bottomUp ? signedHeight : -signedHeight;
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives a stride of 8.
    const std::size_t stride = (static_cast<std::size_t>(fileWidth) + 3) / 4 * 4;
    // The pixel rows may not begin inside the headers, and the last row must be there with its
    // padding.
    if (dataOffset < kFileHeaderBytes + infoSize ||
        bytes.size() < dataOffset + stride * static_cast<std::size_t>(fileHeight))
        Fail(kBmpFileTitle, "Bitmap file " + path + " is shorter than its " + StrNoBlank(int(fileWidth)) + " x " +
                                StrNoBlank(int(fileHeight)) + " pixels");

    // A size taken from the file goes back to the caller in 16 bits, so it must fit. Both sizes
    // are tested even when just one was left at 0.
    if (width == 0 || height == 0) {
        if (fileWidth > INT16_MAX || fileHeight > INT16_MAX)
            Fail(kBmpFileTitle, "Bitmap file " + path + " is larger than 32767 pixels in width or height");
    }
    const int w = width == 0 ? fileWidth : width;
    const int h = height == 0 ? fileHeight : height;
    if (w < 0 || h < 0) Fail(kBmpFileTitle, "Image width and height cannot be negative");
    if (fileWidth < w) Fail(kBmpFileTitle, "Demo image file width too small");
    if (fileHeight < h) Fail(kBmpFileTitle, "Demo image file height too small");

    // With 500 pixels in the file and 300 wanted, the ratio 1.67 rounds to a step of 2: column 250
    // takes pixel 498, and columns 251 to 300 all take the last one, 499.
    const int stepX = SampleStep(fileWidth, std::max(w, 1));
    const int stepY = SampleStep(fileHeight, std::max(h, 1));
    // The rows go into a local grid that is moved out after the last one, so an Abort halfway
    // leaves the caller's grid and sizes as they were.
    Grid2<std::uint8_t> loaded(h, w);
    for (int i = 1; i <= h; ++i) {
        if (Flags.AbortFlag) throw Abort{};
        // A rounded step can reach past the last pixel; the edge pixel stands in.
        const int fromTop = std::min((i - 1) * stepY, fileHeight - 1);
        // In a bottom-up file of 100 rows the top row of the picture is stored row 99.
        const int stored = bottomUp ? fileHeight - 1 - fromTop : fromTop;
        const std::size_t rowStart = dataOffset + static_cast<std::size_t>(stored) * stride;
        for (int j = 1; j <= w; ++j)
            loaded(i, j) = bytes[rowStart + static_cast<std::size_t>(std::min((j - 1) * stepX, fileWidth - 1))];
    }
    pixels = std::move(loaded);
    width = static_cast<std::int16_t>(w);
    height = static_cast<std::int16_t>(h);
}

// Depths below 8 bits round up to whole bytes: 9 pixels take 2 bytes at 1 bit and 5 bytes at 4
// bits.
long BMPBytesPerLine(long width, int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1: return (width + 7) / 8;
        case 2: return (width + 3) / 4;
        case 4: return (width + 1) / 2;
        case 8: return width;
        case 24: return 3 * width;
        default: return 0;
    }
}

long BMPAlignToDword(long bytes) { return (bytes + 3) / 4 * 4; }

void BMPDimensionByteArray(long width, long height, std::vector<std::uint8_t>& pixels) {
    if (width < 0 || height < 0) ThrowRunTimeError(kSubscriptOutOfRange);
    pixels.assign(static_cast<std::size_t>(BMPAlignToDword(BMPBytesPerLine(width, 8)) * height), 0);
}

void BMPSaveArrayToBMPFile(long width, long height, const std::vector<std::uint8_t>& pixels,
                           const std::string& path) {
    static constexpr std::string_view title = "BMPSaveArrayToBMPFile";
    // 14 + 40 + 1024 bytes: the pixels start at 1078, right behind the palette.
    constexpr std::uint32_t kDataOffset = kFileHeaderBytes + kInfoHeaderBytes + 256 * 4;
    const long stride = BMPAlignToDword(BMPBytesPerLine(width, 8));
    if (width <= 0 || height <= 0 || width > INT32_MAX / 4 || height > INT32_MAX / 4)
        Fail(title, "Image width and height must be greater than zero");
    const auto imageSize = static_cast<std::uint32_t>(stride * height);
    // A longer array is accepted; just its first imageSize bytes are written.
    if (pixels.size() < imageSize) ThrowRunTimeError(kSubscriptOutOfRange);

    std::vector<std::uint8_t> out;
    out.reserve(kDataOffset + imageSize);
    // Low byte first, as U16 and U32 read them back; u32 builds on this order.
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u16(19778);  // "BM"
    u32(imageSize + kDataOffset);
    u16(0);
    u16(0);
    u32(kDataOffset);
    u32(kInfoHeaderBytes);
    u32(static_cast<std::uint32_t>(width));
    // A positive height marks the rows as stored bottom-up, which is how the reader takes them.
    u32(static_cast<std::uint32_t>(height));
    u16(1);
    u16(8);
    u32(0);
    u32(imageSize);
    u32(1024);
    u32(1024);
    u32(0);
    u32(0);
    // Entry i is the grey of level i, so a pixel byte is its own grey level.
    for (std::uint32_t i = 0; i < 256; ++i) {
        const auto g = static_cast<std::uint8_t>(i);
        out.insert(out.end(), {g, g, g, 0});
    }
    out.insert(out.end(), pixels.begin(), pixels.begin() + imageSize);

    bool written = false;
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (file) {
            file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
            // Closing flushes what is still buffered, so the state is read after it; a disk that
            // fills up may show only here.
            file.close();
            written = static_cast<bool>(file);
        }
    }
    if (!written) {
        std::error_code ignored;
        // The error code form does not throw, so a failed removal cannot take the place of the
        // report below.
        std::filesystem::remove(path, ignored);
        Fail(title, "Bitmap file " + path + " could not be written", 16);
    }
}

}  // namespace tarvelin
