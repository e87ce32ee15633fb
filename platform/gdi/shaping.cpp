// Right-to-left and complex-script lines on TrueType faces: FriBidi orders a line's runs by the
// bidirectional algorithm (the paragraph's direction from its first strong character), and
// HarfBuzz shapes each run of one direction, script and face.
#include "platform/gdi/face.h"

#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>

namespace plat::gdi {
namespace {

constexpr size_t kShapedLinesKept = 4096;

// Scripts whose letters each draw as one glyph whatever their neighbours.
bool SimpleScript(UScriptCode s) {
    switch (s) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_BOPOMOFO:
        return true;
    default:
        return false;
    }
}

// A character that belongs to the cluster before it: marks, joiners, variation selectors,
// emoji modifiers and tags.
bool ContinuesCluster(uint32_t cp) {
    const int8_t type = u_charType(static_cast<UChar32>(cp));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
           type == U_COMBINING_SPACING_MARK || cp == 0x200C || cp == 0x200D ||
           u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EMOJI_MODIFIER) ||
           (cp >= 0xE0020 && cp <= 0xE007F);
}

bool NeedsShaping(const std::vector<uint32_t>& cps) {
    for (uint32_t cp : cps) {
        if (cp < 0x300) continue;
        const UChar32 c = static_cast<UChar32>(cp);
        const UCharDirection d = u_charDirection(c);
        if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER ||
            d == U_RIGHT_TO_LEFT_EMBEDDING || d == U_RIGHT_TO_LEFT_OVERRIDE ||
            d == U_RIGHT_TO_LEFT_ISOLATE || d == U_FIRST_STRONG_ISOLATE)
            return true;
        if (ContinuesCluster(cp) || u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION)) return true;
        UErrorCode status = U_ZERO_ERROR;
        if (!SimpleScript(uscript_getScript(c, &status))) return true;
    }
    return false;
}

std::vector<uint32_t> Decode(const BYTE* text, int length) {
    std::vector<uint32_t> cps;
    cps.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length;) {
        uint32_t cp;
        i += plat::Utf8Sequence(text + i, static_cast<size_t>(length - i), &cp);
        cps.push_back(cp == plat::kBrokenSequence ? 0xFFFD : cp);
    }
    return cps;
}

hb_font_t* Shaper(FontFace& f) {
    if (!f.shaper) {
        f.shaper = hb_ft_font_create_referenced(f.face);
        hb_ft_font_set_load_flags(f.shaper, f.colorBitmaps ? FT_LOAD_COLOR : FT_LOAD_DEFAULT);
    }
    return f.shaper;
}

struct Run {
    size_t start, length;
    FriBidiLevel level;
    FontFace* face;
    hb_script_t script;
};

// Logical runs of one level, face and script; characters of no script of their own take their
// neighbour's, and a cluster's characters take its first one's face.
std::vector<Run> LogicalRuns(FontFace& face, const std::vector<uint32_t>& cps,
                             const std::vector<FriBidiLevel>& levels) {
    const size_t n = cps.size();
    hb_unicode_funcs_t* ucd = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(n);
    std::vector<FontFace*> faces(n);
    hb_script_t last = HB_SCRIPT_INVALID;
    for (size_t i = 0; i < n; ++i) {
        hb_script_t s = hb_unicode_script(ucd, cps[i]);
        if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) s = last;
        scripts[i] = last = s;
        faces[i] = i > 0 && ContinuesCluster(cps[i]) ? faces[i - 1] : face.SourceFor(cps[i]);
    }
    for (size_t i = n; i-- > 0;) // the leading ones take the first script that comes
        if (scripts[i] == HB_SCRIPT_INVALID) scripts[i] = i + 1 < n ? scripts[i + 1] : last;
    std::vector<Run> runs;
    for (size_t i = 0; i < n; ++i) {
        if (!runs.empty()) {
            Run& r = runs.back();
            if (r.level == levels[i] && r.face == faces[i] && r.script == scripts[i]) {
                ++r.length;
                continue;
            }
        }
        runs.push_back({i, 1, levels[i], faces[i], scripts[i]});
    }
    return runs;
}

// The bidirectional algorithm's rule L2 over whole runs: from the highest level down to the
// lowest odd one, each sequence of runs at that level or above is reversed.
void VisualOrder(std::vector<Run>& runs) {
    FriBidiLevel high = 0, lowOdd = 0xFF;
    for (const Run& r : runs) {
        high = std::max(high, r.level);
        if (r.level & 1) lowOdd = std::min(lowOdd, r.level);
    }
    for (int level = high; level >= lowOdd && level > 0; --level)
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].level >= level)
                ++j;
            std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
            i = j;
        }
}

void Shape(FontFace& face, const std::vector<uint32_t>& cps, ShapedText* out) {
    const size_t n = cps.size();
    const FriBidiChar* chars = reinterpret_cast<const FriBidiChar*>(cps.data());
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    fribidi_get_bidi_types(chars, static_cast<FriBidiStrIndex>(n), types.data());
    fribidi_get_bracket_types(chars, static_cast<FriBidiStrIndex>(n), types.data(),
                              brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON; // the first strong character's, else left to right
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(),
                                             static_cast<FriBidiStrIndex>(n), &direction,
                                             levels.data()))
        std::fill(levels.begin(), levels.end(), 0);
    std::vector<Run> runs = LogicalRuns(face, cps, levels);
    VisualOrder(runs);
    hb_buffer_t* buffer = hb_buffer_create();
    double pen = 0; // pixels
    for (const Run& r : runs) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf32(buffer, cps.data(), static_cast<int>(n), static_cast<unsigned>(r.start),
                            static_cast<int>(r.length));
        hb_buffer_set_direction(buffer, (r.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, r.script);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(Shaper(*r.face), buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        const double scale = r.face->bitmapScale / 64.0; // 26.6 units of the face's size
        for (unsigned k = 0; k < count; ++k) {
            out->glyphs.push_back({r.face, info[k].codepoint,
                                   static_cast<int>(std::lround(pen + pos[k].x_offset * scale)),
                                   static_cast<int>(std::lround(pos[k].y_offset * scale))});
            pen += pos[k].x_advance * scale;
        }
    }
    hb_buffer_destroy(buffer);
    out->width = static_cast<int>(std::lround(pen));
}

} // namespace

const ShapedText& ShapedLine(FontFace& face, const BYTE* text, int length) {
    std::string key(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    auto it = face.shaped.find(key);
    if (it != face.shaped.end()) return it->second;
    if (face.shaped.size() >= kShapedLinesKept) face.shaped.clear();
    ShapedText& line = face.shaped[key];
    std::vector<uint32_t> cps = Decode(text, length);
    line.needed = NeedsShaping(cps);
    if (line.needed) Shape(face, cps, &line);
    return line;
}

} // namespace plat::gdi
