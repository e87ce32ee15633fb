// Pictures compared pixel for pixel with committed PNG files; VES_UPDATE_GOLDEN=1 rewrites the
// files instead, and a picture that differs is written beside the build for a look.
#pragma once

#include "platform/vesplat.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace golden {

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
};

inline bool ReadPng(const std::string& path, Image* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0);
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) return false;
    for (uint32_t& p : out->pixels)
        p &= 0x00FFFFFF;
    return true;
}

// folder: the pictures' folder in the source tree, such as "tests/plat_gdi/golden".
inline void Compare(const Image& actual, const std::string& folder, const std::string& name) {
    const char* src = std::getenv("VES_SOURCE_DIR");
    const std::string file = std::string(src ? src : ".") + "/" + folder + "/" + name + ".png";
    const char* update = std::getenv("VES_UPDATE_GOLDEN");
    if (update && *update == '1') {
        ASSERT_TRUE(
            PlatWritePngBuffer(actual.pixels.data(), actual.width, actual.height, file.c_str()));
        std::fprintf(stderr, "rewrote %s\n", file.c_str());
        return;
    }
    Image expected;
    ASSERT_TRUE(ReadPng(file, &expected)) << file << " is missing; VES_UPDATE_GOLDEN=1 writes it";
    if (expected.width == actual.width && expected.height == actual.height &&
        expected.pixels == actual.pixels)
        return;
    const char* bin = std::getenv("VES_BINARY_DIR");
    const std::string path = std::string(bin ? bin : ".") + "/actual_" + name + ".png";
    PlatWritePngBuffer(actual.pixels.data(), actual.width, actual.height, path.c_str());
    ADD_FAILURE() << name << " differs from " << file << "; this run: " << path;
}

} // namespace golden
