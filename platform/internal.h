// What the three parts of the platform layer (kernel/, gdi/, user/) offer each other. Not for
// users of the layer.
#pragma once

#include "platform/win32.h"
#include "platform/vesplat.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace plat {

// Sets n pixels to one value, eight at a time: solid fills are most of what is drawn, and the
// plain loop is not vectorised at the optimisation level we build with.
inline void FillRun(uint32_t* p, long n, uint32_t v) {
    if (n >= 8) {
        const uint32_t eight[8] = {v, v, v, v, v, v, v, v};
        for (; n >= 8; n -= 8, p += 8)
            std::memcpy(p, eight, sizeof eight);
    }
    for (; n > 0; --n)
        *p++ = v;
}

// A top-level window's pixels: 0x00RRGGBB, rows top-down, stride = width.
struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    long writes = 0; // pixels written since the last PlatResetPixelWriteCount
};

// ---- gdi/ offers user/:

// A device context that draws on a surface: logical (0,0) is at origin (surface coordinates), and
// nothing is drawn outside the union of clip (surface coordinates).
HDC MakeSurfaceDC(HWND window, Surface* surface, POINT origin, const std::vector<RECT>& clip);
void SetSurfaceDCGeometry(HDC dc, Surface* surface, POINT origin, const std::vector<RECT>& clip);
// Back to the defaults a fresh GetDC gives (font, brush, colours, modes, brush origin).
void ResetDCState(HDC dc);
void FreeSurfaceDC(HDC dc);
bool IsLiveDC(HDC dc);
// The window a surface DC draws for, or null.
HWND DCWindow(HDC dc);
// Makes the system-colour brushes follow a colour change.
void SysColorsChanged();
// A bitmap from a packed DIB resource (4 or 8 bits per pixel); null on failure.
HBITMAP BitmapFromPackedDib(const void* dib, size_t size);
// Fill a surface rectangle with a COLORREF (used for non-client drawing); counts writes.
void FillSurface(Surface* s, RECT r, COLORREF c);

// ---- user/ offers gdi/:

// COLORREF of a system colour (the current scheme).
COLORREF SysColor(int index);
// Tells user/ that pixels of a surface changed (for the display's redraw).
void SurfaceTouched(Surface* s);

// ---- kernel/ offers both:

// Resources of a module (null when the module has none or the handle is not a module).
const void* FindModuleResource(HINSTANCE module, UINT type, UINT id, size_t* size);
// Monotonic milliseconds (the manual clock when it is on).
DWORD Now();
UINT CodePage();

// ---- kernel/unicode.cpp, for code page 65001:

constexpr uint32_t kBrokenSequence = 0xFFFFFFFF;
// The length of the UTF-8 sequence at s (at most n bytes) and its code point; a broken sequence
// is its longest well-formed prefix (at least one byte) with the code point kBrokenSequence.
int Utf8Sequence(const BYTE* s, size_t n, uint32_t* cp);
// Simple case mappings that keep a character's UTF-8 length.
uint32_t LowerCase(uint32_t cp);
uint32_t UpperCase(uint32_t cp);
uint32_t FoldCase(uint32_t cp);
// The base letter of a Latin, Greek or Cyrillic letter with a mark, and the first mark (0: none).
uint32_t Decompose(uint32_t cp, uint32_t* mark);

// ---- kernel/unicode_collation.cpp: 65001's order by the Unicode collation algorithm (ICU).
// <0, 0 or >0; hyphen and apostrophe count for nothing.
int CollateUnicode(const char* a, const char* b, bool caseSensitive);
// Whether the collator orders ASCII letters, digits and spaces as the root order does, so that
// names of them alone may be compared by the code page's own table.
bool CollatorKeepsAsciiOrder();

// Counts an allocation attempt; false when the injected failure says this one fails.
bool AllocationAllowed();
bool BitmapLoadAllowed();

} // namespace plat
