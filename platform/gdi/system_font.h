// The built-in bitmap font: the default font of every DC ("System").
#pragma once

#include <cstdint>

namespace plat::gdi {

constexpr int kSystemCellWidth = 7;
constexpr int kSystemCellHeight = 16;
constexpr int kSystemAscent = 13;

struct SystemGlyph {
    bool present;
    uint8_t rows[kSystemCellHeight];
};
extern const SystemGlyph kSystemGlyphs[256];

} // namespace plat::gdi
