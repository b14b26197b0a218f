/*
 * Builds 8-bit grey bitmaps byte by byte, saves them in the fixture's folder and compares what the
 * reader returns with the function that made the pixels. The reader takes width and height by
 * reference: zero asks for the file's own size, and a smaller size asks for a sampled image.
 * Refusals show up as an `Abort` exception plus a message box recorded in `op().boxes`. The writer
 * is checked in the other direction, byte by byte, before its file is handed back to the reader.
 */
#include "base/bmp_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/globals.h"
#include "support/fixtures.h"

namespace tarvelin::test {
namespace {

// The bytes of a bitmap whose pixel at (row from the top, column), both from
// 0, is `grey(row, column)`; `bits` and a negative (top-down) height let a
// test write the kinds the reader must refuse or also read.
std::string Bitmap(int width, int height, const std::function<int(int, int)>& grey, int bits = 8,
                   bool topDown = false) {
    std::string b;
    // Appends the low n bytes of v, lowest byte first, which is the order bitmap headers use: 1078
    // in four bytes becomes 36 04 00 00.
    const auto put = [&b](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // Stored rows are padded to a multiple of four bytes, so width 3 takes 4, width 5 takes 8 and
    // width 8 stays 8. One byte per pixel is written whatever `bits` says.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
    // File header, info header and 256 palette entries of four bytes: the pixels start at byte
    // 1078.
    const std::uint32_t offset = 14 + 40 + 1024;
    b += "BM";
    put(offset + stride * static_cast<std::uint32_t>(height), 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    // The cast keeps the two's complement bits, so a top-down height of 5 is stored as 0xFFFFFFFB,
    // which reads back as -5.
    put(static_cast<std::uint32_t>(topDown ? -height : height), 4);
    put(1, 2);
    put(static_cast<std::uint32_t>(bits), 2);
    put(0, 4);
    put(stride * static_cast<std::uint32_t>(height), 4);
    put(0, 16);
    // Repeats i in the three colour bytes and leaves the fourth 0, so a pixel's palette index
    // equals its grey level.
    for (int i = 0; i < 256; ++i) put(static_cast<std::uint32_t>(i * 0x010101), 4);
    for (int stored = 0; stored < height; ++stored) {
        // Bottom-up files store the last row first: with height 5, stored row 0 is picture row 4.
        const int row = topDown ? stored : height - 1 - stored;
        for (int col = 0; col < width; ++col) b.push_back(static_cast<char>(grey(row, col)));
        b.append(stride - static_cast<std::uint32_t>(width), '\xEE');  // padding must never be read as a pixel
    }
    return b;
}

// Gives a different value to each pixel of the small images here, so swapped or shifted indexes
// show up: (1, 2) is 18 and (2, 1) is 33. The largest value used, at (7, 7), is 119 and fits a
// byte.
int Pattern(int row, int col) { return row * 16 + col; }

using BMPFileTest = ProgramFolderTest;

// Both storage orders must load into the same grid, whose indexes start at 1. Width 3 leaves one
// padding byte per row, so a reader that ignored padding would drift from the second stored row
// on.
TEST_F(BMPFileTest, TheFilesOwnSizeIsReadTopRowFirst) {
    for (bool topDown : {false, true}) {
        WriteFile("a.bmp", Bitmap(3, 5, Pattern, 8, topDown));
        std::int16_t w = 0, h = 0;
        Grid2<std::uint8_t> pixels;
        BMPLoadArrayFromBMPFile(w, h, pixels, folder() + "a.bmp");
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 5);
        for (int i = 1; i <= 5; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(pixels(i, j), Pattern(i - 1, j - 1)) << i << "," << j << topDown;
    }
}

// The sampling step is the file size over the requested size, rounded: 8 / 5 = 1.6 gives 2. Row 5
// would then come from file row 8, so it is held at 7, the last one.
TEST_F(BMPFileTest, ASmallerRequestSamplesEveryNthPixel) {
    WriteFile("a.bmp", Bitmap(8, 8, Pattern));
    struct Case {
        std::int16_t w, h;
        int step;
    };
    // 5 of 8 rounds to every second pixel, which would reach past the edge:
    // the edge pixel stands in.
    for (const Case c : {Case{4, 4, 2}, Case{8, 2, 4}, Case{5, 5, 2}}) {
        std::int16_t w = c.w, h = c.h;
        Grid2<std::uint8_t> pixels;
        BMPLoadArrayFromBMPFile(w, h, pixels, folder() + "a.bmp");
        // Asserted before the loops, because they index the grid by the requested size.
        ASSERT_EQ(pixels.Rows(), c.h);
        ASSERT_EQ(pixels.Columns(), c.w);
        // The two axes have separate steps: in the 8 x 2 case rows are taken 4 apart while columns
        // are taken one by one.
        const int stepX = c.w == 8 ? 1 : c.step;
        for (int i = 1; i <= c.h; ++i)
            for (int j = 1; j <= c.w; ++j)
                EXPECT_EQ(pixels(i, j), Pattern(std::min((i - 1) * c.step, 7), std::min((j - 1) * stepX, 7)))
                    << c.w << "x" << c.h << " at " << i << "," << j;
    }
}

TEST_F(BMPFileTest, FilesThatCannotGiveTheImageAreRefusedAndLeaveThePixels) {
    struct Case {
        std::string bytes;
        std::int16_t w, h;
        std::string message;
    };
    const std::string good = Bitmap(4, 4, Pattern);
    // A width of 4 needs no padding, so cutting three bytes off `good` removes real pixels. The
    // 24-bit case differs from `good` in one header field.
    const Case cases[] = {
        {good, 5, 4, "Demo image file width too small"},
        {good, 4, 6, "Demo image file height too small"},
        {Bitmap(4, 4, Pattern, 24), 0, 0, "Bitmap file " + folder() + "a.bmp is not an uncompressed 8-bit (256 grey level) bitmap"},
        {"GIF89a", 0, 0, "Bitmap file " + folder() + "a.bmp is not an uncompressed 8-bit (256 grey level) bitmap"},
        {good.substr(0, good.size() - 3), 0, 0, "Bitmap file " + folder() + "a.bmp is shorter than its 4 x 4 pixels"},
    };
    for (const Case& c : cases) {
        WriteFile("a.bmp", c.bytes);
        std::int16_t w = c.w, h = c.h;
        // The 1 x 1 grid holding 9 must come through unchanged, so the reader has to finish its
        // checks before it resizes or fills the grid.
        Grid2<std::uint8_t> pixels(1, 1);
        pixels(1, 1) = 9;
        op().boxes.clear();
        EXPECT_THROW(BMPLoadArrayFromBMPFile(w, h, pixels, folder() + "a.bmp"), Abort) << c.message;
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes.back().title, "BMPLoadArrayFromBMPFile");
        EXPECT_EQ(op().boxes.back().text, c.message);
        EXPECT_EQ(pixels.Rows(), 1);
        EXPECT_EQ(pixels(1, 1), 9);
    }
}

// A stop request throws the same `Abort` as a refusal; what sets it apart is that no box is shown.
TEST_F(BMPFileTest, TheStopFlagEndsTheReadQuietly) {
    WriteFile("a.bmp", Bitmap(4, 4, Pattern));
    Flags.AbortFlag = true;
    std::int16_t w = 0, h = 0;
    Grid2<std::uint8_t> pixels;
    EXPECT_THROW(BMPLoadArrayFromBMPFile(w, h, pixels, folder() + "a.bmp"), Abort);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_TRUE(pixels.Empty());
}

TEST_F(BMPFileTest, TheWriterPadsRowsAndWritesEveryHeaderField) {
    EXPECT_EQ(BMPAlignToDword(BMPBytesPerLine(130, 8)), 132);
    struct Depth {
        int bits;
        long bytes;
    };
    // Bits per line are rounded up to whole bytes: 130 pixels of 1 bit take 16.25, so 17. The
    // unsupported depth of 16 gives 0.
    for (const Depth d : {Depth{1, 17}, Depth{2, 33}, Depth{4, 65}, Depth{8, 130}, Depth{24, 390}, Depth{16, 0}})
        EXPECT_EQ(BMPBytesPerLine(130, d.bits), d.bytes) << d.bits;
    std::vector<std::uint8_t> pixels;
    BMPDimensionByteArray(130, 2, pixels);
    ASSERT_EQ(pixels.size(), 264u);
    // The fill includes the padding bytes, and its period of 251 does not line up with the
    // 132-byte rows, so the two rows start with different values, 0 and 132.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 251);
    BMPSaveArrayToBMPFile(130, 2, pixels, folder() + "w.bmp");
    const std::string b = ReadFile("w.bmp");
    ASSERT_EQ(b.size(), 1342u);
    // The inverse of `put` in `Bitmap`: joins n bytes from the highest down. The cast to unsigned
    // stops bytes of 0x80 and above from being sign-extended.
    auto u = [&b](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
        return v;
    };
    struct Field {
        std::size_t at;
        int size;
        std::uint32_t value;
    };
    // 19778 is 0x4D42, the letters BM read low byte first, and 1342 is 1078 + 2 x 132.
    const Field fields[] = {{0, 2, 19778}, {2, 4, 1342}, {6, 2, 0},  {8, 2, 0},     {10, 4, 1078}, {14, 4, 40},
                            {18, 4, 130},  {22, 4, 2},    {26, 2, 1}, {28, 2, 8},     {30, 4, 0},    {34, 4, 264},
                            {38, 4, 1024}, {42, 4, 1024}, {46, 4, 0}, {50, 4, 0}};
    for (const Field& f : fields) EXPECT_EQ(u(f.at, f.size), f.value) << "offset " << f.at;
    EXPECT_EQ(u(54 + 4 * 255, 4), 0x00FFFFFFu) << "palette entry 255: 255, 255, 255, 0";
    EXPECT_EQ(u(54 + 4 * 7, 4), 0x00070707u);
    EXPECT_EQ(b.substr(1078), std::string(pixels.begin(), pixels.end()));

    // The array's first row is the bottom of the picture.
    std::int16_t w = 0, h = 0;
    Grid2<std::uint8_t> read;
    BMPLoadArrayFromBMPFile(w, h, read, folder() + "w.bmp");
    EXPECT_EQ(read(2, 1), pixels[0]);
    EXPECT_EQ(read(1, 1), pixels[132]);
}

// The path goes through a folder that this test does not create, so the write cannot succeed.
TEST_F(BMPFileTest, AWriteThatFailsLeavesNoFileAndSaysSo) {
    std::vector<std::uint8_t> pixels;
    BMPDimensionByteArray(4, 4, pixels);
    EXPECT_THROW(BMPSaveArrayToBMPFile(4, 4, pixels, folder() + "missing/w.bmp"), Abort);
    EXPECT_EQ(op().boxes.back().title, "BMPSaveArrayToBMPFile");
    EXPECT_FALSE(std::filesystem::exists(folder() + "missing/w.bmp"));
}

}  // namespace
}  // namespace tarvelin::test
