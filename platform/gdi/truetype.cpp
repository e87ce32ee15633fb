// TrueType faces through FreeType, found with fontconfig (the default face from its installed
// file): metrics as Windows reports them, anti-aliased glyphs blended over the destination, and
// fallback faces for what a face lacks.
#include "platform/gdi/gdi.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace plat::gdi {

struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> coverage;
};

struct FontFace {
    FT_Face face = nullptr;
    Metrics metrics{};
    LOGFONTA lf{};
    bool emboldenSynth = false;
    std::unordered_map<uint32_t, Glyph> glyphs;
    // Faces opened for characters this one lacks, at its size; searched before asking fontconfig.
    std::vector<std::unique_ptr<FontFace>> fallbacks;
    std::vector<std::string> fallbackFiles;
    ~FontFace() {
        if (face) FT_Done_Face(face);
    }
    const Glyph& Get(uint32_t cp);
    FT_Face FaceFor(uint32_t cp);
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

bool FontconfigReady() {
    // fontconfig's configuration is released at exit, so leak checkers see only real leaks.
    static bool ready = [] {
        bool ok = FcInit() == FcTrue;
        if (ok) std::atexit(FcFini);
        return ok;
    }();
    return ready;
}

bool FindFile(const LOGFONTA& lf, std::string* file, int* index) {
    if (!FontconfigReady()) return false;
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

// The best face of the pattern's kind that has the character: fontconfig's sorted list, first
// one whose character set holds it. 932 asks for Japanese forms of the characters it shares.
bool FindFallbackFile(const LOGFONTA& lf, uint32_t cp, std::string* file, int* index) {
    if (!FontconfigReady()) return false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    int weight = lf.lfWeight > 0 ? static_cast<int>(lf.lfWeight) : FW_NORMAL;
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcCharSet* want = FcCharSetCreate();
    FcCharSetAddChar(want, cp);
    FcPatternAddCharSet(pat, FC_CHARSET, want);
    if (plat::CodePage() == 932)
        FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
    bool ok = false;
    for (int i = 0; set && i < set->nfont && !ok; ++i) {
        FcCharSet* has = nullptr;
        FcChar8* f = nullptr;
        FcBool scalable = FcFalse;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
            !FcCharSetHasChar(has, cp) ||
            FcPatternGetString(set->fonts[i], FC_FILE, 0, &f) != FcResultMatch || !f ||
            (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch &&
             !scalable))
            continue;
        *file = reinterpret_cast<const char*>(f);
        if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, index) != FcResultMatch) *index = 0;
        ok = true;
    }
    if (set) FcFontSetDestroy(set);
    FcCharSetDestroy(want);
    FcPatternDestroy(pat);
    return ok;
}

int Ceil(double v) {
    return static_cast<int>(std::ceil(v - 1e-9));
}

std::unique_ptr<FontFace> OpenFile(const LOGFONTA& lf, const std::string& file, int index);

} // namespace

FT_Face FontFace::FaceFor(uint32_t cp) {
    if (cp < 0x80 || FT_Get_Char_Index(face, cp) != 0) return face;
    for (const auto& f : fallbacks)
        if (FT_Get_Char_Index(f->face, cp) != 0) return f->face;
    std::string file;
    int index = 0;
    if (!FindFallbackFile(lf, cp, &file, &index)) return face;
    std::string key = file + "#" + std::to_string(index);
    for (const std::string& known : fallbackFiles)
        if (known == key) return face; // the face fontconfig names does not have it after all
    fallbackFiles.push_back(key);
    LOGFONTA sized = lf;
    sized.lfHeight = -(metrics.height - metrics.internalLeading); // this face's em
    auto f = OpenFile(sized, file, index);
    if (!f || FT_Get_Char_Index(f->face, cp) == 0) return face;
    fallbacks.push_back(std::move(f));
    return fallbacks.back()->face;
}

const Glyph& FontFace::Get(uint32_t cp) {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    FT_Face from = FaceFor(cp);
    if (FT_Load_Char(from, cp, FT_LOAD_DEFAULT) == 0) {
        bool embolden = emboldenSynth || (from != face && lf.lfWeight >= 600 &&
                                          !(from->style_flags & FT_STYLE_FLAG_BOLD));
        if (embolden) FT_GlyphSlot_Embolden(from->glyph);
        g.advance = static_cast<int>((from->glyph->advance.x + 32) >> 6);
        if (FT_Render_Glyph(from->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = from->glyph->bitmap;
            g.left = from->glyph->bitmap_left;
            g.top = from->glyph->bitmap_top;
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

namespace {

std::unique_ptr<FontFace> OpenFile(const LOGFONTA& lf, const std::string& file, int index) {
    FT_Library lib = Library();
    if (!lib) return nullptr;
    auto f = std::make_unique<FontFace>();
    f->lf = lf;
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

// fontconfig reads its whole configuration before its first answer, some 6 ms of a process's
// start. The default face in its plain and bold forms is opened from where it is installed,
// when the file is there and is that face, and fontconfig has not been configured otherwise;
// fontconfig answers for every other face and for the characters the face lacks.
std::unique_ptr<FontFace> OpenInstalledFace(const LOGFONTA& lf) {
    if (std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_PATH") ||
        std::getenv("FONTCONFIG_SYSROOT"))
        return nullptr;
    if ((lf.lfFaceName[0] && std::strcmp(lf.lfFaceName, kDefaultFace) != 0) || lf.lfItalic)
        return nullptr;
    int weight = lf.lfWeight > 0 ? static_cast<int>(lf.lfWeight) : FW_NORMAL;
    const char* file = weight == FW_NORMAL ? "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
                       : weight == FW_BOLD ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                           : nullptr;
    if (!file) return nullptr;
    std::unique_ptr<FontFace> f = OpenFile(lf, file, 0); // null when it is not there
    bool bold = f && (f->face->style_flags & FT_STYLE_FLAG_BOLD);
    if (!f || !f->face->family_name || std::strcmp(f->face->family_name, kDefaultFace) != 0 ||
        bold != (weight == FW_BOLD) || (f->face->style_flags & FT_STYLE_FLAG_ITALIC))
        return nullptr;
    return f;
}

} // namespace

std::shared_ptr<FontFace> OpenFace(const LOGFONTA& lf) {
    if (!Library()) return nullptr;
    if (std::unique_ptr<FontFace> f = OpenInstalledFace(lf)) return f;
    std::string file;
    int index = 0;
    if (!FindFile(lf, &file, &index)) return nullptr;
    return OpenFile(lf, file, index);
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
