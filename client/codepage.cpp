#include "client/codepage.h"

#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace vesc {
namespace {

struct Converters {
    int32_t codePage = 0;
    std::atomic<int32_t> shownPage{1252}; // read without the lock by the per-byte checks
    std::atomic<uint32_t> generation{1};
    iconv_t toAnsi = reinterpret_cast<iconv_t>(-1);
    iconv_t fromAnsi = reinterpret_cast<iconv_t>(-1);
};

Converters& State() {
    static Converters state;
    return state;
}

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

bool Open(Converters& s, int32_t codePage) {
    std::string name = "CP" + std::to_string(codePage);
    iconv_t to = iconv_open(name.c_str(), "UTF-8");
    if (to == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_t from = iconv_open("UTF-8", name.c_str());
    if (from == reinterpret_cast<iconv_t>(-1)) {
        iconv_close(to);
        return false;
    }
    if (s.toAnsi != reinterpret_cast<iconv_t>(-1)) iconv_close(s.toAnsi);
    if (s.fromAnsi != reinterpret_cast<iconv_t>(-1)) iconv_close(s.fromAnsi);
    s.toAnsi = to;
    s.fromAnsi = from;
    s.codePage = codePage;
    s.shownPage.store(codePage, std::memory_order_release);
    ++s.generation;
    return true;
}

Converters& Ready() {
    Converters& s = State();
    if (s.codePage == 0) Open(s, 1252);
    return s;
}

size_t Utf8SequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

} // namespace

int32_t SetCodePage(int32_t codePage) {
    std::lock_guard<std::mutex> g(Lock());
    Converters& s = State();
    if (codePage == s.codePage) return codePage;
    if (codePage <= 0 || codePage == 65001 || !Open(s, codePage)) return 0;
    return codePage;
}

int32_t CurrentCodePage() {
    std::lock_guard<std::mutex> g(Lock());
    return Ready().codePage;
}

uint32_t CodePageGeneration() {
    return State().generation.load(std::memory_order_acquire);
}

bool IsLeadByte(unsigned char c) {
    if (c < 0x80) return false;
    int32_t cp = State().shownPage.load(std::memory_order_acquire);
    switch (cp) {
    case 932:
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950:
        return c >= 0x81 && c <= 0xFE;
    default:
        return false;
    }
}

std::string Utf8ToAnsi(std::string_view utf8, bool* lossy) {
    std::string out;
    bool allAscii = true;
    for (unsigned char c : utf8)
        allAscii = allAscii && c < 0x80;
    if (allAscii) return std::string(utf8);
    std::lock_guard<std::mutex> g(Lock());
    Converters& s = Ready();
    iconv(s.toAnsi, nullptr, nullptr, nullptr, nullptr);
    out.reserve(utf8.size());
    const char* in = utf8.data();
    size_t inLeft = utf8.size();
    char chunk[256];
    while (inLeft > 0) {
        char* outp = chunk;
        size_t outLeft = sizeof chunk;
        size_t r = iconv(s.toAnsi, const_cast<char**>(&in), &inLeft, &outp, &outLeft);
        out.append(chunk, static_cast<size_t>(outp - chunk));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // An unshowable or broken character: one '?' for the whole sequence.
            size_t skip = Utf8SequenceLength(static_cast<unsigned char>(*in));
            if (skip > inLeft) skip = inLeft;
            in += skip;
            inLeft -= skip;
            out.push_back('?');
            if (lossy) *lossy = true;
            iconv(s.toAnsi, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

bool AnsiToUtf8(std::string_view ansi, std::string& out) {
    out.clear();
    bool allAscii = true;
    for (unsigned char c : ansi)
        allAscii = allAscii && c < 0x80;
    if (allAscii) {
        out.assign(ansi);
        return true;
    }
    std::lock_guard<std::mutex> g(Lock());
    Converters& s = Ready();
    iconv(s.fromAnsi, nullptr, nullptr, nullptr, nullptr);
    const char* in = ansi.data();
    size_t inLeft = ansi.size();
    char chunk[256];
    while (inLeft > 0) {
        char* outp = chunk;
        size_t outLeft = sizeof chunk;
        size_t r = iconv(s.fromAnsi, const_cast<char**>(&in), &inLeft, &outp, &outLeft);
        out.append(chunk, static_cast<size_t>(outp - chunk));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
}

std::string FoldAnsi(std::string_view ansi) {
    std::string out(ansi);
    bool latin = State().shownPage.load(std::memory_order_acquire) == 1252;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c + 32);
        else if (latin && c >= 0xC0 && c <= 0xDE && c != 0xD7)
            out[i] = static_cast<char>(c + 32);
        else if (!latin && c >= 0x80 && IsLeadByte(c) && i + 1 < out.size())
            ++i;
    }
    return out;
}

std::string FoldUtf8(std::string_view utf8) {
    std::string out(utf8);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00C0..U+00DE (except U+00D7) fold to U+00E0..U+00FE: second byte 0x80..0x9E.
            unsigned char d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 32);
            ++i;
        }
    }
    return out;
}

} // namespace vesc
