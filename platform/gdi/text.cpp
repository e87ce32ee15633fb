// Text output and measurement with the built-in bitmap font or a TrueType face; fonts.
#include "platform/gdi/gdi.h"
#include "platform/gdi/system_font.h"

#include <strings.h>

#include <cstring>

namespace plat::gdi {
namespace {

bool IsLead(BYTE c) {
    return IsDBCSLeadByte(c) != FALSE;
}

// Every walk over a line steps by this result, so measuring and drawing split the bytes at the
// same places. The caller must pass i < length, since text[i] is read without a test.
int CharBytes(const BYTE* text, int length, int i) {
    if (text[i] >= 0x80 && plat::CodePage() == CP_UTF8) {
        uint32_t cp;
        return plat::Utf8Sequence(text + i, static_cast<size_t>(length - i), &cp);
    }
    // A lead byte that ends the line counts as one byte, which keeps a walk from stepping past
    // length: with length 5 and a lead byte at i = 4, i + 1 < 5 fails and the result is 1.
    return IsLead(text[i]) && i + 1 < length ? 2 : 1;
}

// Expects the byte count that CharBytes gave for the same position. What cannot be decoded becomes
// U+FFFD.
uint32_t CodePoint(const BYTE* text, int bytes) {
    UINT page = plat::CodePage();
    // In 1252 the bytes 0x80 to 0x9F are left to the conversion below, because there the page
    // differs from Latin-1: 0xE9 is U+00E9 as it stands, but 0x80 is the euro sign, U+20AC.
    if (bytes == 1 && (text[0] < 0x80 || (text[0] >= 0xA0 && page == 1252)))
        return text[0]; // ASCII and Latin-1 map to themselves
    if (page == CP_UTF8) {
        uint32_t cp;
        plat::Utf8Sequence(text, static_cast<size_t>(bytes), &cp);
        return cp == plat::kBrokenSequence ? 0xFFFD : cp;
    }
    uint16_t w[2] = {0, 0};
    int n = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(text), bytes, w, 2);
    return n > 0 ? w[0] : 0xFFFD;
}

// The built-in font's cell for a character: its glyphs are those of 1252, so in 65001 a code
// point 1252 has is drawn with that glyph, and anything else as '?'.
int SystemCell(const BYTE* text, int bytes) {
    if (plat::CodePage() != CP_UTF8 || bytes == 1) return text[0];
    uint32_t cp = CodePoint(text, bytes);
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<int>(cp);
    // The cast drops the high bits of a code point above U+FFFF; the cp < 0x10000 test in the next
    // condition keeps such a cut value from picking a glyph.
    uint16_t w = static_cast<uint16_t>(cp);
    char c = 0;
    BOOL lossy = FALSE;
    // U+20AC converts to the single byte 0x80 and takes cell 128. A character that 1252 lacks sets
    // lossy and ends up as '?'.
    if (cp < 0x10000 && WideCharToMultiByte(1252, 0, &w, 1, &c, 1, nullptr, &lossy) == 1 && !lossy)
        return static_cast<BYTE>(c);
    return '?';
}

// Rectangles that do not meet give an inverted result, left beyond right or top beyond bottom, so
// callers test it with Empty before use.
RECT Intersect(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// Fills a surface rectangle within the given clip pieces.
void FillPieces(DC* dc, const RECT& r, const std::vector<RECT>& clip, uint32_t pixel) {
    Surface* s = dc->surface;
    for (const RECT& c : clip) {
        // The clip is the only bound on the writes below, so its pieces must lie within the
        // surface.
        RECT p = Intersect(r, c);
        if (Empty(p)) continue;
        for (LONG y = p.top; y < p.bottom; ++y)
            plat::FillRun(&s->pixels[static_cast<size_t>(y) * s->width + p.left], p.right - p.left,
                          pixel);
        s->writes += static_cast<long>(p.right - p.left) * (p.bottom - p.top);
    }
}

// Stops at the first piece that holds the pixel, so a pixel is written and counted once; outside
// every piece nothing happens.
void PlotClipped(DC* dc, LONG x, LONG y, uint32_t pixel, const std::vector<RECT>& clip) {
    for (const RECT& c : clip)
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
            dc->surface->pixels[static_cast<size_t>(y) * dc->surface->width + x] = pixel;
            ++dc->surface->writes;
            return;
        }
}

// The clip pieces do not overlap, so the cell is drawn piece by piece without a test per pixel.
void DrawSystemGlyph(DC* dc, const SystemGlyph& g, int sx, int sy, const std::vector<RECT>& clip) {
    const uint32_t fg = ToPixel(dc->textColor);
    Surface* s = dc->surface;
    const RECT cell{sx, sy, sx + kSystemCellWidth, sy + kSystemCellHeight};
    for (const RECT& c : clip) {
        const RECT p = Intersect(cell, c);
        // Past this test p.left - sx is 0 to 6 and p.right - sx is 1 to 7, so the shifts below
        // stay in range. A piece over columns 2 to 4 has the offsets 2 and 5: 0x3F & 0xF8 gives
        // keep = 0x38, the bits of exactly those three columns.
        if (Empty(p)) continue;
        // the row's bits inside the piece, leftmost pixel in the top bit
        const unsigned keep = (0xFFu >> (p.left - sx)) & (0xFFu << (8 - (p.right - sx))) & 0xFFu;
        for (LONG y = p.top; y < p.bottom; ++y) {
            unsigned bits = g.rows[y - sy] & keep;
            uint32_t* row = &s->pixels[static_cast<size_t>(y) * s->width + sx];
            // Each round clears the lowest set bit, so the work follows the number of set pixels.
            // The loop condition also keeps zero from __builtin_ctz, whose result is then
            // undefined. Bits 0x38 plot columns 4, 3 and 2 in that order.
            for (; bits; bits &= bits - 1) {
                row[7 - __builtin_ctz(bits)] = fg;
                ++s->writes;
            }
        }
    }
}

struct Layout {
    int width = 0;
    std::vector<int> x; // start of each character (by byte index of its first byte)
};

// A DC with no font selected gets the system font, which lets callers read f->lf and f->face
// without a null test.
const Font* DCFont(const DC* dc) {
    return dc->font ? dc->font : SystemFont();
}

// The line as its TrueType face shapes it, or null when it takes the per-character path: other
// code pages, spacing given by the caller, and lines that each character draws alone.
const ShapedText* Shaped(const Font* f, const BYTE* text, int length, const INT* dx) {
    if (dx || !f || !f->face || plat::CodePage() != CP_UTF8) return nullptr;
    // A line of nothing but ASCII, or an empty one, is turned away before any shaping is done.
    int i = 0;
    while (i < length && text[i] < 0x80)
        ++i;
    if (i == length) return nullptr;
    // The pointer returned is borrowed from ShapedLine; TextWidth and DrawRun read it within their
    // own call and do not free it.
    const ShapedText& s = ShapedLine(*f->face, text, length);
    return s.needed ? &s : nullptr;
}

// Chooses between shaped and per-character text just as DrawRun does. The two must agree, or
// alignment and the opaque background would not fit the drawn text.
int TextWidth(const Font* f, const BYTE* text, int length, const INT* dx) {
    if (const ShapedText* s = Shaped(f, text, length, dx)) return s->width;
    // every byte of the built-in font takes a cell, a double-byte character's two as well
    if (!dx && !(f && f->face)) {
        // Equals what the walk below would add up: in 932 a double-byte character and an 'A' are 3
        // bytes, so 21 pixels, the same as 14 + 7.
        if (plat::CodePage() != CP_UTF8) return kSystemCellWidth * length;
        bool ascii = true; // in UTF-8 a character a cell: plain ASCII needs no decoding
        for (int i = 0; i < length && ascii; ++i)
            ascii = text[i] < 0x80;
        if (ascii) return kSystemCellWidth * length;
    }
    int w = 0;
    for (int i = 0; i < length;) {
        int bytes;
        // Called even when dx overrides the advance, because it also sets bytes, which moves the
        // loop on.
        int adv = CharAdvance(f, text, length, i, &bytes);
        // The spacing has an entry per byte, and a character advances by the sum of its bytes'
        // entries. For a double-byte character followed by a single one, dx = {5, 5, 9} gives the
        // advances 10 and 9.
        if (dx) {
            adv = 0;
            for (int k = 0; k < bytes; ++k)
                adv += dx[i + k];
        }
        w += adv;
        i += bytes;
    }
    return w;
}

// Where the text's cell box starts for the DC's alignment.
POINT AlignedOrigin(const DC* dc, const Metrics& m, int x, int y, int width) {
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. The wider value
    // is therefore compared whole and first; testing TA_RIGHT first would take centred text for
    // right-aligned.
    UINT a = dc->align;
    if ((a & TA_CENTER) == TA_CENTER)
        x -= width / 2;
    else if (a & TA_RIGHT)
        x -= width;
    // With the built-in font and y = 100, the cell's top becomes 87 for TA_BASELINE and 84 for
    // TA_BOTTOM.
    if ((a & TA_BASELINE) == TA_BASELINE)
        y -= m.ascent;
    else if (a & TA_BOTTOM)
        y -= m.height;
    return {x, y};
}

// Takes sx, sy as the top left of the cell box in surface coordinates, already aligned, and needs
// a font that is not null. The background is the caller's work and must be painted first.
void DrawRun(DC* dc, const Font* f, const Metrics& m, const BYTE* text, int length, const INT* dx,
             int sx, int sy, const std::vector<RECT>& clip) {
    int x = sx;
    const ShapedText* shaped = Shaped(f, text, length, dx);
    if (shaped) {
        for (const PlacedGlyph& g : shaped->glyphs)
            FaceDrawGlyph(dc, *g.face, g.index, sx + g.x, sy + m.ascent - g.y, dc->textColor, clip);
        x = sx + shaped->width;
    }
    // Skipped when the line was shaped. Either way x ends at the right edge of the run, which the
    // underline and strike-out below use as their end.
    for (int i = 0; i < length && !shaped;) {
        int bytes;
        int adv = CharAdvance(f, text, length, i, &bytes);
        if (dx) {
            adv = 0;
            for (int k = 0; k < bytes; ++k)
                adv += dx[i + k];
        }
        DrawChar(dc, f, text, length, i, x, sy, clip);
        x += adv;
        i += bytes;
    }
    uint32_t fg = ToPixel(dc->textColor);
    // Both lines are one pixel high and span the whole advance, blanks included. With the built-in
    // ascent of 13 the underline is row 14 of the cell and the strike-out row 13 * 2 / 3 = 8.
    if (f->lf.lfUnderline) FillPieces(dc, {sx, sy + m.ascent + 1, x, sy + m.ascent + 2}, clip, fg);
    if (f->lf.lfStrikeOut)
        FillPieces(dc, {sx, sy + m.ascent * 2 / 3, x, sy + m.ascent * 2 / 3 + 1}, clip, fg);
}

bool SystemFace(const char* face) {
    return face && strcasecmp(face, PLAT_SYSTEM_FONT_FACE) == 0;
}

// Tab expansion shared by TabbedTextOutA and GetTabbedTextExtentA: calls segment(start, length,
// x) for each run between tabs and gap(x0, x1) for the room a tab opens; returns the width.
template <class Seg, class Gap>
int Tabbed(const Font* f, const BYTE* text, int length, int tabCount, const INT* stops, int origin,
           int x0, Seg seg, Gap gap) {
    Metrics m = FontMetrics(f);
    int x = x0;
    int start = 0;
    int defaultStep = 8 * m.aveWidth;
    // Runs one step past the last byte so that the text after the final tab is reported too. Empty
    // runs, as between two tabs, are also passed to seg, with length 0.
    for (int i = 0; i <= length; ++i) {
        if (i < length && text[i] != '\t') continue;
        int w = TextWidth(f, text + start, i - start, nullptr);
        seg(start, i - start, x);
        x += w;
        if (i < length) {
            // Tab stops count from origin, which need not be where the line starts.
            int rel = x - origin;
            int next;
            // Without stops, or with just one, tabs repeat at a fixed step. With the built-in font
            // the default is 8 * 7 = 56: rel 60 goes to 112, and rel 56, already on a stop, goes
            // to 112 as well. A step of zero or less opens no room.
            if (tabCount <= 0 || !stops)
                next = defaultStep > 0 ? (rel / defaultStep + 1) * defaultStep : rel;
            else if (tabCount == 1)
                next = stops[0] > 0 ? (rel / stops[0] + 1) * stops[0] : rel;
            else {
                next = -1;
                // Takes the first entry beyond rel in array order, so the stops are expected in
                // ascending order. With stops 50 and 120, rel 50 goes to 120; rel 130 is past both
                // and, in the built-in font, moves one blank to 137.
                for (int k = 0; k < tabCount; ++k)
                    if (stops[k] > rel) {
                        next = stops[k];
                        break;
                    }
                if (next < 0) // past the last stop a tab is a blank
                    next = rel + TextWidth(f, reinterpret_cast<const BYTE*>(" "), 1, nullptr);
            }
            gap(x, origin + next);
            x = origin + next;
        }
        start = i + 1;
    }
    return x - x0;
}

} // namespace

// A font whose face could not be opened reports the built-in cell, 16 high with 13 above the
// baseline, whatever height was asked for.
Metrics FontMetrics(const Font* f) {
    if (f && f->face) return FaceMetrics(*f->face);
    return {kSystemCellHeight,
            kSystemAscent,
            kSystemCellHeight - kSystemAscent,
            0,
            0,
            kSystemCellWidth,
            kSystemCellWidth,
            FW_NORMAL,
            false};
}

// Sets *bytes on every path, so a caller can step to the next character whichever font is in use.
int CharAdvance(const Font* f, const BYTE* text, int length, int i, int* bytes) {
    *bytes = CharBytes(text, length, i);
    if (f && f->face) return FaceAdvance(*f->face, CodePoint(text + i, *bytes));
    if (plat::CodePage() == CP_UTF8) return kSystemCellWidth; // a cell per character
    return kSystemCellWidth * *bytes; // a double-byte character takes two cells
}

void DrawChar(DC* dc, const Font* f, const BYTE* text, int length, int i, int sx, int sy,
              const std::vector<RECT>& clip) {
    int bytes = CharBytes(text, length, i);
    if (f && f->face) {
        // sy is the top of the cell, while FaceDraw wants the baseline, hence the added ascent.
        FaceDraw(dc, *f->face, CodePoint(text + i, bytes), sx, sy + FaceMetrics(*f->face).ascent,
                 dc->textColor, clip);
        return;
    }
    // Its glyphs are those of 1252: what it lacks is drawn as '?', a double-byte character of
    // 932 in its first cell.
    bool latin = plat::CodePage() != 932 || text[i] < 0x80;
    // SystemCell yields a byte value or '?', so the index stays within the 256 entries.
    const SystemGlyph& g = kSystemGlyphs[latin ? SystemCell(text + i, bytes) : '?'];
    DrawSystemGlyph(dc, g.present ? g : kSystemGlyphs[static_cast<BYTE>('?')], sx, sy, clip);
}

} // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* dx) {
    DC* dc = ToDC(hdc);
    // Null text is accepted with length 0, which allows a call that only fills the rectangle.
    if (!dc || (length > 0 && !text)) return FALSE;
    const Font* f = DCFont(dc);
    Metrics m = FontMetrics(f);
    const BYTE* t = reinterpret_cast<const BYTE*>(text);
    int n = static_cast<int>(length);
    std::vector<RECT> clip = ClipRects(dc);
    // Text that is wholly clipped away still counts as success.
    if (clip.empty()) return TRUE;
    RECT box{};
    if (rect)
        box = {rect->left + dc->origin.x, rect->top + dc->origin.y, rect->right + dc->origin.x,
               rect->bottom + dc->origin.y};
    // This fill depends on ETO_OPAQUE alone, not on the background mode, and uses the DC's full
    // clip because the narrowing to the box comes after it.
    if ((options & ETO_OPAQUE) && rect) FillPieces(dc, box, clip, ToPixel(dc->bkColor));
    // From here on the cell background and the glyphs are both held to the box. Cutting pieces
    // that do not overlap leaves them so, as DrawSystemGlyph requires.
    if ((options & ETO_CLIPPED) && rect) {
        std::vector<RECT> inner;
        for (const RECT& c : clip) {
            RECT p = Intersect(c, box);
            if (!Empty(p)) inner.push_back(p);
        }
        clip.swap(inner);
    }
    if (n > 0) {
        // The width has to be known before the origin, since centred and right-aligned text starts
        // to the left of x by an amount that depends on it.
        int w = TextWidth(f, t, n, dx);
        POINT o = AlignedOrigin(dc, m, x, y, w);
        int sx = o.x + dc->origin.x, sy = o.y + dc->origin.y;
        if (dc->bkMode == OPAQUE)
            FillPieces(dc, {sx, sy, sx + w, sy + m.height}, clip, ToPixel(dc->bkColor));
        DrawRun(dc, f, m, t, n, dx, sx, sy, clip);
    }
    Touched(dc);
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    // Must come before the cast: -1 as a UINT would be 4294967295 bytes.
    if (length < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR text, int length, int tabCount,
                    const INT* tabStops, int tabOrigin) {
    DC* dc = ToDC(hdc);
    if (!dc || length < 0 || (length > 0 && !text)) return 0;
    const Font* f = DCFont(dc);
    Metrics m = FontMetrics(f);
    const BYTE* t = reinterpret_cast<const BYTE*>(text);
    std::vector<RECT> clip = ClipRects(dc);
    // Only o.y is used, so the DC's vertical alignment applies while the runs start from x itself.
    POINT o = AlignedOrigin(dc, m, x, y, 0);
    int top = o.y + dc->origin.y;
    int width = Tabbed(
        f, t, length, tabCount, tabStops, tabOrigin, x,
        [&](int start, int len, int at) {
            int w = TextWidth(f, t + start, len, nullptr);
            int sx = at + dc->origin.x;
            if (dc->bkMode == OPAQUE)
                FillPieces(dc, {sx, top, sx + w, top + m.height}, clip, ToPixel(dc->bkColor));
            DrawRun(dc, f, m, t + start, len, nullptr, sx, top, clip);
        },
        [&](int from, int to) {
            // In opaque mode the room a tab opens is painted like the runs, which makes the
            // background one unbroken band.
            if (dc->bkMode == OPAQUE)
                FillPieces(dc, {from + dc->origin.x, top, to + dc->origin.x, top + m.height}, clip,
                           ToPixel(dc->bkColor));
        });
    Touched(dc);
    // Width goes in the low word and height in the high word, 16 bits each: 61 by 16 pixels is
    // 0x0010003D.
    return MAKELONG(width, m.height);
}

DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR text, int length, int tabCount, const INT* tabStops) {
    DC* dc = ToDC(hdc);
    if (!dc || length < 0 || (length > 0 && !text)) return 0;
    const Font* f = DCFont(dc);
    // The same walk as TabbedTextOutA with callbacks that draw nothing. Line and tab origin are
    // both 0, so the result matches the drawn width when that call's tabOrigin equals its x.
    int width = Tabbed(
        f, reinterpret_cast<const BYTE*>(text), length, tabCount, tabStops, 0, 0,
        [](int, int, int) {}, [](int, int) {});
    return static_cast<DWORD>(MAKELONG(width, FontMetrics(f).height));
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    DC* dc = ToDC(hdc);
    if (!dc || !size || length < 0 || (length > 0 && !text)) return FALSE;
    const Font* f = DCFont(dc);
    // Empty text gives a width of 0 but still the full line height.
    size->cx = TextWidth(f, reinterpret_cast<const BYTE*>(text), length, nullptr);
    size->cy = FontMetrics(f).height;
    return TRUE;
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    return GetTextExtentPoint32A(hdc, text, length, size);
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
    DC* dc = ToDC(hdc);
    if (!dc || !tm) return FALSE;
    const Font* f = DCFont(dc);
    Metrics m = FontMetrics(f);
    // Members not assigned below are thus reported as zero.
    std::memset(tm, 0, sizeof *tm);
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.aveWidth;
    tm->tmMaxCharWidth = m.maxWidth;
    tm->tmWeight = m.weight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = m.italic ? 1 : 0;
    // Taken from the requested font, the same fields DrawRun looks at when it draws the lines.
    tm->tmUnderlined = f->lf.lfUnderline ? 1 : 0;
    tm->tmStruckOut = f->lf.lfStrikeOut ? 1 : 0;
    // The low bit set means variable pitch (sic); 4 marks TrueType.
    tm->tmPitchAndFamily = static_cast<BYTE>(f->face ? FF_SWISS | 0x01 | 0x02 | 0x04 : FF_SWISS);
    tm->tmCharSet = static_cast<BYTE>(plat::CodePage() == 932 ? SHIFTJIS_CHARSET : ANSI_CHARSET);
    return TRUE;
}

// With a null name the result is the room needed, terminator included; otherwise it is the number
// of characters copied, without it. A five-letter name gives 6 when asked for its size, and with
// max = 3 two letters are copied and 2 is returned.
int GetTextFaceA(HDC hdc, int max, LPSTR name) {
    DC* dc = ToDC(hdc);
    if (!dc) return 0;
    const Font* f = DCFont(dc);
    // An opened face gives its own family name, which can differ from the name the font was
    // created with.
    std::string face = f->face ? FaceName(*f->face) : std::string(PLAT_SYSTEM_FONT_FACE);
    if (!name) return static_cast<int>(face.size()) + 1;
    if (max <= 0) return 0;
    size_t n = std::min(face.size(), static_cast<size_t>(max - 1));
    std::memcpy(name, face.data(), n);
    name[n] = 0;
    return static_cast<int>(n);
}

// The output runs into a white memory bitmap with black text; the pixels it set are then drawn
// through a 50% checkerboard in the brush's colour.
BOOL GrayStringA(HDC hdc, HBRUSH brush, GRAYSTRINGPROC output, LPARAM data, int length, int x,
                 int y, int width, int height) {
    DC* dc = ToDC(hdc);
    if (!dc) return FALSE;
    const char* text = reinterpret_cast<const char*>(data);
    // Without a callback, data is the text itself, and a length of 0 asks for it to be counted.
    // With a callback, data and length are passed through as they are.
    if (!output && length == 0 && text) length = lstrlenA(text);
    // Only text can be measured here. A callback with a zero width or height leaves at the next
    // test with TRUE, having drawn nothing.
    if ((width == 0 || height == 0) && !output && text) {
        SIZE sz;
        GetTextExtentPoint32A(hdc, text, length, &sz);
        if (width == 0) width = sz.cx;
        if (height == 0) height = sz.cy;
    }
    if (width <= 0 || height <= 0) return TRUE;
    Brush* b = brush ? ResolveBrush(brush) : nullptr;
    // A brush that does not resolve fails before any object is created; no brush at all means the
    // DC's text colour.
    if (brush && !b) return FALSE;
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bmp = CreateCompatibleBitmap(hdc, width, height);
    if (!mem || !bmp) {
        DeleteDC(mem);
        DeleteObject(bmp);
        return FALSE;
    }
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    // The memory DC needs the font of hdc, or the text would not fit the size measured above.
    HGDIOBJ oldFont = SelectObject(mem, reinterpret_cast<HGDIOBJ>(DCFont(dc)->handle));
    PatBlt(mem, 0, 0, width, height, WHITENESS);
    SetTextColor(mem, RGB(0, 0, 0));
    SetBkColor(mem, RGB(255, 255, 255));
    BOOL ok = output ? output(mem, data, length) : TextOutA(mem, 0, 0, text, length);
    if (ok) {
        Bitmap* bm = ToBitmap(bmp);
        std::vector<RECT> clip = ClipRects(dc);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                // Anything not pure white counts as set, including the grey edges of anti-aliased
                // glyphs.
                if (bm->pixels[static_cast<size_t>(py) * width + px] == 0xFFFFFF) continue;
                // the dither belongs to the text, so that moved text keeps its dots
                if (((px + py) & 1) != 0) continue;
                int lx = x + px, ly = y + py;
                // 0xFFFFFFFF stands for no pixel, which is how a null brush draws nothing. The
                // brush is asked with logical coordinates; the DC's origin is added only for the
                // plot.
                uint32_t v = b ? (b->style == Brush::Null ? 0xFFFFFFFFu : BrushPixel(dc, b, lx, ly))
                               : ToPixel(dc->textColor);
                if (v != 0xFFFFFFFFu)
                    PlotClipped(dc, lx + dc->origin.x, ly + dc->origin.y, v, clip);
            }
        Touched(dc);
    }
    // The old font and bitmap go back first, because a bitmap should not be deleted while it is
    // selected into a DC.
    SelectObject(mem, oldFont);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
    return ok ? TRUE : FALSE;
}

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) return nullptr;
    auto f = std::make_unique<Font>();
    f->lf = *lf;
    // The caller's name may fill the whole array without a terminator; the string functions used
    // on it later need one.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    // The built-in font's own name never opens a face. A null face is what sends measuring and
    // drawing to the bitmap glyphs.
    if (!SystemFace(f->lf.lfFaceName))
        f->face = OpenFace(f->lf); // null when no face can be opened: the built-in font stands in
    // Ownership passes to Register, and f is empty afterwards.
    return static_cast<HFONT>(Register(std::move(f)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    // Zeroed so that a null face leaves an empty name, which the face lookup takes as a request
    // for the default face.
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Reduced to 0 or 1 before narrowing: a flag passed as 0x100 would become 0 if it were only
    // cast to a BYTE.
    lf.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
    lf.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut ? 1 : 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // Cuts a longer name to LF_FACESIZE - 1 characters and terminates it.
    if (face) lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&lf);
}

} // extern "C"
