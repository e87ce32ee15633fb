// Packed DIBs (a bitmap resource of a module, or a host's bitmap): made into a bitmap through
// the platform's API, read back with GetDIBits at a depth the input chooses, written back with
// SetDIBits, and the input's own rows set into the bitmap with its header and colour table.
// Reading what was written gives the same bits again.
#include "platform/win32.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Info {
    BITMAPINFOHEADER h;
    RGBQUAD colours[256];
};

size_t Stride(LONG width, int bpp) {
    return (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
}

// GetDIBits, then SetDIBits of what it gave, then GetDIBits again: the same bits.
void RoundTrip(HBITMAP bmp, const BITMAP& b, int bpp, bool topDown) {
    Info info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biBitCount = static_cast<WORD>(bpp);
    info.h.biHeight = topDown ? -1 : 1;
    auto* bi = reinterpret_cast<BITMAPINFO*>(&info);
    size_t bytes = Stride(b.bmWidth, bpp) * static_cast<size_t>(b.bmHeight);
    std::vector<BYTE> first(bytes), second(bytes);
    UINT lines = static_cast<UINT>(b.bmHeight);
    if (GetDIBits(nullptr, bmp, 0, lines, first.data(), bi, DIB_RGB_COLORS) != b.bmHeight) abort();
    if (info.h.biWidth != b.bmWidth || info.h.biSizeImage != bytes) abort();
    if (SetDIBits(nullptr, bmp, 0, lines, first.data(), bi, DIB_RGB_COLORS) != b.bmHeight) abort();
    if (GetDIBits(nullptr, bmp, 0, lines, second.data(), bi, DIB_RGB_COLORS) != b.bmHeight) abort();
    if (first != second) abort();
}

// The input's rows into the bitmap, as a host would set them from its own DIB.
void SetOwnRows(HBITMAP bmp, const BITMAP& b, const uint8_t* data, size_t size) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return;
    size_t colours = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : size_t{1} << bpp) : 0;
    if (colours > 256) return;
    size_t bitsAt = h.biSize + colours * sizeof(RGBQUAD);
    if (bitsAt > size) return;
    Info info{};
    info.h = h;
    std::memcpy(info.colours, data + h.biSize, colours * sizeof(RGBQUAD));
    size_t stride = Stride(b.bmWidth, bpp);
    UINT start = h.biClrImportant % static_cast<UINT>(b.bmHeight + 1);
    UINT rows = static_cast<UINT>((size - bitsAt) / stride);
    UINT usage = h.biXPelsPerMeter & 1 ? DIB_PAL_COLORS : DIB_RGB_COLORS;
    SetDIBits(nullptr, bmp, start, rows, data + bitsAt, reinterpret_cast<BITMAPINFO*>(&info),
              usage);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool infoHeader = false;
    if (size >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER h;
        std::memcpy(&h, data, sizeof h);
        infoHeader = h.biSize >= sizeof h && h.biSize <= size;
    }
    HBITMAP bmp = CreateDIBitmapFromPacked(data, size);
    if (!bmp) return 0;
    BITMAP b{};
    if (GetObjectA(bmp, sizeof b, &b) != sizeof b || b.bmWidth <= 0 || b.bmHeight <= 0) abort();
    static const int depths[] = {1, 4, 8, 24, 32};
    uint8_t choice = data[size - 1];
    RoundTrip(bmp, b, depths[choice % 5], choice & 0x80);
    if (infoHeader) SetOwnRows(bmp, b, data, size);
    if (!DeleteObject(bmp)) abort();
    return 0;
}
