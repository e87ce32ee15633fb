// TrueType faces through FreeType, found with fontconfig: metrics as Windows reports them and
// anti-aliased glyphs blended over the destination.
#include "platform/gdi/gdi.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace plat::gdi {

struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> coverage;
};

struct FontFace {
    FT_Face face = nullptr;
    Metrics metrics{};
    bool emboldenSynth = false;
    std::unordered_map<uint32_t, Glyph> glyphs;
    ~FontFace() {
        if (face) FT_Done_Face(face);
    }
    const Glyph& Get(uint32_t cp);
};

namespace {

constexpr const char* kDefaultFace = "DejaVu Sans";
constexpr double kDefaultEm = 13.0; // pixels: a cell about as tall as the built-in font's

FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

bool FindFile(const LOGFONTA& lf, std::string* file, int* index) {
    // fontconfig's configuration is released at exit, so leak checkers see only real leaks.
    static bool ready = [] {
        bool ok = FcInit() == FcTrue;
        if (ok) std::atexit(FcFini);
        return ok;
    }();
    if (!ready) return false;
    FcPattern* pat = FcPatternCreate();
    const char* family = lf.lfFaceName[0] ? lf.lfFaceName : kDefaultFace;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (!lf.lfFaceName[0])
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    int weight = lf.lfWeight > 0 ? static_cast<int>(lf.lfWeight) : FW_NORMAL;
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    bool ok = false;
    if (match) {
        FcChar8* f = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f) {
            *file = reinterpret_cast<const char*>(f);
            if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
            ok = true;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return ok;
}

int Ceil(double v) {
    return static_cast<int>(std::ceil(v - 1e-9));
}

} // namespace

const Glyph& FontFace::Get(uint32_t cp) {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) {
        if (emboldenSynth) FT_GlyphSlot_Embolden(face->glyph);
        g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = face->glyph->bitmap;
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            g.width = static_cast<int>(b.width);
            g.rows = static_cast<int>(b.rows);
            g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.coverage[static_cast<size_t>(y) * g.width + x] = b.buffer[y * b.pitch + x];
        }
    }
    return glyphs.emplace(cp, std::move(g)).first->second;
}

std::shared_ptr<FontFace> OpenFace(const LOGFONTA& lf) {
    FT_Library lib = Library();
    std::string file;
    int index = 0;
    if (!lib || !FindFile(lf, &file, &index)) return nullptr;
    auto f = std::make_shared<FontFace>();
    if (FT_New_Face(lib, file.c_str(), index, &f->face) != 0) {
        f->face = nullptr;
        return nullptr;
    }
    FT_Face face = f->face;
    double upem = face->units_per_EM ? face->units_per_EM : 2048;
    double winAscent = face->ascender, winDescent = -face->descender;
    double lineGap = face->height - (face->ascender - face->descender);
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (hhea)
        lineGap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
    // Negative heights are the character (em) height, positive ones the whole cell.
    double em = lf.lfHeight < 0   ? -lf.lfHeight
                : lf.lfHeight > 0 ? lf.lfHeight * upem / (winAscent + winDescent)
                                  : kDefaultEm;
    // At 72 dpi a 26.6 point size is a size in pixels.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0)
        return nullptr;
    bool wantBold = lf.lfWeight >= 600;
    f->emboldenSynth = wantBold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    if (lf.lfItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000}; // about 12 degrees, as a synthesised italic
        FT_Set_Transform(face, &shear, nullptr);
    }
    Metrics& m = f->metrics;
    double scale = em / upem;
    m.ascent = Ceil(winAscent * scale);
    m.descent = Ceil(winDescent * scale);
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - static_cast<int>(std::lround(em)));
    m.externalLeading = std::max(0, static_cast<int>(std::lround(lineGap * scale)));
    m.weight = wantBold ? FW_BOLD : (lf.lfWeight > 0 ? static_cast<int>(lf.lfWeight) : FW_NORMAL);
    m.italic = lf.lfItalic != 0;
    int sum = 0;
    for (uint32_t c = 'a'; c <= 'z'; ++c)
        sum += f->Get(c).advance;
    m.aveWidth = (sum + 13) / 26;
    m.maxWidth = Ceil(face->max_advance_width * scale);
    return f;
}

Metrics FaceMetrics(const FontFace& face) {
    return face.metrics;
}

int FaceAdvance(FontFace& face, uint32_t codepoint) {
    return face.Get(codepoint).advance;
}

std::string FaceName(const FontFace& face) {
    return face.face->family_name ? face.face->family_name : "";
}

void FaceDraw(DC* dc, FontFace& face, uint32_t codepoint, int sx, int baselineY, COLORREF color,
              const std::vector<RECT>& clip) {
    const Glyph& g = face.Get(codepoint);
    Surface* s = dc->surface;
    uint32_t tr = GetRValue(color), tg = GetGValue(color), tb = GetBValue(color);
    int x0 = sx + g.left, y0 = baselineY - g.top;
    for (const RECT& c : clip) {
        int top = std::max<int>(y0, c.top), bottom = std::min<int>(y0 + g.rows, c.bottom);
        int left = std::max<int>(x0, c.left), right = std::min<int>(x0 + g.width, c.right);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                uint32_t a = g.coverage[static_cast<size_t>(y - y0) * g.width + (x - x0)];
                if (!a) continue;
                uint32_t& d = s->pixels[static_cast<size_t>(y) * s->width + x];
                uint32_t dr = d >> 16 & 0xFF, dg = d >> 8 & 0xFF, db = d & 0xFF;
                dr = (dr * (255 - a) + tr * a + 127) / 255;
                dg = (dg * (255 - a) + tg * a + 127) / 255;
                db = (db * (255 - a) + tb * a + 127) / 255;
                d = dr << 16 | dg << 8 | db;
                ++s->writes;
            }
    }
}

} // namespace plat::gdi
