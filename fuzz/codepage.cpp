// Names from a server in UTF-8 turned into the host's code page and back (the first byte
// chooses the page). What is not shown becomes '?' and says so; what is shown comes back as it
// was; UTF-8 as the code page hands out UTF-8 only.
#include "client/codepage.h"

#include <cstdlib>

using namespace vesc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int32_t pages[] = {1252, 932, 65001, 936, 949, 950, 1251, 1250};
    int32_t page = pages[data[0] % 8];
    if (SetCodePage(page) != page) abort();
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    bool lossy = false;
    std::string ansi = Utf8ToAnsi(text, &lossy);
    if (!IsValidUtf8(text) && !lossy) abort();
    if (page == 65001 && !IsValidUtf8(ansi)) abort();
    std::string back;
    bool converted = AnsiToUtf8(ansi, back);
    if (converted && !IsValidUtf8(back)) abort();
    // 932 and the Chinese pages map several characters to one code; the others are one to one.
    bool oneToOne = page == 1252 || page == 65001 || page == 1251 || page == 1250;
    if (oneToOne && !lossy && (!converted || back != text)) abort();

    // The same bytes as a host's ANSI text.
    std::string utf8;
    if (AnsiToUtf8(text, utf8) && !IsValidUtf8(utf8)) abort();
    for (size_t i = 0; i < text.size(); ++i)
        (void)IsLeadByte(static_cast<unsigned char>(text[i]));
    if (FoldAnsi(text).size() != text.size() || FoldUtf8(text).size() != text.size()) abort();
    return 0;
}
