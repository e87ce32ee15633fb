/*
 * Converts names between UTF-8 and the current ANSI code page, and folds them for comparison. One
 * shared state holds the page and its two iconv converters; a mutex guards these, while the page
 * number and a change counter are also kept as atomics for the checks that run without the lock.
 * Until a page is set, the first conversion that needs one opens 1252. With UTF-8 as the page
 * there are no converters, so conversions test for it before calling iconv. Composition checks use
 * ICU's NFC data.
 */
#include "client/codepage.h"

#include "platform/utf8.h"

#include <array>
#include <atomic>
#include <locale.h>
#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <wctype.h>

namespace vesc {
namespace {

struct Converters {
    // 0 until a page has been opened; guarded by Lock, like the two converters.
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

constexpr int32_t kUtf8 = 65001;

void Close(Converters& s) {
    if (s.toAnsi != reinterpret_cast<iconv_t>(-1)) iconv_close(s.toAnsi);
    if (s.fromAnsi != reinterpret_cast<iconv_t>(-1)) iconv_close(s.fromAnsi);
    s.toAnsi = s.fromAnsi = reinterpret_cast<iconv_t>(-1);
}

// Both new converters are opened before the old ones are closed, so a page that iconv does not
// know leaves the former page working. The caller holds Lock.
bool Open(Converters& s, int32_t codePage) {
    std::string name = "CP" + std::to_string(codePage);
    // iconv_open takes the target first: this one goes from UTF-8 to the page.
    iconv_t to = iconv_open(name.c_str(), "UTF-8");
    if (to == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_t from = iconv_open("UTF-8", name.c_str());
    if (from == reinterpret_cast<iconv_t>(-1)) {
        iconv_close(to);
        return false;
    }
    Close(s);
    s.toAnsi = to;
    s.fromAnsi = from;
    s.codePage = codePage;
    s.shownPage.store(codePage, std::memory_order_release);
    // Raised after shownPage is stored, so a reader that sees the new generation also sees the new
    // page.
    ++s.generation;
    return true;
}

// Call with Lock held: it may open the default page, and the converters it returns keep state
// between calls.
Converters& Ready() {
    Converters& s = State();
    if (s.codePage == 0) Open(s, 1252);
    return s;
}

} // namespace

void AppendUtf8(uint32_t cp, std::string& out) {
    utf8::Append(cp, out);
}

size_t Utf8SequenceLength(std::string_view s, uint32_t* codePoint) {
    uint32_t cp = 0;
    size_t n = utf8::Sequence(reinterpret_cast<const unsigned char*>(s.data()), s.size(), &cp);
    if (codePoint) *codePoint = cp;
    return n;
}

namespace {

// Characters that draw nothing (Unicode's default ignorables): format controls, zero-width and
// bidirectional marks, fillers, tags, variation selectors. Shown as '?', so that a name never
// looks like another it is not.
bool Invisible(uint32_t cp) {
    return cp == 0x00AD || cp == 0x034F || cp == 0x061C || cp == 0x115F || cp == 0x1160 ||
           cp == 0x17B4 || cp == 0x17B5 || (cp >= 0x180B && cp <= 0x180F) ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0x3164 || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           cp == 0xFEFF || cp == 0xFFA0 || (cp >= 0xFFF0 && cp <= 0xFFF8) ||
           (cp >= 0x1BCA0 && cp <= 0x1BCA3) || (cp >= 0x1D173 && cp <= 0x1D17A) ||
           (cp >= 0xE0000 && cp <= 0xE0FFF);
}

// Unicode's simple case folding as the C library's UTF-8 locale knows it: the lower case of the
// upper case, so that final sigma meets sigma and a Cherokee letter meets its other case.
uint32_t LibraryFold(uint32_t cp) {
    // A locale of its own, so that folding does not depend on the locale the host has set.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!utf8) return cp;
    // Final sigma U+03C2 goes up to U+03A3 and down to U+03C3, the ordinary sigma.
    return static_cast<uint32_t>(towlower_l(towupper_l(static_cast<wint_t>(cp), utf8), utf8));
}

// The two-byte characters, the letters of most names beyond ASCII, from a table made once.
uint32_t FoldCodePoint(uint32_t cp) {
    static const std::array<uint32_t, 0x800> twoByte = [] {
        std::array<uint32_t, 0x800> t{};
        for (uint32_t c = 0; c < t.size(); ++c)
            t[c] = LibraryFold(c);
        return t;
    }();
    return cp < twoByte.size() ? twoByte[cp] : LibraryFold(cp);
}

} // namespace

// Returns the page now in use, or 0 with the former page kept. Setting the current page again does
// not raise the generation, so cached forms stay good.
int32_t SetCodePage(int32_t codePage) {
    std::lock_guard<std::mutex> g(Lock());
    Converters& s = State();
    if (codePage == s.codePage) return codePage;
    if (codePage == kUtf8) {
        // UTF-8 as the ANSI code page: no converter, the names pass through as they are.
        Close(s);
        s.codePage = kUtf8;
        s.shownPage.store(kUtf8, std::memory_order_release);
        ++s.generation;
        return codePage;
    }
    if (codePage <= 0 || !Open(s, codePage)) return 0;
    return codePage;
}

// May itself open 1252, and so raise the generation, when no page was set before.
int32_t CurrentCodePage() {
    std::lock_guard<std::mutex> g(Lock());
    return Ready().codePage;
}

uint32_t CodePageGeneration() {
    return State().generation.load(std::memory_order_acquire);
}

// Reads only the atomic page, as it is called for single bytes. The answer depends on the page:
// 0xE9 is a lead byte in 932 but a whole letter in 1252. In 65001 it is false for every byte.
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

// lossy is only ever set to true, so the caller has to start it at false. A pure ASCII value
// returns early without taking the lock.
std::string Utf8ToAnsi(std::string_view utf8, bool* lossy) {
    std::string out;
    bool allAscii = true;
    for (unsigned char c : utf8)
        allAscii = allAscii && c < 0x80;
    if (allAscii) return std::string(utf8);
    std::lock_guard<std::mutex> g(Lock());
    Converters& s = Ready();
    out.reserve(utf8.size());
    // One character at a time: a converter may skip what it cannot show without saying so.
    char chunk[8];
    while (!utf8.empty()) {
        uint32_t cp = 0;
        // A broken sequence is taken as one unit and ends as a single '?'.
        size_t n = Utf8SequenceLength(utf8, &cp);
        std::string_view one = utf8.substr(0, n);
        utf8.remove_prefix(n);
        if (n == 1 && cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        char* outp = chunk;
        size_t outLeft = sizeof chunk;
        const char* in = one.data();
        size_t inLeft = one.size();
        bool shown = cp != 0xFFFFFFFF && !Invisible(cp);
        // In 65001 the character is copied as it is; invisible and broken ones still fall through
        // to '?'.
        if (shown && s.codePage == kUtf8) {
            out.append(one);
            continue;
        }
        size_t r = static_cast<size_t>(-1);
        if (shown) {
            // Puts the converter back in its initial state, so that nothing carries over from the
            // character before.
            iconv(s.toAnsi, nullptr, nullptr, nullptr, nullptr);
            r = iconv(s.toAnsi, const_cast<char**>(&in), &inLeft, &outp, &outLeft);
        }
        // The character counts as shown only if iconv took all its bytes and wrote something.
        // U+00E9 in 1252 gives the one byte 0xE9.
        if (r == static_cast<size_t>(-1) || inLeft != 0 || outp == chunk) {
            out.push_back('?');
            if (lossy) *lossy = true;
            continue;
        }
        out.append(chunk, static_cast<size_t>(outp - chunk));
    }
    return out;
}

bool IsValidUtf8(std::string_view s) {
    while (!s.empty()) {
        uint32_t cp = 0;
        size_t n = Utf8SequenceLength(s, &cp);
        if (cp == 0xFFFFFFFF) return false;
        s.remove_prefix(n);
    }
    return true;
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
    if (s.codePage == kUtf8) {
        if (!IsValidUtf8(ansi)) return false;
        out.assign(ansi);
        return true;
    }
    iconv(s.fromAnsi, nullptr, nullptr, nullptr, nullptr);
    const char* in = ansi.data();
    size_t inLeft = ansi.size();
    char chunk[256];
    while (inLeft > 0) {
        char* outp = chunk;
        size_t outLeft = sizeof chunk;
        size_t r = iconv(s.fromAnsi, const_cast<char**>(&in), &inLeft, &outp, &outLeft);
        out.append(chunk, static_cast<size_t>(outp - chunk));
        // E2BIG only says that chunk is full: what was converted is already in out, and the loop
        // goes on with the rest. Any other error is an invalid or cut sequence, and out may then
        // hold the part before it.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
}

// Each byte is replaced in place, so the result is as long as the input. Pages other than 1252 and
// 65001 fold only ASCII letters.
std::string FoldAnsi(std::string_view ansi) {
    int32_t page = State().shownPage.load(std::memory_order_acquire);
    if (page == kUtf8) return FoldUtf8(ansi);
    std::string out(ansi);
    bool latin = page == 1252;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c + 32);
        else if (latin && c >= 0xC0 && c <= 0xDE && c != 0xD7)
            out[i] = static_cast<char>(c + 32);
        else if (latin && (c == 0x8A || c == 0x8C || c == 0x8E)) // Š Œ Ž
            out[i] = static_cast<char>(c + 16);
        else if (latin && c == 0x9F) // Ÿ
            out[i] = static_cast<char>(0xFF);
        else if (!latin && c >= 0x80 && IsLeadByte(c) && i + 1 < out.size())
            ++i;
    }
    return out;
}

std::string FoldUtf8(std::string_view utf8) {
    std::string out(utf8);
    for (size_t i = 0; i < out.size();) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
            ++i;
            continue;
        }
        uint32_t cp = 0;
        size_t n = Utf8SequenceLength(std::string_view(out).substr(i), &cp);
        // Folded in place: a fold of another length (Kelvin sign to k) is left out, so that
        // two values that fold alike are still as long.
        uint32_t to = cp != 0xFFFFFFFF ? FoldCodePoint(cp) : cp;
        if (to != cp) {
            std::string folded;
            AppendUtf8(to, folded);
            if (folded.size() == n) out.replace(i, n, folded);
        }
        // The length is unchanged whether or not the fold was written, so n still leads to the
        // next character.
        i += n;
    }
    return out;
}

namespace {

bool AllAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Null when ICU cannot load its data. The instance belongs to ICU and must not be deleted.
const icu::Normalizer2* Nfc() {
    static const icu::Normalizer2* nfc = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return nfc;
}

} // namespace

// An e followed by U+0301 gives false, the single U+00E9 gives true. Without ICU's data everything
// counts as composed.
bool IsComposed(std::string_view utf8) {
    if (AllAscii(utf8)) return true;
    const icu::Normalizer2* nfc = Nfc();
    if (!nfc) return true;
    UErrorCode status = U_ZERO_ERROR;
    bool yes = nfc->isNormalizedUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), status);
    return U_FAILURE(status) || yes; // broken UTF-8 is another rule's concern
}

// Both "no" and "maybe" answers of ICU count: U+212B is never found in composed text, U+0301 only
// where it has nothing to join.
bool MayRecompose(uint32_t cp) {
    return cp >= 0x80 &&
           u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NFC_QUICK_CHECK) != UNORM_YES;
}

std::string ShownKey(std::string_view ansi) {
    int32_t page = State().shownPage.load(std::memory_order_acquire);
    if (page != kUtf8) return FoldAnsi(ansi);
    if (IsComposed(ansi)) return FoldUtf8(ansi);
    std::string composed;
    icu::StringByteSink<std::string> sink(&composed);
    UErrorCode status = U_ZERO_ERROR;
    // Nfc() cannot be null here: IsComposed would have returned true above.
    Nfc()->normalizeUTF8(0, icu::StringPiece(ansi.data(), static_cast<int32_t>(ansi.size())), sink,
                         nullptr, status);
    return FoldUtf8(U_SUCCESS(status) ? std::string_view(composed) : ansi);
}

} // namespace vesc
