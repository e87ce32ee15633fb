// The GDI object table: typed handles that are checked on every use, stock objects, brushes,
// palettes and the calls that work on any object.
#include "platform/flat_table.h"
#include "platform/gdi/gdi.h"

#include <cstring>

namespace plat::gdi {
namespace {

// Handles are never reused, so a deleted handle stays invalid instead of naming a newer object.
// The table owns its objects: every handle is looked up on every use, so it is a flat one.
struct Table {
    // Keyed by the handle's integer value. Entries are raw pointers, so erasing one does not free
    // the object; Unregister does both.
    plat::FlatTable<Object> objects;
    // The next handle to give out. It starts far above COLOR_COUNT, so a real handle can't be
    // mistaken for the small "system colour index + 1" values that ResolveBrush accepts.
    uintptr_t next = 0x10010;
    // Indexed by the stock constants themselves; an index that MakeStocks doesn't fill stays null.
    Object* stock[DEFAULT_GUI_FONT + 1] = {};
    Bitmap* defaultBitmap = nullptr;
    // Filled on first request for each colour, so a null slot means that colour's brush has not
    // been asked for yet.
    Brush* sysBrushes[COLOR_COUNT] = {};
    Font* dcDefaultFont = nullptr; // null: the built-in font
    // Stock objects sit in the same table as the rest; this count lets PlatLiveGdiObjects leave
    // them out.
    size_t stockCount = 0;
};

// The table is allocated once and never destroyed, so it stays usable while other static objects
// are being torn down at exit.
Table& T() {
    static auto* t = new Table;
    return *t;
}

// The raw pointer is taken before the move, and stays good because DeleteObject refuses to destroy
// anything marked stock.
Object* MakeStock(std::unique_ptr<Object> o) {
    o->stock = true;
    Object* raw = o.get();
    Register(std::move(o));
    ++T().stockCount;
    return raw;
}

// Keeps only the low 24 bits, so a palette-index colour must go through ResolveColor first, as
// CreateSolidBrush does.
std::unique_ptr<Brush> SolidBrush(COLORREF c) {
    auto b = std::make_unique<Brush>();
    b->color = c & 0xFFFFFF;
    return b;
}

// The 20 static colours of the default palette, in the Windows order.
const COLORREF kStatic20[20] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192),
    RGB(192, 220, 192), RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
    RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};

// Runs its body once, on first need. It must not reach Lookup or Stock before the white brush is
// stored: both call back here, and the guard below would not yet stop the recursion.
void MakeStocks() {
    Table& t = T();
    if (t.stock[WHITE_BRUSH]) return;
    const COLORREF grays[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                               RGB(64, 64, 64), RGB(0, 0, 0)};
    // The loop index serves as both stock slot and gray index, which works because WHITE_BRUSH is
    // 0 and BLACK_BRUSH is 4.
    for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i)
        t.stock[i] = MakeStock(SolidBrush(grays[i]));
    auto nb = std::make_unique<Brush>();
    nb->style = Brush::Null;
    t.stock[NULL_BRUSH] = MakeStock(std::move(nb));
    for (int i : {WHITE_PEN, BLACK_PEN, NULL_PEN}) {
        auto p = std::make_unique<Pen>();
        p->color = i == WHITE_PEN ? RGB(255, 255, 255) : 0;
        p->null = i == NULL_PEN;
        t.stock[i] = MakeStock(std::move(p));
    }
    // These fonts differ only in their handles: each has the same LOGFONTA and a null face, which
    // selects the built-in font.
    for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, SYSTEM_FIXED_FONT,
                  DEFAULT_GUI_FONT}) {
        auto f = std::make_unique<Font>();
        f->lf.lfHeight = 16;
        f->lf.lfWeight = FW_NORMAL;
        f->lf.lfPitchAndFamily = FIXED_PITCH;
        std::strcpy(f->lf.lfFaceName, PLAT_SYSTEM_FONT_FACE);
        t.stock[i] = MakeStock(std::move(f));
    }
    auto pal = std::make_unique<Palette>();
    for (COLORREF c : kStatic20)
        pal->entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
    t.stock[DEFAULT_PALETTE] = MakeStock(std::move(pal));
    t.defaultBitmap = static_cast<Bitmap*>(MakeStock(std::make_unique<Bitmap>(1, 1, 1)));
    // The constructor zero-fills, so the single pixel has to be set to white here.
    t.defaultBitmap->pixels[0] = 0xFFFFFF;
}

} // namespace

// Storage is one uint32_t per pixel whatever bpp says, so a monochrome bitmap also takes four
// bytes a pixel. The surface points into the vector, which must not be resized afterwards. Sizes
// must not be negative, as the casts would turn them into huge counts.
Bitmap::Bitmap(int w, int h, WORD bpp) : Object(Kind::Bitmap), bitsPixel(bpp) {
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    surface.pixels = pixels.data();
    surface.width = w;
    surface.height = h;
}

Object* Lookup(const void* handle) {
    MakeStocks();
    return T().objects.Find(reinterpret_cast<uintptr_t>(handle));
}

// Handles advance by 4: 0x10010, 0x10014 and so on. Ownership is released only after the insert,
// so an exception thrown by the insert still frees the object.
void* Register(std::unique_ptr<Object> o) {
    Table& t = T();
    uintptr_t h = t.next;
    t.next += 4;
    o->handle = h;
    t.objects.Insert(h, o.get());
    o.release();
    return reinterpret_cast<void*>(h);
}

// The entry goes first, while the object's handle can still be read. Callers must already have
// checked selection and stock status; nothing is checked here.
void Unregister(Object* o) {
    T().objects.Erase(o->handle);
    delete o;
}

Object* Stock(int index) {
    MakeStocks();
    return index >= 0 && index <= DEFAULT_GUI_FONT ? T().stock[index] : nullptr;
}

Palette* DefaultPalette() {
    return static_cast<Palette*>(Stock(DEFAULT_PALETTE));
}
Bitmap* DefaultBitmap() {
    MakeStocks();
    return T().defaultBitmap;
}
Font* SystemFont() {
    return static_cast<Font*>(Stock(SYSTEM_FONT));
}
Font* DefaultDCFont() {
    Font* f = T().dcDefaultFont;
    return f ? f : SystemFont();
}

void Select(DC* dc, Object* o) {
    (void)dc;
    ++o->selected;
}
// Accepts null and stops at zero, so an unmatched call can't drive the count negative.
void Deselect(Object* o) {
    if (o && o->selected > 0) --o->selected;
}

// Value 1 means colour index 0 and COLOR_COUNT means the last index; anything else is looked up as
// a handle.
Brush* ResolveBrush(HBRUSH b) {
    auto v = reinterpret_cast<uintptr_t>(b);
    if (v >= 1 && v <= COLOR_COUNT) return ToBrush(GetSysColorBrush(static_cast<int>(v - 1)));
    return ToBrush(b);
}

// Palette indexes are read from the default palette, not from one selected into a DC. 0x01000007
// gives entry 7, RGB(192, 192, 192); an index of 20 or more gives black. Other colours just lose
// their high byte.
COLORREF ResolveColor(COLORREF c) {
    if ((c >> 24) == 0x01) { // PALETTEINDEX
        const auto& e = DefaultPalette()->entries;
        size_t i = c & 0xFFFF;
        return i < e.size() ? RGB(e[i].peRed, e[i].peGreen, e[i].peBlue) : 0;
    }
    return c & 0xFFFFFF;
}

} // namespace plat::gdi

namespace plat {

// Recolours the cached brushes in place, so handles and selections made earlier stay valid and
// show the new scheme. Empty slots need nothing, since GetSysColorBrush reads the current colour
// when it creates one.
void SysColorsChanged() {
    for (gdi::Brush* b : gdi::T().sysBrushes)
        if (b) b->color = SysColor(b->sysIndex) & 0xFFFFFF;
}

} // namespace plat

using namespace plat::gdi;

extern "C" {

HBRUSH CreateSolidBrush(COLORREF color) {
    return static_cast<HBRUSH>(Register(SolidBrush(ResolveColor(color))));
}

// The pattern is the bitmap's top-left 8x8 pixels, tiled when the bitmap is smaller.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    Bitmap* bm = ToBitmap(bitmap);
    if (!bm || bm->surface.width <= 0 || bm->surface.height <= 0) return nullptr;
    auto b = std::make_unique<Brush>();
    b->style = Brush::Pattern;
    b->mono = bm->Mono();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // In a bitmap 3 wide and 2 high, pattern cell x = 5, y = 3 wraps to column 2 of row 1,
            // which is pixels[5]. The values are copied, so the brush doesn't depend on the bitmap
            // afterwards.
            uint32_t p =
                bm->pixels[static_cast<size_t>(y % bm->surface.height) * bm->surface.width +
                           (x % bm->surface.width)];
            b->pattern[y][x] = b->mono ? (p ? 1u : 0u) : p;
        }
    return static_cast<HBRUSH>(Register(std::move(b)));
}

long PlatLiveGdiObjects(void) {
    MakeStocks();
    const Table& t = T();
    return static_cast<long>(t.objects.Size() - t.stockCount);
}

HGDIOBJ GetStockObject(int index) {
    Object* o = Stock(index);
    return o ? reinterpret_cast<HGDIOBJ>(o->handle) : nullptr;
}

// Repeated calls for one index return the same handle. The brush is registered as stock, so
// DeleteObject leaves it alone and it isn't counted as live.
HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= COLOR_COUNT) return nullptr;
    MakeStocks();
    Brush*& b = T().sysBrushes[index];
    if (!b) {
        auto nb = SolidBrush(plat::SysColor(index));
        nb->sysIndex = index;
        b = static_cast<Brush*>(MakeStock(std::move(nb)));
    }
    return reinterpret_cast<HBRUSH>(b->handle);
}

// Stock objects survive DeleteObject (which reports success, as Windows does); an object still
// selected into a DC cannot be deleted.
BOOL DeleteObject(HGDIOBJ object) {
    Object* o = Lookup(object);
    if (!o || o->kind == Kind::DC) return FALSE;
    // Tested before the selection count, so a stock object reports success even while selected.
    if (o->stock) return TRUE;
    if (o->selected > 0) return FALSE;
    // The default font is held without a selection count, so it must be cleared here or
    // DefaultDCFont would return a freed font.
    if (o == T().dcDefaultFont) T().dcDefaultFont = nullptr;
    Unregister(o);
    return TRUE;
}

BOOL UnrealizeObject(HGDIOBJ object) {
    Object* o = Lookup(object);
    return o && (o->kind == Kind::Brush || o->kind == Kind::Palette) ? TRUE : FALSE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    Object* o = Lookup(object);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o);
        BITMAP bm{};
        bm.bmWidth = b->surface.width;
        bm.bmHeight = b->surface.height;
        // the widest bitmaps overflow int at 32 bits; what LONG cannot hold is a failure
        const int64_t widthBytes = (int64_t{b->surface.width} * b->bitsPixel + 15) / 16 * 2;
        if (widthBytes > INT32_MAX) return 0;
        bm.bmWidthBytes = static_cast<LONG>(widthBytes);
        bm.bmPlanes = 1;
        bm.bmBitsPixel = b->bitsPixel;
        if (!out) return sizeof bm;
        // A short buffer gets a truncated record, and the return value is the number of bytes
        // copied.
        int n = std::min<int>(size, sizeof bm);
        if (n <= 0) return 0;
        std::memcpy(out, &bm, static_cast<size_t>(n));
        return n;
    }
    case Kind::Font: {
        const LOGFONTA& lf = static_cast<Font*>(o)->lf;
        if (!out) return sizeof lf;
        int n = std::min<int>(size, sizeof lf);
        if (n <= 0) return 0;
        std::memcpy(out, &lf, static_cast<size_t>(n));
        return n;
    }
    case Kind::Palette: {
        WORD count = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
        if (!out) return sizeof count;
        // Unlike the bitmap and font cases, the count is never copied in part.
        if (size < static_cast<int>(sizeof count)) return 0;
        std::memcpy(out, &count, sizeof count);
        return sizeof count;
    }
    default:
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ object) {
    Object* o = Lookup(object);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Pen:
        return OBJ_PEN;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Palette:
        return OBJ_PAL;
    case Kind::DC:
        return static_cast<DC*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    auto* p = As<Palette>(palette, Kind::Palette);
    if (!p) return 0;
    UINT size = static_cast<UINT>(p->entries.size());
    if (!out) return size;
    if (start >= size) return 0;
    // The check above keeps the subtraction from wrapping. With 20 entries, start 16 and count 10
    // copy 4.
    UINT n = std::min(count, size - start);
    std::memcpy(out, p->entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    if (!ToDC(hdc)) return CLR_INVALID;
    return ResolveColor(color); // a 32-bit display shows every colour as it is
}

// Null, or a handle that isn't a font, restores the system font.
void PlatSetDefaultFont(HFONT font) {
    Object* o = Lookup(font);
    T().dcDefaultFont = o && o->kind == Kind::Font ? static_cast<Font*>(o) : nullptr;
}

} // extern "C"
