// Small generated pictures for the demo community (no files are shipped).
#pragma once

#include <cstdint>
#include <string>

namespace tolami {

struct Rgb {
    std::uint8_t r, g, b;
};

// A square avatar: diagonal gradient, a soft disc and the initials in white.
std::string avatarPng(const std::string &initials, Rgb from, Rgb to, int size = 192);
// A portrait "landscape": sky gradient, a sun and layered hills.
std::string landscapePng(Rgb sky, Rgb hills, int variant, int width = 360, int height = 480);

} // namespace tolami
