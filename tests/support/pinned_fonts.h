// A font set of exactly the given files, for pictures that must come out the same on every
// machine with them: fontconfig is pointed at a folder of links to them alone. Call it before
// anything asks fontconfig (from a static initialiser); the folder goes at exit.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace pinned_fonts {

inline std::string& Folder() {
    static std::string folder;
    return folder;
}

inline bool Pin(std::initializer_list<const char*> files) {
    namespace fs = std::filesystem;
    Folder() = (fs::temp_directory_path() / ("ves-fonts-" + std::to_string(getpid()))).string();
    const std::string dir = Folder();
    std::error_code error;
    fs::create_directories(dir + "/fonts", error);
    for (const char* file : files) {
        if (!fs::exists(file)) return false;
        fs::create_symlink(file, dir + "/fonts/" + fs::path(file).filename().string(), error);
        if (error) return false;
    }
    const std::string conf = dir + "/fonts.conf";
    FILE* f = std::fopen(conf.c_str(), "w");
    if (!f) return false;
    std::fprintf(f,
                 "<?xml version=\"1.0\"?><fontconfig><dir>%s/fonts</dir>"
                 "<cachedir>%s/cache</cachedir></fontconfig>\n",
                 dir.c_str(), dir.c_str());
    std::fclose(f);
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    });
    return true;
}

} // namespace pinned_fonts
