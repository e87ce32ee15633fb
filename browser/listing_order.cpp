// The listing's ordering: a treap in sibling order whose subtrees know their greatest key, so
// that "the first sibling with a greater key" and "the sibling at position k" take O(log n).
#include "browser/listing_order.h"
#include "platform/vesplat.h"
#include "frame/frame.h"
#include "tree/input/input.h"

#include <algorithm>
#include <cstring>

// Names of ASCII letters, digits and spaces alone: their bytes with A to Z folded order them as
// the code page's collation does, unless the locale orders ASCII letters otherwise. Other names
// are ordered by the collation itself (lstrcmpiA), so that an accented capital sorts beside its
// letter and 65001 follows the Unicode collation algorithm.
bool OrderedByBytes(const char* name) {
    if (!PlatAsciiNamesCollateAsBytes()) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
              *p == ' '))
            return false;
    return true;
}

int CompareObjectKeys(int orderA, const char* nameA, int orderB, const char* nameB) {
    if (orderA != orderB) return orderA < orderB ? -1 : 1;
    if (!nameA) nameA = "";
    if (!nameB) nameB = "";
    if (!OrderedByBytes(nameA) || !OrderedByBytes(nameB)) {
        const int r = lstrcmpiA(nameA, nameB);
        return (r > 0) - (r < 0);
    }
    const unsigned char* a = reinterpret_cast<const unsigned char*>(nameA);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(nameB);
    for (;; ++a, ++b) {
        unsigned ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

ListingOrder::ListingOrder(HWND tree, TreeNode* parent) : tree_(tree), parent_(parent) {
    sorted_ = SortsChildren(tree, parent) != 0;
    capacity_ = IsWindow(tree) ? LINE_LIMIT - GetLineCount(tree) : 0;
    levelLimited_ = parent && GetNodeLevel(tree, parent) + 1 >= LEVEL_LIMIT;
}

ListingOrder::~ListingOrder() {
    if (items_) HeapFree(GetProcessHeap(), 0, items_);
    if (names_) HeapFree(GetProcessHeap(), 0, names_);
}

bool ListingOrder::Greater(int32_t a, int32_t b) const {
    if (!items_[a].byBytes || !items_[b].byBytes) {
        const unsigned char oa = (unsigned char)names_[items_[a].keyOffset];
        const unsigned char ob = (unsigned char)names_[items_[b].keyOffset];
        if (oa != ob) return oa > ob;
        return lstrcmpiA(NameOf(a), NameOf(b)) > 0;
    }
    const unsigned char* ka = reinterpret_cast<const unsigned char*>(names_ + items_[a].keyOffset);
    const unsigned char* kb = reinterpret_cast<const unsigned char*>(names_ + items_[b].keyOffset);
    while (*ka && *ka == *kb)
        ++ka, ++kb;
    return *ka > *kb;
}

void ListingOrder::Update(int32_t t) {
    Item& it = items_[t];
    it.size = 1 + SizeOf(it.left) + SizeOf(it.right);
    it.maxItem = t;
    if (it.left >= 0 && Greater(items_[it.left].maxItem, it.maxItem))
        it.maxItem = items_[it.left].maxItem;
    if (it.right >= 0 && Greater(items_[it.right].maxItem, it.maxItem))
        it.maxItem = items_[it.right].maxItem;
}

int32_t ListingOrder::RotateRight(int32_t t) {
    int32_t l = items_[t].left;
    items_[t].left = items_[l].right;
    items_[l].right = t;
    Update(t);
    Update(l);
    return l;
}

int32_t ListingOrder::RotateLeft(int32_t t) {
    int32_t r = items_[t].right;
    items_[t].right = items_[r].left;
    items_[r].left = t;
    Update(t);
    Update(r);
    return r;
}

// Puts item x at position in subtree t; isMax says that no key in t is above x's.
int32_t ListingOrder::InsertAt(int32_t t, int32_t position, int32_t x, bool isMax) {
    if (t < 0) return x;
    Item& it = items_[t];
    ++it.size;
    if (isMax || Greater(x, it.maxItem)) it.maxItem = x;
    int32_t ls = SizeOf(it.left);
    if (position <= ls) {
        int32_t l = InsertAt(it.left, position, x, isMax);
        items_[t].left = l;
        if (items_[l].priority > items_[t].priority) return RotateRight(t);
    } else {
        int32_t r = InsertAt(it.right, position - ls - 1, x, isMax);
        items_[t].right = r;
        if (items_[r].priority > items_[t].priority) return RotateLeft(t);
    }
    return t;
}

// Position of the first sibling whose key is above item x's, or -1.
int32_t ListingOrder::FirstGreater(int32_t x) const {
    int32_t t = root_, offset = 0;
    if (t < 0 || !Greater(items_[t].maxItem, x)) return -1;
    while (t >= 0) {
        const Item& it = items_[t];
        if (it.left >= 0 && Greater(items_[it.left].maxItem, x)) {
            t = it.left;
            continue;
        }
        if (Greater(t, x)) return offset + SizeOf(it.left);
        offset += SizeOf(it.left) + 1;
        t = it.right;
    }
    return -1;
}

int32_t ListingOrder::At(int32_t position) const {
    int32_t t = root_;
    while (t >= 0) {
        int32_t ls = SizeOf(items_[t].left);
        if (position < ls) {
            t = items_[t].left;
        } else if (position == ls) {
            return t;
        } else {
            position -= ls + 1;
            t = items_[t].right;
        }
    }
    return -1;
}

// Where the tree's sorted insertion puts item x among the siblings: its binary search by
// lstrcmpiA over the sibling lines, which are all childless here.
int32_t ListingOrder::TextPosition(int32_t x) const {
    int32_t lo = 0, hi = placed_ - 1, mid = 0;
    int before = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        int r = lstrcmpiA(NameOf(x), NameOf(At(mid)));
        if (r < 0) {
            hi = mid - 1;
            before = 1;
        } else if (r > 0) {
            lo = mid + 1;
            before = 0;
        } else {
            break;
        }
    }
    return before ? mid : mid + 1;
}

bool ListingOrder::Reserve(int32_t items, uint32_t nameBytes) {
    HANDLE heap = GetProcessHeap();
    if (items > itemCapacity_) {
        // room for a usual container at once: untouched room costs no more than an address
        int32_t want = itemCapacity_ ? itemCapacity_ * 2 : 1024;
        while (want < items)
            want *= 2;
        void* p = items_ ? HeapReAlloc(heap, 0, items_, sizeof(Item) * want)
                         : HeapAlloc(heap, 0, sizeof(Item) * want);
        if (!p) return false;
        items_ = static_cast<Item*>(p);
        itemCapacity_ = want;
    }
    if (nameBytes > nameCapacity_) {
        uint32_t want = nameCapacity_ ? nameCapacity_ * 2 : 32768;
        while (want < nameBytes)
            want *= 2;
        void* p = names_ ? HeapReAlloc(heap, 0, names_, want) : HeapAlloc(heap, 0, want);
        if (!p) return false;
        names_ = static_cast<char*>(p);
        nameCapacity_ = want;
    }
    return true;
}

int ListingOrder::Add(const char* name, const ObjectData& data, int32_t picture, bool disabled,
                      bool container, int32_t button) {
    if (levelLimited_) return TREE_ERR_LEVELLIMIT;
    if (failed_) return TREE_ERR_NOMEMORY;
    // Only the first objects by key can get lines; the rest are dropped now and then so that
    // a huge container costs at most twice what the tree can show.
    const int32_t compactAt = capacity_ < 512 ? 1024 : 2 * capacity_;
    if (count_ >= compactAt && !KeepFirstByKey(capacity_)) {
        failed_ = true;
        return TREE_ERR_NOMEMORY;
    }
    if (!name) name = "";
    const int32_t length = (int32_t)std::strlen(name);
    const uint32_t nameBytes = nameUsed_ + 2 * ((uint32_t)length + 1) + 1;
    if ((count_ >= itemCapacity_ || nameBytes > nameCapacity_) && !Reserve(count_ + 1, nameBytes))
        return TREE_ERR_NOMEMORY;

    int32_t x = count_;
    Item& it = items_[x];
    it.nameOffset = nameUsed_;
    it.nameLength = length;
    std::memcpy(names_ + nameUsed_, name, (size_t)length + 1);
    nameUsed_ += (uint32_t)length + 1;
    it.order = ClassOrderValue(data.classId);
    it.keyOffset = nameUsed_;
    char* key = names_ + nameUsed_;
    // Order values are below 256 in this table (identifiers of 13 and more stand for
    // themselves, and the browser only makes 2 to 12 and 16), so one byte holds them.
    key[0] = (char)(unsigned char)((it.order < 0 ? 0 : it.order > 254 ? 254 : it.order) + 1);
    for (int32_t i = 0; i < length; ++i) {
        char c = names_[it.nameOffset + i];
        key[1 + i] = (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
    }
    key[1 + length] = 0;
    nameUsed_ += (uint32_t)length + 2;
    it.byBytes = OrderedByBytes(names_ + it.nameOffset);
    allByBytes_ = allByBytes_ && it.byBytes;
    it.data = data;
    it.picture = picture;
    it.button = container ? button : -1;
    it.disabled = disabled;
    ++count_;
    return 0;
}

// Keeps the first keep items by key (the earlier of equal keys), in arrival order, so that
// placing them afterwards is the one-by-one listing of the kept objects alone.
bool ListingOrder::KeepFirstByKey(int32_t keep) {
    if (count_ <= keep) return true;
    HANDLE heap = GetProcessHeap();
    auto* sequence = static_cast<int32_t*>(HeapAlloc(heap, 0, sizeof(int32_t) * count_));
    auto* kept = static_cast<uint8_t*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, (size_t)count_));
    char* names = static_cast<char*>(HeapAlloc(heap, 0, nameCapacity_));
    bool ok = sequence && kept && names;
    if (ok) {
        for (int32_t i = 0; i < count_; ++i)
            sequence[i] = i;
        ok = SortByKey(sequence, count_);
    }
    if (ok) {
        for (int32_t i = 0; i < keep; ++i)
            kept[sequence[i]] = 1;
        int32_t n = 0;
        uint32_t used = 0;
        for (int32_t i = 0; i < count_; ++i) {
            if (!kept[i]) continue;
            Item it = items_[i];
            const uint32_t bytes = 2 * ((uint32_t)it.nameLength + 1) + 1;
            std::memcpy(names + used, names_ + it.nameOffset, bytes);
            it.keyOffset = used + (it.keyOffset - it.nameOffset);
            it.nameOffset = used;
            used += bytes;
            items_[n++] = it;
        }
        leftOut_ += count_ - n;
        count_ = n;
        nameUsed_ = used;
        std::swap(names, names_);
    }
    if (sequence) HeapFree(heap, 0, sequence);
    if (kept) HeapFree(heap, 0, kept);
    if (names) HeapFree(heap, 0, names);
    return ok;
}

// Places item x among the items placed before it as the single insertion would.
void ListingOrder::Place(int32_t x) {
    Item& it = items_[x];
    it.inherit = 0;
    it.left = it.right = -1;
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    it.priority = seed_;
    it.size = 1;
    it.maxItem = x;

    // The single insertion's choice: in front of the first sibling with a greater key; else an
    // append, or, under a sorting parent, the tree's own text-ordered insertion.
    if (!sorted_) {
        if (placed_ == 0) {
            childModeCount_ = 1;
            focusShow_ = 1;
            maxSoFar_ = x;
        } else if (!Greater(maxSoFar_, x)) {
            childModeCount_ = placed_ + 1;
            if (placed_ == 1) focusShow_ = 2;
            maxSoFar_ = x;
        } else {
            arrivedUnsorted_ = true;
        }
        ++placed_;
        return;
    }
    int32_t position;
    bool isMax = false;
    if (placed_ == 0) {
        position = 0;
        it.inherit = 1;
        childModeCount_ = 1;
        focusShow_ = 1;
    } else if ((position = FirstGreater(x)) < 0) {
        isMax = true;
        position = TextPosition(x);
        it.inherit = 1;
    }
    root_ = InsertAt(root_, position, x, isMax);
    ++placed_;
}

namespace {

// A key's first sixteen bytes as two big-endian numbers, so that sorting touches no string for
// keys that differ in them; equal prefixes of keys that end inside them are equal keys.
struct SortEntry {
    uint64_t hi, lo;
    int32_t item;
    int32_t shortKey;
};

uint8_t ByteOf(const SortEntry& e, int k) {
    return (uint8_t)((k < 8 ? e.hi : e.lo) >> (56 - 8 * (k % 8)));
}

} // namespace

// A stable sort of item numbers by key: a least-significant-byte-first radix sort over the
// sixteen-byte prefixes, visiting only the bytes that differ somewhere, then the rare runs of
// equal prefixes of longer keys by the whole key. False when its memory cannot be had.
bool ListingOrder::SortByKey(int32_t* sequence, int32_t n) const {
    if (!allByBytes_) { // the keys' bytes do not give the order: a comparison sort
        std::stable_sort(sequence, sequence + n,
                         [this](int32_t a, int32_t b) { return Greater(b, a); });
        return true;
    }
    auto* entries =
        static_cast<SortEntry*>(HeapAlloc(GetProcessHeap(), 0, sizeof(SortEntry) * 2 * n));
    if (!entries) return false;
    uint64_t orHi = 0, orLo = 0, andHi = ~0ull, andLo = ~0ull;
    for (int32_t i = 0; i < n; ++i) {
        SortEntry& e = entries[i];
        const Item& it = items_[sequence[i]];
        const int32_t keyLength = it.nameLength + 1;
        unsigned char bytes[16] = {};
        std::memcpy(bytes, names_ + it.keyOffset, keyLength < 16 ? (size_t)keyLength : 16);
        uint64_t hi, lo;
        std::memcpy(&hi, bytes, 8);
        std::memcpy(&lo, bytes + 8, 8);
        e.hi = __builtin_bswap64(hi);
        e.lo = __builtin_bswap64(lo);
        e.item = sequence[i];
        e.shortKey = keyLength < 16;
        orHi |= e.hi, andHi &= e.hi, orLo |= e.lo, andLo &= e.lo;
    }
    SortEntry* from = entries;
    SortEntry* to = entries + n;
    const uint64_t differs[2] = {orHi ^ andHi, orLo ^ andLo};
    for (int k = 15; k >= 0; --k) {
        if (((differs[k / 8] >> (56 - 8 * (k % 8))) & 0xFF) == 0) continue;
        int32_t start[256] = {};
        for (int32_t i = 0; i < n; ++i)
            ++start[ByteOf(from[i], k)];
        for (int32_t b = 0, at = 0; b < 256; ++b) {
            const int32_t c = start[b];
            start[b] = at;
            at += c;
        }
        for (int32_t i = 0; i < n; ++i)
            to[start[ByteOf(from[i], k)]++] = from[i];
        SortEntry* t = from;
        from = to;
        to = t;
    }
    for (int32_t i = 0; i < n;) {
        int32_t j = i + 1;
        while (j < n && from[j].hi == from[i].hi && from[j].lo == from[i].lo)
            ++j;
        if (j - i > 1 && !from[i].shortKey)
            std::stable_sort(from + i, from + j, [this](const SortEntry& a, const SortEntry& b) {
                return Greater(b.item, a.item);
            });
        i = j;
    }
    for (int32_t i = 0; i < n; ++i)
        sequence[i] = from[i].item;
    HeapFree(GetProcessHeap(), 0, entries);
    return true;
}

// The items in the order they take among the siblings, into sequence (count_ entries); false
// when memory ran out.
bool ListingOrder::SiblingSequence(int32_t* sequence) const {
    int32_t n = 0;
    if (!sorted_) {
        for (n = 0; n < count_; ++n)
            sequence[n] = n;
        return !arrivedUnsorted_ || SortByKey(sequence, n);
    }
    int32_t* stack = sequence + count_;
    int32_t depth = 0;
    for (int32_t t = root_; t >= 0 || depth > 0;) {
        if (t >= 0) {
            stack[depth++] = t;
            t = items_[t].left;
        } else {
            t = stack[--depth];
            sequence[n++] = t;
            t = items_[t].right;
        }
    }
    return true;
}

// Fills k definitions from the items of sequence; false when one could not be made.
bool ListingOrder::FillDefinitions(NodeDef* defs, const int32_t* sequence, int32_t k) const {
    for (int32_t j = 0; j < k; ++j) {
        const Item& it = items_[sequence[j]];
        defs[j].node = nullptr;
        if (defs[j].button && it.button < 0) SetNodeDefButton(tree_, defs, j, -1);
        // A definition reused from the last chunk already owns a copy of the right size;
        // refilling it spares the heap a block per object.
        bool ownsData = defs[j].dataLength == sizeof(ObjectData) && defs[j].data;
        if (ownsData) std::memcpy(defs[j].data, &it.data, sizeof(ObjectData));
        if (SetNodeDefText(tree_, defs, j, it.nameLength, names_ + it.nameOffset, 0) < 0 ||
            (!ownsData && SetNodeDefData(tree_, defs, j, sizeof(ObjectData), &it.data) < 0) ||
            (it.button >= 0 && SetNodeDefButton(tree_, defs, j, it.button) < 0) ||
            SetNodeDefPicture(tree_, defs, j, 0, it.picture) < 0 ||
            SetNodeDefDisabled(tree_, defs, j, it.disabled) < 0)
            return false;
    }
    return true;
}

// Appends k filled definitions; an object that gets no line is reported and skipped as a single
// insertion's failure would be. Returns the nodes added.
int ListingOrder::AppendChunk(NodeDef* defs, const int32_t* sequence, int32_t k) {
    int added = 0;
    for (int32_t pos = 0; pos < k;) {
        int rc = AppendChildLines(tree_, parent_, k - pos, defs + pos);
        int32_t a = 0;
        while (pos + a < k && defs[pos + a].node) {
            if (items_[sequence[pos + a]].inherit)
                InheritSortFlags(tree_, parent_, defs[pos + a].node);
            ++a;
        }
        added += a;
        if (rc >= 0 && pos + a == k) break;
        ShowControlError(tree_, rc < 0 ? rc : TREE_ERR_NOMEMORY, nullptr);
        SetFocus(tree_);
        pos += a + 1;
    }
    return added;
}

int ListingOrder::Flush(bool* blockFailed) {
    *blockFailed = false;
    if (count_ == 0 || !parent_ || !IsWindow(tree_)) return 0;
    auto fail = [&](int32_t* sequence) {
        if (sequence) HeapFree(GetProcessHeap(), 0, sequence);
        ShowControlError(tree_, TREE_ERR_NOMEMORY, nullptr);
        *blockFailed = true;
        return 0;
    };
    if (failed_ || !KeepFirstByKey(capacity_ > 0 ? capacity_ : 0)) return fail(nullptr);
    if (count_ == 0) return 0;
    for (int32_t x = 0; x < count_; ++x)
        Place(x);
    auto* sequence =
        static_cast<int32_t*>(HeapAlloc(GetProcessHeap(), 0, sizeof(int32_t) * count_ * 2));
    if (!sequence || !SiblingSequence(sequence)) return fail(sequence);

    // The lines go in without scrolling (one insertion of many lines would scroll further than
    // the single insertions did); what those would have shown is shown at the end.
    const int32_t parentLine = GetNodeLine(tree_, parent_);
    const bool byClick = IsExpandButtonClick(tree_) != 0;
    const bool focusOnParent = GetCurrentNode(tree_) == parent_;

    // One block serves every chunk: freeing a block makes the heap give memory back, which is
    // too dear to do per chunk of a large container.
    int added = 0;
    NodeDef* defs = AllocNodeDefs(tree_, count_ < NODEDEF_MAX ? count_ : NODEDEF_MAX);
    for (int32_t done = 0; done < count_;) {
        const int32_t k = count_ - done < NODEDEF_MAX ? count_ - done : NODEDEF_MAX;
        if (!defs || !FillDefinitions(defs, sequence + done, k)) {
            ShowControlError(tree_, TREE_ERR_NOMEMORY, nullptr);
            *blockFailed = true;
            break;
        }
        added += AppendChunk(defs, sequence + done, k);
        done += k;
    }
    if (defs) FreeNodeDefs(tree_, defs);
    HeapFree(GetProcessHeap(), 0, sequence);

    if (added > 0) {
        if (byClick && childModeCount_ > 0)
            ShowInsertedLines(tree_, parentLine, childModeCount_, parentLine + 1, 1, 0);
        else if (focusOnParent && focusShow_ > 0)
            ShowInsertedLines(tree_, parentLine, focusShow_, parentLine + 1, 1, 0);
        InvalidateNodeLine(tree_, parent_);
    }
    return added;
}
