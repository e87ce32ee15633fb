// Type-ahead of the tree control: a typed character moves the focus to the next line whose text
// begins with it.
#include "tree/input/access.h"

#include <cstring>

using namespace input;

namespace {

// Only A to Z fold: other bytes may be halves of double-byte characters.
unsigned char FoldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The typed character: its bytes as WM_CHAR brought them, and in UTF-8 its lower case, which
// the first character of a text is compared with when either is not ASCII.
struct Key {
    unsigned char bytes[5];
    bool utf8;
    char folded[5];
    int length;
    // The last first character folded and whether it matched: neighbouring lines mostly begin
    // with the same letter, so most lines cost a comparison of a few bytes.
    char last[5];
    int lastLength;
    bool lastMatched;
};

Key MakeKey(UINT character) {
    Key k{};
    for (int i = 0; i < 4; ++i)
        k.bytes[i] = (unsigned char)((character >> (8 * i)) & 0xFF);
    k.utf8 = GetACP() == CP_UTF8;
    if (k.utf8) {
        k.length = (int)(CharNextA((const char*)k.bytes) - (const char*)k.bytes);
        memcpy(k.folded, k.bytes, (size_t)k.length);
        CharLowerA(k.folded);
    }
    return k;
}

// Characters of UTF-8 match by their lower case, so that typing ł finds Łukasz.
bool SameUtf8Character(const unsigned char* text, Key& key) {
    // the bytes of the last character, not continued: the same character
    int same = 0;
    while (same < key.lastLength && text[same] == (unsigned char)key.last[same])
        ++same;
    if (key.lastLength && same == key.lastLength && (text[same] & 0xC0) != 0x80)
        return key.lastMatched;
    int n = (int)(CharNextA((const char*)text) - (const char*)text);
    if (n != key.length) return false;
    char first[5] = {};
    memcpy(first, text, (size_t)n);
    CharLowerA(first);
    memcpy(key.last, text, (size_t)n);
    key.lastLength = n;
    key.lastMatched = memcmp(first, key.folded, (size_t)n) == 0;
    return key.lastMatched;
}

bool BeginsWith(const TreeNode* node, Key& key) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(node->text);
    if (!text || text[0] == 0) return false;
    if (key.utf8 && (text[0] >= 0x80 || key.bytes[0] >= 0x80)) return SameUtf8Character(text, key);
    if (FoldAscii(text[0]) != FoldAscii(key.bytes[0])) return false;
    // a lead byte makes the character two bytes long
    return !IsDBCSLeadByte(text[0]) || FoldAscii(text[1]) == FoldAscii(key.bytes[1]);
}

int32_t FindFrom(const LineTable* table, int32_t from, int32_t to, Key& key) {
    // Block by block, without an index division per line. Nodes and texts lie apart on the
    // heap: they are asked for a few lines ahead of the comparison.
    constexpr int32_t kNodeAhead = 16, kTextAhead = 8;
    for (int32_t i = from; i <= to;) {
        const LineEntry* block = table->blocks[(uint32_t)i / LINE_BLOCK_ENTRIES];
        int32_t e = (int32_t)((uint32_t)i % LINE_BLOCK_ENTRIES);
        const int32_t blockEnd = i - e + LINE_BLOCK_ENTRIES - 1;
        const int32_t last = to < blockEnd ? to : blockEnd;
        const int32_t lastEntry = e + (last - i);
        for (; i <= last; ++i, ++e) {
            if (e + kNodeAhead <= lastEntry) __builtin_prefetch(block[e + kNodeAhead].node);
            if (e + kTextAhead <= lastEntry) __builtin_prefetch(block[e + kTextAhead].node->text);
            if (BeginsWith(block[e].node, key)) return i;
        }
    }
    return -1;
}

} // namespace

void TypeAhead(HWND tree, UINT character) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || ti.content->lineCount <= 0) return;
    Key key = MakeKey(character);
    const int32_t focus = ValidLine(ti, ti.selection->focusLine) ? ti.selection->focusLine : -1;
    int32_t found = FindFrom(table, focus + 1, ti.content->lineCount - 1, key);
    if (found == -1 && focus != -1) found = FindFrom(table, 0, focus, key);
    if (found == -1) return;

    for (int32_t i = GetFirstSelectedLine(tree); i != -1; i = GetNextSelectedLine(tree, i))
        if (i != found) SelectLine(tree, i, 0);
    TreeNode* node = EntryAt(table, found)->node;
    SetFocusLine(tree, found);

    // The owner may have changed the lines while it heard of the move: select the found node
    // where it is now, if it still holds the focus.
    if (!(ti = StillThere(tree))) return;
    table = ti.table;
    if (ValidLine(ti, ti.selection->focusLine) &&
        EntryAt(table, ti.selection->focusLine)->node == node &&
        !IsSelected(EntryAt(table, ti.selection->focusLine)))
        SelectLine(tree, ti.selection->focusLine, 1);
}
