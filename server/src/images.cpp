/*
 * Renders small RGB pictures in memory and encodes them as PNG files with only zlib, returning the
 * whole file as a byte string. A Canvas holds the pixels. avatarPng and landscapePng fill it point
 * by point, using mix for every gradient and blend. drawText stamps capital letters from the
 * built-in font. Canvas::png then wraps the rows into the IHDR, IDAT and IEND chunks.
 */
#include "images.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace tolami {

namespace {

// Pixels are packed row by row, three bytes each, so pixel (x, y) starts at byte (y*w + x)*3; on a
// 4-wide canvas, pixel (1, 2) starts at byte 27.
class Canvas {
public:
    Canvas(int w, int h)
        : m_w(w)
        , m_h(h)
        , m_px(static_cast<std::size_t>(w * h * 3)) {}
    void set(int x, int y, Rgb c) {
        // Points off the canvas are dropped, so shapes may cross an edge without the callers
        // clipping them first.
        if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
        auto *p = &m_px[static_cast<std::size_t>((y * m_w + x) * 3)];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    Rgb get(int x, int y) const {
        const auto *p = &m_px[static_cast<std::size_t>((y * m_w + x) * 3)];
        return {p[0], p[1], p[2]};
    }
    int w() const { return m_w; }
    int h() const { return m_h; }
    std::string png() const;

private:
    int m_w, m_h;
    std::vector<std::uint8_t> m_px;
};

// Per-channel linear blend from a at t = 0 to b at t = 1, rounded to nearest; t is clamped, so
// callers may pass values outside 0…1. The channels are promoted to int, so 200 toward 0 at t =
// 0.25 gives 150 without wrapping.
Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    const auto m = [&](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

void appendBe32(std::string &out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<char>((v >> s) & 0xFF));
}

// Writes the data length, then the type and data, then a CRC-32 taken over type and data only, not
// the length; type must be exactly four characters.
void chunk(std::string &out, const char *type, const std::string &data) {
    appendBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::string td = std::string(type, 4) + data;
    out += td;
    appendBe32(out, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef *>(td.data()), static_cast<uInt>(td.size()))));
}

std::string Canvas::png() const {
    std::string raw;
    // Each scanline is one filter byte plus w*3 pixel bytes, hence h*(w*3+1) bytes in all.
    raw.reserve(static_cast<std::size_t>(m_h * (m_w * 3 + 1)));
    for (int y = 0; y < m_h; ++y) {
        raw.push_back(0); // no filter
        raw.append(reinterpret_cast<const char *>(&m_px[static_cast<std::size_t>(y * m_w * 3)]),
                   static_cast<std::size_t>(m_w * 3));
    }
    // compressBound sizes the buffer for the worst case, so one compress2 call always fits; it
    // sets len to the real size, and the resize trims to that.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::string comp(len, '\0');
    if (compress2(reinterpret_cast<Bytef *>(comp.data()), &len, reinterpret_cast<const Bytef *>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        throw std::runtime_error("png compression failed");
    comp.resize(len);
    std::string ihdr;
    appendBe32(ihdr, static_cast<std::uint32_t>(m_w));
    appendBe32(ihdr, static_cast<std::uint32_t>(m_h));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    std::string out = "\x89PNG\r\n\x1A\n";
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", comp);
    chunk(out, "IEND", "");
    return out;
}

// 5x7 capitals, one row per entry, the leftmost pixel in bit 4.
constexpr std::array<std::array<std::uint8_t, 7>, 26> kFont{{
    {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
    {30, 17, 17, 17, 17, 17, 30}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
    {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
    {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
    {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
    {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
    {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
    {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
    {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},
}};

// Centres the text: each glyph takes 5 cells plus a one-cell gap, each cell scale pixels wide, so
// two letters at scale 9 span 2*5*9 + 9 = 99 pixels. Characters outside A–Z draw nothing but keep
// their slot, because each position comes from the index.
void drawText(Canvas &c, const std::string &text, int scale, Rgb colour) {
    const int n = static_cast<int>(text.size());
    const int width = n * 5 * scale + (n - 1) * scale;
    const int x0 = (c.w() - width) / 2, y0 = (c.h() - 7 * scale) / 2;
    for (int i = 0; i < n; ++i) {
        const char ch = text[static_cast<std::size_t>(i)];
        if (ch < 'A' || ch > 'Z') continue;
        const auto &glyph = kFont[static_cast<std::size_t>(ch - 'A')];
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph[static_cast<std::size_t>(row)] & (1 << (4 - col)))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            c.set(x0 + i * 6 * scale + col * scale + dx, y0 + row * scale + dy, colour);
    }
}

} // namespace

// t = (x+y)/(2*size) is 0 at the top-left corner and just under 1 at the bottom-right. Inside a
// centred disc of radius 0.36*size, the colour moves toward white by 0.24 at the centre, falling
// to 0.06 at the rim.
std::string avatarPng(const std::string &initials, Rgb from, Rgb to, int size) {
    Canvas c(size, size);
    const double r = size * 0.36, cx = size / 2.0, cy = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb px = mix(from, to, (x + y) / (2.0 * size));
            const double d = std::hypot(x - cx, y - cy);
            if (d < r) px = mix(px, Rgb{255, 255, 255}, 0.18 * (1 - d / r) + 0.06);
            c.set(x, y, px);
        }
    // Letter size follows the canvas: 192/20 gives scale 9, while a size under 20 gives 0, and
    // then no text is drawn.
    drawText(c, initials, size / 20, Rgb{255, 255, 255});
    return c.png();
}

std::string landscapePng(Rgb sky, Rgb hills, int variant, int width, int height) {
    Canvas c(width, height);
    const Rgb top = mix(sky, Rgb{20, 20, 60}, 0.35), horizon = mix(sky, Rgb{255, 230, 200}, 0.5);
    // For a non-negative variant the sun lies between 25% and 75% of the width; variant 1 gives
    // 37/100, so 0.25 + 0.5*0.37 = 0.435 of the width.
    const double sunX = width * (0.25 + 0.5 * ((variant * 37) % 100) / 100.0), sunY = height * 0.3,
                 sunR = width * 0.11;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb px = mix(top, horizon, static_cast<double>(y) / (height * 0.7));
            const double d = std::hypot(x - sunX, y - sunY);
            if (d < sunR)
                px = Rgb{255, 236, 170};
            else if (d < sunR * 1.8)
                px = mix(Rgb{255, 236, 170}, px, (d - sunR) / (sunR * 0.8));
            c.set(x, y, px);
        }
    // The three ranges are drawn back to front, each one lower, flatter and darker, and each
    // overwrites the one behind it; below the ridge, the fill darkens slowly with depth.
    for (int layer = 0; layer < 3; ++layer) {
        const Rgb colour = mix(hills, Rgb{10, 20, 10}, layer * 0.3);
        const double base = height * (0.55 + layer * 0.13), amp = height * (0.06 - layer * 0.012);
        const double freq = 0.012 + 0.004 * ((variant + layer) % 4), phase = variant * 1.7 + layer * 2.3;
        for (int x = 0; x < width; ++x) {
            const int ridge = static_cast<int>(base + amp * std::sin(x * freq + phase) +
                                               amp * 0.5 * std::sin(x * freq * 2.7 + phase));
            for (int y = std::max(0, ridge); y < height; ++y)
                c.set(x, y, mix(colour, Rgb{0, 0, 0}, (y - ridge) / (height * 1.5)));
        }
    }
    return c.png();
}

} // namespace tolami
