// A TrueType face as the text path holds it: the FreeType face at its size, its glyphs, the
// faces found for what it lacks, and what shaping keeps of it.
#pragma once

#include "platform/gdi/gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct hb_font_t;

namespace plat::gdi {

struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> coverage; // a grey glyph's coverage, drawn in the text colour
    std::vector<uint32_t> color;   // a colour glyph's premultiplied 0xAARRGGBB pixels
};

struct FontFace {
    FT_Face face = nullptr;
    Metrics metrics{};
    LOGFONTA lf{};
    bool emboldenSynth = false;
    // A colour face of bitmaps at fixed sizes: its strike drawn scaled by this to the em asked.
    bool colorBitmaps = false;
    double bitmapScale = 1.0;
    std::unordered_map<uint32_t, Glyph> glyphs;        // by code point
    std::unordered_map<uint32_t, Glyph> glyphsByIndex; // by glyph index, for shaped text
    // Faces opened for characters this one lacks, at its size; searched before asking fontconfig.
    std::vector<std::unique_ptr<FontFace>> fallbacks;
    std::vector<std::string> fallbackFiles;
    hb_font_t* shaper = nullptr; // made on the first shaped run from this face
    // Lines shaped with this face as the first, by their bytes; dropped whole when full.
    std::unordered_map<std::string, ShapedText> shaped;
    ~FontFace();
    const Glyph& Get(uint32_t cp);
    const Glyph& GetIndex(uint32_t index);
    // This face, or the fallback that has the character (this face when none has it).
    FontFace* SourceFor(uint32_t cp);
};

} // namespace plat::gdi
