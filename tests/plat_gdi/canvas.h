// A memory DC on a fresh bitmap, for drawing tests without windows.
#pragma once

#include "platform/vesplat.h"

#include <string>
#include <vector>

// The bitmap stays selected from construction to destruction, so a test can draw through dc or
// pass bitmap to a call directly.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    // Initialisers run in declaration order, so dc and bitmap must stay above old, which comes
    // from selecting one into the other.
    HGDIOBJ old;
    int width, height;
    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255))
        : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(nullptr, w, h)),
          old(SelectObject(dc, bitmap)), width(w), height(h) {
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Canvas() {
        // A bitmap cannot be deleted while a DC has it selected, so the original object goes back
        // first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    // One character per pixel: '.' for white, '#' for black, '?' for anything else.
    std::vector<std::string> Picture() const {
        std::vector<std::string> rows;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                COLORREF c = At(x, y);
                // A COLORREF of 0 is black, the same value as RGB(0, 0, 0).
                row += c == RGB(255, 255, 255) ? '.' : c == 0 ? '#' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> v;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                v.push_back(At(x, y));
        return v;
    }
};
