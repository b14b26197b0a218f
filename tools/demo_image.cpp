// Writes demo1.bmp, the picture the simulated imaging interface returns: an
// 8-bit grey-scale bitmap of a polished section as a back-scattered electron
// image would show it. A mid-grey matrix with a gentle shading, bright
// mineral grains of several sizes, dark pores and cracks, a bright crosshair
// marking the field centre and a 100 micron scale bar (the field is 300 x 200
// microns at its calibration, 2 pixels per micron). Everything is drawn from
// a fixed seed, so every build writes the same bytes.
//
// Usage: tarvelin_demo_image <output file>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;

struct Canvas {
    std::vector<std::uint8_t> grey = std::vector<std::uint8_t>(kWidth * kHeight);  // row 0 at the top
    void Set(int x, int y, int v) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
            grey[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
    void Disc(double cx, double cy, double r, int v) {
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, v);
    }
    void Box(int x0, int y0, int x1, int y1, int v) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, v);
    }
};

// A small linear congruential generator: the same picture on every system.
struct Lcg {
    std::uint32_t state = 20261214u;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
};

void Put16(std::ofstream& out, std::uint16_t v) { out.put(char(v & 0xFF)).put(char(v >> 8)); }
void Put32(std::ofstream& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    Canvas c;
    Lcg random;
    // Matrix: shaded from left to right, with a fine grain of noise.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) c.Set(x, y, 96 + x * 24 / kWidth + static_cast<int>(random.Next() * 8));
    // Grains: a few large, many small, in three phases of brightness.
    const int phases[] = {170, 205, 240};
    for (int i = 0; i < 60; ++i) {
        const double r = i < 6 ? 25 + random.Next() * 20 : 3 + random.Next() * 10;
        c.Disc(random.Next() * kWidth, random.Next() * kHeight, r, phases[i % 3]);
    }
    // Pores and a crack.
    for (int i = 0; i < 25; ++i) c.Disc(random.Next() * kWidth, random.Next() * kHeight, 1 + random.Next() * 4, 20);
    for (int t = 0; t < 400; ++t) {
        const double x = 40 + t * 1.2, y = 320 - t * 0.5 + 6 * std::sin(t / 15.0);
        c.Disc(x, y, 1.2, 10);
    }
    // Crosshair at the field centre.
    c.Box(kWidth / 2 - 15, kHeight / 2, kWidth / 2 + 15, kHeight / 2, 255);
    c.Box(kWidth / 2, kHeight / 2 - 15, kWidth / 2, kHeight / 2 + 15, 255);
    // Scale bar: 100 microns at 2 pixels per micron, on a dark band.
    c.Box(20, kHeight - 30, 240, kHeight - 12, 0);
    c.Box(30, kHeight - 24, 229, kHeight - 18, 255);

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    const std::uint32_t palette = 256 * 4, offset = 14 + 40 + palette;
    const std::uint32_t stride = (kWidth + 3) / 4 * 4, size = offset + stride * kHeight;
    out.put('B').put('M');
    Put32(out, size);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, kWidth);
    Put32(out, kHeight);
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0);
    Put32(out, stride * kHeight);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 256);
    Put32(out, 0);
    for (int i = 0; i < 256; ++i) out.put(char(i)).put(char(i)).put(char(i)).put(0);
    // Bottom-up rows, each padded to four bytes.
    for (int y = kHeight - 1; y >= 0; --y) {
        out.write(reinterpret_cast<const char*>(&c.grey[static_cast<std::size_t>(y * kWidth)]), kWidth);
        for (std::uint32_t p = kWidth; p < stride; ++p) out.put(0);
    }
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
