// Device-independent bitmaps: GetDIBits/SetDIBits and bitmaps made from packed DIBs.
#include "platform/gdi/gdi.h"

#include <climits>
#include <cstring>

namespace plat::gdi {
namespace {

// The 16 colours GetDIBits gives at 4 bits, in the VGA order.
const COLORREF kVga16[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

// Bytes per DIB row, rounded up to a multiple of four. Five pixels at 24 bits are 120 bits: (120 +
// 31) / 32 = 4 units, so 16 bytes.
size_t Stride(int width, int bpp) {
    return (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
}

// The pixel readers and writers treat whatever is not 1, 4 or 24 bits as 8 or 32, so a depth must
// pass here before it reaches them.
bool SupportedDepth(int bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32;
}

// Gives the surface layout, red in bits 16 to 23 and blue lowest. The reserved byte is dropped.
uint32_t QuadPixel(const RGBQUAD& q) {
    return static_cast<uint32_t>(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue;
}

// Compares squared distances over the first usable entries; on a tie the lowest index wins, and an
// exact match ends the search. Against black and white, 0x808080 is 3 * 128 * 128 = 49152 from
// black and 3 * 127 * 127 = 48387 from white, so it gives 1. With no usable entries the result is
// 0.
int Nearest(const std::vector<RGBQUAD>& table, size_t usable, uint32_t p) {
    int best = 0;
    long bestDist = -1;
    int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    for (size_t i = 0; i < usable; ++i) {
        int dr = r - table[i].rgbRed, dg = g - table[i].rgbGreen, db = b - table[i].rgbBlue;
        long d =
            static_cast<long>(dr) * dr + static_cast<long>(dg) * dg + static_cast<long>(db) * db;
        if (bestDist < 0 || d < bestDist) {
            best = static_cast<int>(i);
            bestDist = d;
            if (d == 0) break;
        }
    }
    return best;
}

// The leftmost pixel sits in the highest bits of a byte. At 1 bit, x = 9 reads bit 6 of row[1]; at
// 4 bits, an even x reads the high half.
uint32_t ReadIndex(const BYTE* row, int x, int bpp) {
    switch (bpp) {
    case 1:
        return row[x / 8] >> (7 - x % 8) & 1;
    case 4:
        return (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    default:
        return row[x];
    }
}

// The inverse of ReadIndex: it changes only the bits of pixel x and keeps its neighbours in the
// same byte. At 1 bit, any non-zero v sets the bit.
void WriteIndex(BYTE* row, int x, int bpp, uint32_t v) {
    switch (bpp) {
    case 1:
        row[x / 8] =
            static_cast<BYTE>((row[x / 8] & ~(0x80 >> (x % 8))) | (v ? 0x80 >> (x % 8) : 0));
        break;
    case 4:
        row[x / 2] = static_cast<BYTE>((x & 1) ? (row[x / 2] & 0xF0) | (v & 0x0F)
                                               : (row[x / 2] & 0x0F) | (v << 4));
        break;
    default:
        row[x] = static_cast<BYTE>(v);
        break;
    }
}

// Decodes rows of DIB pixels into the bitmap, mapping indexes through table.
void DecodeRows(Bitmap* bm, const BYTE* bits, int bpp, const RGBQUAD* table, size_t tableSize,
                bool topDown, int startScan, int lines) {
    int w = bm->surface.width, h = bm->surface.height;
    size_t stride = Stride(w, bpp);
    for (int i = 0; i < lines; ++i) {
        int scan = startScan + i;
        // Bottom-up data starts with the lowest row: with h = 10, scan 2 lands on y = 7. Rows that
        // fall outside the bitmap are skipped.
        int y = topDown ? scan : h - 1 - scan;
        if (y < 0 || y >= h) continue;
        // The data begins with the row for startScan, so the offset counts from i and not from
        // scan.
        const BYTE* row = bits + stride * static_cast<size_t>(i);
        uint32_t* out = &bm->pixels[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            if (bpp <= 8) {
                uint32_t idx = ReadIndex(row, x, bpp);
                // The index comes from the data and may exceed a short colour table; such pixels
                // become black.
                v = idx < tableSize ? QuadPixel(table[idx]) : 0;
            } else if (bpp == 24) {
                v = row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
            } else {
                v = row[x * 4 + 2] << 16 | row[x * 4 + 1] << 8 | row[x * 4];
            }
            // A 1-bit bitmap holds only 0 and 0xFFFFFF in its pixels, so every colour but pure
            // white turns black.
            if (bm->Mono()) v = v == 0xFFFFFF ? 0xFFFFFF : 0;
            out[x] = v;
        }
    }
}

} // namespace
} // namespace plat::gdi

using namespace plat::gdi;

namespace plat {

// A packed DIB: a BITMAPINFOHEADER (40 bytes or more) or BITMAPCOREHEADER (12 bytes), the colour
// table (biClrUsed entries, or 2^bits when 0), then the pixel rows. Every size is checked against
// the data, so a damaged resource gives null rather than a read past its end.
HBITMAP BitmapFromPackedDib(const void* dib, size_t size) {
    if (!dib || size < sizeof(BITMAPCOREHEADER)) return nullptr;
    const BYTE* p = static_cast<const BYTE*>(dib);
    DWORD headerSize;
    // Copied out because a packed DIB may start at any address, aligned or not.
    std::memcpy(&headerSize, p, 4);
    int width, height, bpp;
    size_t colours, entrySize;
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER h;
        std::memcpy(&h, p, sizeof h);
        width = h.bcWidth;
        height = h.bcHeight;
        bpp = h.bcBitCount;
        colours = bpp <= 8 ? size_t{1} << bpp : 0;
        // Core colour table entries are three bytes, without the reserved byte of an RGBQUAD.
        entrySize = 3;
        if (h.bcPlanes != 1) return nullptr;
    } else if (headerSize >= sizeof(BITMAPINFOHEADER) && size >= headerSize) {
        BITMAPINFOHEADER h;
        std::memcpy(&h, p, sizeof h);
        if (h.biCompression != BI_RGB || h.biPlanes != 1) return nullptr;
        width = h.biWidth;
        height = h.biHeight;
        bpp = h.biBitCount;
        // A colour count given for 24 or 32 bits is kept too: that table is not used for decoding,
        // but the pixel rows start after it.
        colours = h.biClrUsed ? h.biClrUsed : (bpp <= 8 ? size_t{1} << bpp : 0);
        entrySize = 4;
        if (bpp <= 8 && colours > (size_t{1} << bpp)) return nullptr;
    } else {
        return nullptr;
    }
    // INT_MIN rows cannot be negated, nor held by any bitmap
    if (height == INT_MIN) return nullptr;
    bool topDown = height < 0;
    if (topDown) height = -height;
    // The 64-bit product keeps the limit test from overflowing. The limit is 67108864 pixels, so
    // 8192 by 8192 just passes.
    if (width <= 0 || height <= 0 || !SupportedDepth(bpp) ||
        static_cast<int64_t>(width) * height > (1 << 26))
        return nullptr;
    // The size stated in the header is used, so a header longer than the structure read above is
    // stepped over whole.
    size_t tableOffset = headerSize;
    size_t bitsOffset = tableOffset + colours * entrySize;
    // A 4 by 2 image at 8 bits with a 40-byte header and 256 colours needs 40 + 1024 + 2 * 4 =
    // 1072 bytes.
    size_t need = bitsOffset + Stride(width, bpp) * static_cast<size_t>(height);
    if (need > size) return nullptr;
    std::vector<RGBQUAD> table(colours);
    for (size_t i = 0; i < colours; ++i) {
        const BYTE* e = p + tableOffset + i * entrySize;
        table[i] = {e[0], e[1], e[2], 0};
    }
    // The bitmap is made at 32 bits whatever the depth of the data, so a 1-bit DIB keeps its two
    // table colours.
    auto bm = std::make_unique<Bitmap>(width, height, 32);
    DecodeRows(bm.get(), p + bitsOffset, bpp, table.data(), table.size(), topDown, 0, height);
    return static_cast<HBITMAP>(Register(std::move(bm)));
}

} // namespace plat

extern "C" {

HBITMAP CreateDIBitmapFromPacked(const void* packedDib, size_t size) {
    return plat::BitmapFromPackedDib(packedDib, size);
}

// Works in three ways: a zero biBitCount asks for the header alone, null bits ask for the header,
// colours and row count, and otherwise the rows are converted too. The DC is checked if given, but
// does not affect the result.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits,
              BITMAPINFO* info, UINT usage) {
    Bitmap* bm = ToBitmap(bitmap);
    if (!bm || !info || (hdc && !ToDC(hdc)) || usage != DIB_RGB_COLORS) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    int w = bm->surface.width, ht = bm->surface.height;
    if (h.biBitCount == 0) { // the header alone, as the bitmap is
        h.biWidth = w;
        h.biHeight = ht;
        h.biPlanes = 1;
        h.biBitCount = bm->bitsPixel;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(Stride(w, bm->bitsPixel) * ht);
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return 1;
    }
    int bpp = h.biBitCount;
    if (!SupportedDepth(bpp)) return 0;
    // The caller's sign chooses the row order and has to be read before biHeight is overwritten
    // with the bitmap's own height.
    bool topDown = h.biHeight < 0;
    h.biWidth = w;
    h.biHeight = topDown ? -ht : ht;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(Stride(w, bpp) * ht);
    std::vector<RGBQUAD> table;
    size_t usable = 0;
    if (bpp <= 8) {
        // At least 2^bpp entries are written, and more if biClrUsed asks, up to 256: 4 bits with
        // biClrUsed = 20 gives 20. The caller's bmiColors must have room for n entries.
        size_t n = std::max<size_t>(size_t{1} << bpp, std::min<DWORD>(h.biClrUsed, 256));
        table.assign(n, RGBQUAD{0, 0, 0, 0});
        auto put = [&](size_t i, COLORREF c) {
            table[i] = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
        };
        if (bpp == 1) {
            put(0, RGB(0, 0, 0));
            put(1, RGB(255, 255, 255));
            usable = 2;
        } else if (bpp == 4) {
            for (size_t i = 0; i < 16; ++i)
                put(i, kVga16[i]);
            usable = 16;
        } else {
            const auto& e = DefaultPalette()->entries;
            for (size_t i = 0; i < e.size(); ++i)
                put(i, RGB(e[i].peRed, e[i].peGreen, e[i].peBlue));
            // Only the palette's own entries may be matched; the zero entries that fill up the
            // table are left out of the search.
            usable = e.size();
        }
        std::memcpy(info->bmiColors, table.data(), n * sizeof(RGBQUAD));
    }
    if (startScan >= static_cast<UINT>(ht)) return 0;
    // The check above guarantees startScan < ht, so the subtraction cannot wrap.
    UINT lines = std::min<UINT>(scanLines, static_cast<UINT>(ht) - startScan);
    if (!bits) return static_cast<int>(lines);
    size_t stride = Stride(w, bpp);
    BYTE* out = static_cast<BYTE*>(bits);
    for (UINT i = 0; i < lines; ++i) {
        int scan = static_cast<int>(startScan + i);
        int y = topDown ? scan : ht - 1 - scan;
        BYTE* row = out + stride * i;
        // Clears the padding at the end of the row as well, so the caller gets no leftover bytes
        // there.
        std::memset(row, 0, stride);
        const uint32_t* in = &bm->pixels[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            uint32_t v = in[x];
            if (bpp <= 8) {
                WriteIndex(row, x, bpp, static_cast<uint32_t>(Nearest(table, usable, v)));
            } else if (bpp == 24) {
                row[x * 3] = static_cast<BYTE>(v);
                row[x * 3 + 1] = static_cast<BYTE>(v >> 8);
                row[x * 3 + 2] = static_cast<BYTE>(v >> 16);
            } else {
                row[x * 4] = static_cast<BYTE>(v);
                row[x * 4 + 1] = static_cast<BYTE>(v >> 8);
                row[x * 4 + 2] = static_cast<BYTE>(v >> 16);
                row[x * 4 + 3] = 0;
            }
        }
    }
    return static_cast<int>(lines);
}

// The header is only read here, and its width and height must match the bitmap; a negative height
// means top-down rows. Returns the number of rows taken, or 0 if something is refused.
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPCVOID bits,
              const BITMAPINFO* info, UINT usage) {
    Bitmap* bm = ToBitmap(bitmap);
    if (!bm || !info || !bits || (hdc && !ToDC(hdc))) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bpp = h.biBitCount;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || !SupportedDepth(bpp) || h.biCompression != BI_RGB)
        return 0;
    if (h.biWidth != bm->surface.width ||
        (h.biHeight != bm->surface.height && h.biHeight != -bm->surface.height))
        return 0;
    std::vector<RGBQUAD> table;
    if (bpp <= 8) {
        // The caller must supply this many entries. A zero biClrUsed means the full 2^bpp, and a
        // count above 256 is cut to 256.
        size_t n = h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 256) : size_t{1} << bpp;
        if (usage == DIB_PAL_COLORS) { // WORD indexes into the default palette
            const WORD* idx = reinterpret_cast<const WORD*>(info->bmiColors);
            const auto& e = DefaultPalette()->entries;
            for (size_t i = 0; i < n; ++i) {
                // An index past the end of the palette gives black instead of a read outside it.
                PALETTEENTRY pe = idx[i] < e.size() ? e[idx[i]] : PALETTEENTRY{0, 0, 0, 0};
                table.push_back({pe.peBlue, pe.peGreen, pe.peRed, 0});
            }
        } else {
            table.assign(info->bmiColors, info->bmiColors + n);
        }
    }
    int ht = bm->surface.height;
    if (startScan >= static_cast<UINT>(ht)) return 0;
    int lines = static_cast<int>(std::min<UINT>(scanLines, static_cast<UINT>(ht) - startScan));
    // Above 8 bits the table is empty, and DecodeRows does not look at it.
    DecodeRows(bm, static_cast<const BYTE*>(bits), bpp, table.data(), table.size(), h.biHeight < 0,
               static_cast<int>(startScan), lines);
    return lines;
}

} // extern "C"
