// Key-colour replacement on a bitmap through a packed device-independent bitmap: the colour of the
// bottom-left pixel becomes another colour everywhere.
#include "tree/render/render.h"

namespace {

// Swaps one colour of a bitmap by editing a colour table instead of the pixels. RecolourBitmap
// takes a block from MakePackedDib, lets GDI fill it with a 4-bit copy of the bitmap, changes one
// table entry and writes the copy back. The block holds header, colour table and pixels in that
// order, so the size that ColorTableSize derives from ColorCount decides where the pixels start.
uint32_t CountForBits(uint32_t bits) {
    switch (bits) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

constexpr DWORD kShortHeader = 12;

} // namespace

// A nonzero biClrUsed wins over the bit depth. The 12-byte core header has no such field, so there
// the depth alone decides; depths other than 1, 4 and 8 then give 0.
uint32_t ColorCount(const BITMAPINFOHEADER* header) {
    if (!header) return 0;
    if (header->biSize == kShortHeader) {
        auto core = reinterpret_cast<const BITMAPCOREHEADER*>(header);
        return CountForBits(core->bcBitCount);
    }
    if (header->biClrUsed != 0) return header->biClrUsed;
    return CountForBits(header->biBitCount);
}

// Core headers use 3-byte entries, the others 4-byte ones: 16 colours take 48 or 64 bytes.
uint32_t ColorTableSize(const BITMAPINFOHEADER* header) {
    if (!header) return 0;
    uint32_t entryBytes = header->biSize == kShortHeader ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
    return ColorCount(header) * entryBytes;
}

// The caller owns the returned block and must free it. Only the header is filled in; table and
// pixels are still zero.
HGLOBAL MakePackedDib(HBITMAP bitmap, int bitsPerPixel, HPALETTE palette) {
    if (!bitmap) return nullptr;
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm)) return nullptr;
    if (!palette) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    // With a null buffer the call only returns the number of entries.
    uint32_t entries = palette ? GetPaletteEntries(palette, 0, 0, nullptr) : 0;
    if (entries > 256) entries = 256;
    if (bitsPerPixel == 0) bitsPerPixel = entries > 16 ? 8 : 4;

    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = 1;
    h.biBitCount = (WORD)bitsPerPixel;
    h.biCompression = BI_RGB;
    h.biClrUsed = entries;
    // in 64 bits: width x bits overflows int for the widest bitmaps; a size that the header's
    // DWORD cannot hold is refused
    if (bitsPerPixel < 1 || bitsPerPixel > 32 || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return nullptr;
    // Rows are padded to whole 4-byte units: 9 pixels of 4 bits are 36 bits, (36 + 31) / 32 = 2
    // units, so 8 bytes.
    const uint64_t stride = ((uint64_t)bitsPerPixel * (uint64_t)bm.bmWidth + 31) / 32 * 4;
    const uint64_t image = stride * (uint64_t)bm.bmHeight;
    if (sizeof h + ColorTableSize(&h) + image > UINT32_MAX) return nullptr;
    h.biSizeImage = (DWORD)image;

    HGLOBAL block =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof h + ColorTableSize(&h) + h.biSizeImage);
    if (!block) return nullptr;
    auto* start = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (!start) {
        GlobalFree(block);
        return nullptr;
    }
    *start = h;
    GlobalUnlock(block);
    return block;
}

void RecolourBitmap(HBITMAP bitmap, COLORREF color) {
    HGLOBAL block = MakePackedDib(bitmap, 4, nullptr);
    if (!block) return;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (!header) {
        GlobalFree(block);
        return;
    }
    // fixed before GetDIBits may rewrite the header
    auto* info = reinterpret_cast<BITMAPINFO*>(header);
    uint32_t tableBytes = ColorTableSize(header);
    uint32_t tableEntries = ColorCount(header);
    UINT lines = (UINT)(header->biHeight & 0xFFFF);
    BYTE* pixels = reinterpret_cast<BYTE*>(header) + sizeof(BITMAPINFOHEADER) + tableBytes;

    HDC screen = GetDC(nullptr);
    if (screen) {
        if (GetDIBits(screen, bitmap, 0, lines, pixels, info, DIB_RGB_COLORS) > 0) {
            // The positive height makes the rows run bottom-up, and the high four bits hold the
            // left pixel of a byte: 0x7C gives key 7.
            uint32_t key = pixels[0] >> 4;
            // Keeps the write inside the table that was allocated.
            if (key < tableEntries) {
                RGBQUAD& entry = info->bmiColors[key];
                entry.rgbBlue = GetBValue(color);
                entry.rgbGreen = GetGValue(color);
                entry.rgbRed = GetRValue(color);
                entry.rgbReserved = 0;
                SetDIBits(screen, bitmap, 0, lines, pixels, info, DIB_RGB_COLORS);
            }
        }
        ReleaseDC(nullptr, screen);
    }
    GlobalUnlock(block);
    GlobalFree(block);
}
