// TrueType faces through FreeType, found with fontconfig (the default face from its installed
// file): metrics as Windows reports them, anti-aliased glyphs blended over the destination, and
// fallback faces for what a face lacks.
#include "platform/gdi/face.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <unicode/uchar.h>
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace plat::gdi {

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
// A character drawn as an emoji by default takes a colour face first.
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
    const bool emoji = u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EMOJI_PRESENTATION);
    for (int pass = emoji ? 0 : 1; pass < 2 && !ok; ++pass)
        for (int i = 0; set && i < set->nfont && !ok; ++i) {
            FcCharSet* has = nullptr;
            FcChar8* f = nullptr;
            FcBool scalable = FcFalse, color = FcFalse;
            FcPatternGetBool(set->fonts[i], FC_COLOR, 0, &color);
            if ((pass == 0 && !color) ||
                FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
                !FcCharSetHasChar(has, cp) ||
                FcPatternGetString(set->fonts[i], FC_FILE, 0, &f) != FcResultMatch || !f ||
                (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch &&
                 !scalable && !color))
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

FontFace::~FontFace() {
    if (shaper) hb_font_destroy(shaper);
    if (face) FT_Done_Face(face);
}

FontFace* FontFace::SourceFor(uint32_t cp) {
    if (cp < 0x80 || FT_Get_Char_Index(face, cp) != 0) return this;
    for (const auto& f : fallbacks)
        if (FT_Get_Char_Index(f->face, cp) != 0) return f.get();
    std::string file;
    int index = 0;
    if (!FindFallbackFile(lf, cp, &file, &index)) return this;
    std::string key = file + "#" + std::to_string(index);
    for (const std::string& known : fallbackFiles)
        if (known == key) return this; // the face fontconfig names does not have it after all
    fallbackFiles.push_back(key);
    LOGFONTA sized = lf;
    sized.lfHeight = -(metrics.height - metrics.internalLeading); // this face's em
    auto f = OpenFile(sized, file, index);
    if (!f || FT_Get_Char_Index(f->face, cp) == 0) return this;
    fallbacks.push_back(std::move(f));
    return fallbacks.back().get();
}

namespace {

// A colour strike's BGRA bitmap (premultiplied) brought to the face's size, each pixel the
// mean of the strike's pixels it covers.
void ScaleColorBitmap(const FT_Bitmap& b, double scale, Glyph* g) {
    const int sw = static_cast<int>(b.width), sh = static_cast<int>(b.rows);
    g->width = std::max(1, static_cast<int>(std::lround(sw * scale)));
    g->rows = std::max(1, static_cast<int>(std::lround(sh * scale)));
    g->color.assign(static_cast<size_t>(g->width) * g->rows, 0);
    for (int y = 0; y < g->rows; ++y) {
        const int y0 = y * sh / g->rows, y1 = std::max(y0 + 1, (y + 1) * sh / g->rows);
        for (int x = 0; x < g->width; ++x) {
            const int x0 = x * sw / g->width, x1 = std::max(x0 + 1, (x + 1) * sw / g->width);
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint8_t* p = b.buffer + sy * b.pitch + sx * 4; // B G R A
                    for (int k = 0; k < 4; ++k)
                        sum[k] += p[k];
                }
            const uint32_t n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            const uint32_t bl = (sum[0] + n / 2) / n, gr = (sum[1] + n / 2) / n,
                           rd = (sum[2] + n / 2) / n, al = (sum[3] + n / 2) / n;
            g->color[static_cast<size_t>(y) * g->width + x] = al << 24 | rd << 16 | gr << 8 | bl;
        }
    }
}

// The glyph of the given index of a source face, as this face draws it (a fallback face of a
// bold face is emboldened when it has no bold of its own).
Glyph LoadGlyph(const FontFace& owner, const FontFace& source, uint32_t index) {
    Glyph g;
    FT_Face from = source.face;
    if (FT_Load_Glyph(from, index, source.colorBitmaps ? FT_LOAD_COLOR : FT_LOAD_DEFAULT) != 0)
        return g;
    if (source.colorBitmaps) {
        const double scale = source.bitmapScale;
        g.advance = static_cast<int>(std::lround(from->glyph->advance.x / 64.0 * scale));
        if (from->glyph->format == FT_GLYPH_FORMAT_BITMAP &&
            from->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
            g.left = static_cast<int>(std::lround(from->glyph->bitmap_left * scale));
            g.top = static_cast<int>(std::lround(from->glyph->bitmap_top * scale));
            ScaleColorBitmap(from->glyph->bitmap, scale, &g);
        }
        return g;
    }
    bool embolden = owner.emboldenSynth || (&source != &owner && owner.lf.lfWeight >= 600 &&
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
    return g;
}

} // namespace

const Glyph& FontFace::Get(uint32_t cp) {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    FontFace* from = SourceFor(cp);
    Glyph g = LoadGlyph(*this, *from, FT_Get_Char_Index(from->face, cp));
    return glyphs.emplace(cp, std::move(g)).first->second;
}

// A fallback's glyphs are cached by the fallback itself, drawn as the face that owns it would.
const Glyph& FontFace::GetIndex(uint32_t index) {
    auto it = glyphsByIndex.find(index);
    if (it != glyphsByIndex.end()) return it->second;
    return glyphsByIndex.emplace(index, LoadGlyph(*this, *this, index)).first->second;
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
    if (!FT_IS_SCALABLE(face) && FT_HAS_COLOR(face) && face->num_fixed_sizes > 0) {
        // a colour emoji face: its largest strike, scaled to the em when drawn
        int best = 0;
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (face->available_sizes[i].y_ppem > face->available_sizes[best].y_ppem) best = i;
        if (FT_Select_Size(face, best) != 0 || face->available_sizes[best].y_ppem <= 0)
            return nullptr;
        f->colorBitmaps = true;
        f->bitmapScale = em / (face->available_sizes[best].y_ppem / 64.0);
    } else if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) !=
               0) { // at 72 dpi a 26.6 point size is a size in pixels
        return nullptr;
    }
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

namespace {

void DrawGlyph(DC* dc, const Glyph& g, int sx, int baselineY, COLORREF color,
               const std::vector<RECT>& clip) {
    Surface* s = dc->surface;
    uint32_t tr = GetRValue(color), tg = GetGValue(color), tb = GetBValue(color);
    int x0 = sx + g.left, y0 = baselineY - g.top;
    const bool colored = !g.color.empty();
    for (const RECT& c : clip) {
        int top = std::max<int>(y0, c.top), bottom = std::min<int>(y0 + g.rows, c.bottom);
        int left = std::max<int>(x0, c.left), right = std::min<int>(x0 + g.width, c.right);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const size_t at = static_cast<size_t>(y - y0) * g.width + (x - x0);
                uint32_t a = colored ? g.color[at] >> 24 : g.coverage[at];
                if (!a) continue;
                uint32_t& d = s->pixels[static_cast<size_t>(y) * s->width + x];
                uint32_t dr = d >> 16 & 0xFF, dg = d >> 8 & 0xFF, db = d & 0xFF;
                if (colored) { // premultiplied: the glyph's colour plus what shows through
                    const uint32_t p = g.color[at];
                    dr = (p >> 16 & 0xFF) + (dr * (255 - a) + 127) / 255;
                    dg = (p >> 8 & 0xFF) + (dg * (255 - a) + 127) / 255;
                    db = (p & 0xFF) + (db * (255 - a) + 127) / 255;
                    d = std::min(dr, 255u) << 16 | std::min(dg, 255u) << 8 | std::min(db, 255u);
                } else {
                    dr = (dr * (255 - a) + tr * a + 127) / 255;
                    dg = (dg * (255 - a) + tg * a + 127) / 255;
                    db = (db * (255 - a) + tb * a + 127) / 255;
                    d = dr << 16 | dg << 8 | db;
                }
                ++s->writes;
            }
    }
}

} // namespace

void FaceDraw(DC* dc, FontFace& face, uint32_t codepoint, int sx, int baselineY, COLORREF color,
              const std::vector<RECT>& clip) {
    DrawGlyph(dc, face.Get(codepoint), sx, baselineY, color, clip);
}

void FaceDrawGlyph(DC* dc, FontFace& source, uint32_t index, int sx, int baselineY, COLORREF color,
                   const std::vector<RECT>& clip) {
    DrawGlyph(dc, source.GetIndex(index), sx, baselineY, color, clip);
}

} // namespace plat::gdi
