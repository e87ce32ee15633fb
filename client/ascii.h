// Lower case for ASCII letters only; other bytes stay as they are. Names compared as a user sees
// them fold through codepage.h instead.
#pragma once

#include <string>
#include <string_view>

namespace vesc {

inline std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

} // namespace vesc
