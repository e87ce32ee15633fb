// The resources embedded in the library: bitmaps (packed DIBs) and the string table, found by the
// platform through the library's PlatModuleResources.
#pragma once

#include "frame/export.h"
#include "platform/vesplat.h"

#include <cstddef>

struct EmbeddedBitmap {
    UINT id;
    const unsigned char* data;
    size_t size;
};
extern const EmbeddedBitmap kEmbeddedBitmaps[];
extern const size_t kEmbeddedBitmapCount;

struct EmbeddedString {
    UINT id;
    const char* text;
};
extern const EmbeddedString kEmbeddedStrings[];
extern const size_t kEmbeddedStringCount;

// The string id of an error code: the code as an unsigned 16-bit number.
constexpr UINT ErrorStringId(int code) {
    return static_cast<UINT>(code) & 0xFFFFu;
}

extern "C" VES_EXPORT const PlatResource* PlatModuleResources(size_t* count);
