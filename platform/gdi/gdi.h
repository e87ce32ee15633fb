// The GDI half's own records: the object table, DCs and the drawing helpers its files share.
#pragma once

#include "platform/internal.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace plat::gdi {

enum class Kind : uint8_t { Brush, Pen, Bitmap, Font, Palette, DC };

struct Object {
    Kind kind;
    bool stock = false;
    int selected = 0; // DCs this object is selected into
    uintptr_t handle = 0;
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
};

struct Brush : Object {
    enum Style { Solid, Pattern, Null } style = Solid;
    COLORREF color = 0;
    int sysIndex = -1;           // a system-colour brush follows the scheme
    bool mono = false;           // a monochrome pattern: set bits are the DC's background colour
    uint32_t pattern[8][8] = {}; // surface pixels; for mono, 1 = background, 0 = text colour
    Brush() : Object(Kind::Brush) {}
};

struct Pen : Object {
    bool null = false;
    COLORREF color = 0;
    Pen() : Object(Kind::Pen) {}
};

struct Bitmap : Object {
    WORD bitsPixel = 32;
    std::vector<uint32_t> pixels;
    Surface surface;
    Bitmap(int w, int h, WORD bpp);
    bool Mono() const { return bitsPixel == 1; }
};

struct FontFace; // FreeType face and glyph cache
struct Font : Object {
    LOGFONTA lf{};
    std::shared_ptr<FontFace> face; // null: the built-in font
    Font() : Object(Kind::Font) {}
};

struct Palette : Object {
    std::vector<PALETTEENTRY> entries;
    Palette() : Object(Kind::Palette) {}
};

struct DC : Object {
    HWND window = nullptr;
    bool memory = false;
    Surface* surface = nullptr;
    POINT origin{0, 0};
    std::vector<RECT> clip; // disjoint, surface coordinates; memory DCs clip to the bitmap
    Brush* brush = nullptr;
    Pen* pen = nullptr;
    Font* font = nullptr;
    Bitmap* bitmap = nullptr;
    Palette* palette = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT align = TA_LEFT | TA_TOP;
    POINT brushOrg{0, 0};
    DC() : Object(Kind::DC) {}
};

// ---- object table (objects.cpp)
Object* Lookup(const void* handle);
template <class T> T* As(const void* handle, Kind k) {
    Object* o = Lookup(handle);
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
inline DC* ToDC(HDC h) {
    return As<DC>(h, Kind::DC);
}
inline Bitmap* ToBitmap(const void* h) {
    return As<Bitmap>(h, Kind::Bitmap);
}
inline Brush* ToBrush(const void* h) {
    return As<Brush>(h, Kind::Brush);
}
inline Font* ToFont(const void* h) {
    return As<Font>(h, Kind::Font);
}
// Takes ownership; returns the new handle.
void* Register(std::unique_ptr<Object> o);
void Unregister(Object* o); // destroys it
Object* Stock(int index);
Palette* DefaultPalette();
Bitmap* DefaultBitmap(); // the 1x1 bitmap of a fresh memory DC
Font* SystemFont();
// The font a device context starts with (PlatSetDefaultFont, else the system font).
Font* DefaultDCFont();
void Select(DC* dc, Object* o); // bookkeeping of selection counts
void Deselect(Object* o);
// A brush that FillRect accepts: a real brush or a system colour index + 1.
Brush* ResolveBrush(HBRUSH b);

// ---- colours
inline uint32_t ToPixel(COLORREF c) {
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
inline COLORREF ToColor(uint32_t p) {
    return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
}
COLORREF ResolveColor(COLORREF c); // palette indexes to colours

// ---- drawing (draw.cpp)
// The clip rectangles of a DC in surface coordinates, each within the surface.
std::vector<RECT> ClipRects(const DC* dc);
// Surface rectangle r intersected with the DC's clip and surface, one call per disjoint piece;
// no allocation, as it runs for every fill and pixel.
template <class F> void ForEachClipped(const DC* dc, const RECT& r, F f) {
    const Surface* s = dc->surface;
    if (!s || !s->pixels) return;
    RECT bounds{0, 0, s->width, s->height};
    auto piece = [&](const RECT& c) {
        RECT p{std::max({r.left, c.left, bounds.left}), std::max({r.top, c.top, bounds.top}),
               std::min({r.right, c.right, bounds.right}),
               std::min({r.bottom, c.bottom, bounds.bottom})};
        if (p.left < p.right && p.top < p.bottom) f(p);
    };
    if (dc->memory)
        piece(bounds);
    else
        for (const RECT& c : dc->clip)
            piece(c);
}
// Whether a surface pixel may be drawn.
inline bool Visible(const DC* dc, LONG x, LONG y) {
    bool in = false;
    ForEachClipped(dc, RECT{x, y, x + 1, y + 1}, [&](const RECT&) { in = true; });
    return in;
}
void Touched(DC* dc);
// The brush's pixel at logical (x, y) of the DC.
inline uint32_t BrushPixel(const DC* dc, const Brush* b, int lx, int ly) {
    if (b->style == Brush::Solid) return ToPixel(b->color);
    uint32_t p = b->pattern[(ly - dc->brushOrg.y) & 7][(lx - dc->brushOrg.x) & 7];
    if (b->mono) return p ? ToPixel(dc->bkColor) : ToPixel(dc->textColor);
    return p;
}
uint32_t Rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d);
// Fills a logical rectangle with a brush (PATCOPY); counts writes.
void FillWithBrush(DC* dc, RECT logical, const Brush* b);
void FillSolid(DC* dc, RECT logical, COLORREF c);

// ---- text (text.cpp, truetype.cpp)
struct Metrics {
    int height, ascent, descent, internalLeading, externalLeading, aveWidth, maxWidth, weight;
    bool italic;
};
Metrics FontMetrics(const Font* f);
// Advance of the character at text[i] (one or two bytes); sets *bytes.
int CharAdvance(const Font* f, const BYTE* text, int length, int i, int* bytes);
// Draws one character with its cell's top-left at surface (sx, sy), clipped by clip pieces.
void DrawChar(DC* dc, const Font* f, const BYTE* text, int length, int i, int sx, int sy,
              const std::vector<RECT>& clip);
std::shared_ptr<FontFace> OpenFace(const LOGFONTA& lf);
Metrics FaceMetrics(const FontFace& face);
int FaceAdvance(FontFace& face, uint32_t codepoint);
void FaceDraw(DC* dc, FontFace& face, uint32_t codepoint, int sx, int baselineY, COLORREF color,
              const std::vector<RECT>& clip);
std::string FaceName(const FontFace& face);

// ---- shaped text (shaping.cpp): a line in the order it is drawn, after the bidirectional
// algorithm and shaping. Lines in the scripts drawn a glyph a character keep the per-character
// path, so that their pictures and widths stay as they are.
struct PlacedGlyph {
    FontFace* face; // the face (the line's or a fallback) the glyph index belongs to
    uint32_t index;
    int x, y; // pen position from the line's left end; y upwards from the baseline
};
struct ShapedText {
    bool needed = false; // false: the line takes the per-character path
    int width = 0;
    std::vector<PlacedGlyph> glyphs;
};
// The line (UTF-8) as the face shapes it; valid until the next call.
const ShapedText& ShapedLine(FontFace& face, const BYTE* text, int length);
void FaceDrawGlyph(DC* dc, FontFace& source, uint32_t index, int sx, int baselineY, COLORREF color,
                   const std::vector<RECT>& clip);

} // namespace plat::gdi
