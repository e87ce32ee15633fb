// The listing's ordering: a treap in sibling order whose subtrees know their greatest key, so
// that "the first sibling with a greater key" and "the sibling at position k" take O(log n).
#include "browser/listing_order.h"
#include "frame/frame.h"
#include "tree/input/input.h"
#include "tree/window/window.h"

int CompareObjectKeys(int orderA, const char* nameA, int orderB, const char* nameB) {
    if (orderA != orderB) return orderA < orderB ? -1 : 1;
    const unsigned char* a = reinterpret_cast<const unsigned char*>(nameA ? nameA : "");
    const unsigned char* b = reinterpret_cast<const unsigned char*>(nameB ? nameB : "");
    for (;; ++a, ++b) {
        unsigned ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

ListingOrder::ListingOrder(HWND tree, TreeNode* parent) : tree_(tree), parent_(parent) {
    TreeInstance* ti = GetTreeInstance(tree);
    sorted_ = (parent && (parent->flags & NODE_SORTED)) || (ti && (ti->rootFlags & NODE_SORTED));
    capacity_ = ti ? LINE_LIMIT - ti->lineCount : 0;
    levelLimited_ = parent && GetNodeLevel(tree, parent) + 1 >= LEVEL_LIMIT;
}

ListingOrder::~ListingOrder() {
    if (items_) HeapFree(GetProcessHeap(), 0, items_);
    if (names_) HeapFree(GetProcessHeap(), 0, names_);
}

bool ListingOrder::Greater(int32_t a, int32_t b) const {
    return CompareObjectKeys(items_[a].order, NameOf(a), items_[b].order, NameOf(b)) > 0;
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

void ListingOrder::Split(int32_t t, int32_t k, int32_t* a, int32_t* b) {
    if (t < 0) {
        *a = *b = -1;
        return;
    }
    Item& it = items_[t];
    if (SizeOf(it.left) >= k) {
        Split(it.left, k, a, &items_[t].left);
        *b = t;
    } else {
        Split(it.right, k - SizeOf(it.left) - 1, &items_[t].right, b);
        *a = t;
    }
    Update(t);
}

int32_t ListingOrder::Merge(int32_t a, int32_t b) {
    if (a < 0) return b;
    if (b < 0) return a;
    if (items_[a].priority > items_[b].priority) {
        items_[a].right = Merge(items_[a].right, b);
        Update(a);
        return a;
    }
    items_[b].left = Merge(a, items_[b].left);
    Update(b);
    return b;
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
    int32_t lo = 0, hi = count_ - 1, mid = 0;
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
        int32_t want = itemCapacity_ ? itemCapacity_ * 2 : 64;
        while (want < items)
            want *= 2;
        void* p = items_ ? HeapReAlloc(heap, 0, items_, sizeof(Item) * want)
                         : HeapAlloc(heap, 0, sizeof(Item) * want);
        if (!p) return false;
        items_ = static_cast<Item*>(p);
        itemCapacity_ = want;
    }
    if (nameBytes > nameCapacity_) {
        uint32_t want = nameCapacity_ ? nameCapacity_ * 2 : 4096;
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
    if (count_ >= capacity_) return TREE_ERR_TOOMANYNODES;
    int32_t length = lstrlenA(name);
    if (!Reserve(count_ + 1, nameUsed_ + (uint32_t)length + 1)) return TREE_ERR_NOMEMORY;

    int32_t x = count_;
    Item& it = items_[x];
    it.nameOffset = nameUsed_;
    it.nameLength = length;
    lstrcpynA(names_ + nameUsed_, name ? name : "", length + 1);
    nameUsed_ += (uint32_t)length + 1;
    it.order = ClassOrderValue(data.classId);
    it.data = data;
    it.picture = picture;
    it.button = container ? button : -1;
    it.disabled = disabled;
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
    int32_t position;
    if (count_ == 0) {
        position = 0;
        it.inherit = sorted_;
        childModeCount_ = 1;
        focusShow_ = 1;
    } else if ((position = FirstGreater(x)) < 0) {
        if (sorted_) {
            position = TextPosition(x);
            it.inherit = 1;
        } else {
            position = count_;
            childModeCount_ = count_ + 1;
            if (count_ == 1) focusShow_ = 2;
        }
    }
    int32_t a, b;
    Split(root_, position, &a, &b);
    root_ = Merge(Merge(a, x), b);
    ++count_;
    return 0;
}

int ListingOrder::Flush(bool* blockFailed) {
    *blockFailed = false;
    TreeInstance* ti = GetTreeInstance(tree_);
    if (count_ == 0 || !ti || !parent_) return 0;
    HANDLE heap = GetProcessHeap();
    auto* sequence = static_cast<int32_t*>(HeapAlloc(heap, 0, sizeof(int32_t) * count_ * 2));
    if (!sequence) {
        ShowControlError(tree_, TREE_ERR_NOMEMORY, nullptr);
        *blockFailed = true;
        return 0;
    }
    int32_t* stack = sequence + count_;
    int32_t depth = 0, n = 0;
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

    // One insertion of many lines would scroll further than the single insertions did; let the
    // tree only repaint, then show what they would have shown.
    const int32_t parentLine = parent_->line;
    const int32_t savedFocus = ti->focusLine;
    const int32_t savedClick = ti->buttonClickActive;
    const bool focusOnParent = savedFocus != -1 && savedFocus == parentLine;
    if (focusOnParent) ti->focusLine = -1;
    ti->buttonClickActive = 0;

    int added = 0;
    for (int32_t done = 0; done < n && !*blockFailed;) {
        int32_t k = n - done < NODEDEF_MAX ? n - done : NODEDEF_MAX;
        NodeDef* defs = AllocNodeDefs(tree_, k);
        bool made = defs != nullptr;
        for (int32_t j = 0; made && j < k; ++j) {
            const Item& it = items_[sequence[done + j]];
            made = SetNodeDefText(tree_, defs, j, it.nameLength, names_ + it.nameOffset, 0) >= 0 &&
                   SetNodeDefData(tree_, defs, j, sizeof(ObjectData), &it.data) >= 0 &&
                   (it.button < 0 || SetNodeDefButton(tree_, defs, j, it.button) >= 0) &&
                   SetNodeDefPicture(tree_, defs, j, 0, it.picture) >= 0 &&
                   SetNodeDefDisabled(tree_, defs, j, it.disabled) >= 0;
        }
        if (!made) {
            if (defs) FreeNodeDefs(tree_, defs);
            ti->focusLine = savedFocus;
            ShowControlError(tree_, TREE_ERR_NOMEMORY, nullptr);
            if (focusOnParent) ti->focusLine = -1;
            *blockFailed = true;
            break;
        }
        for (int32_t pos = 0; pos < k;) {
            int rc = InsertLines(tree_, 0, parent_, 0, k - pos, defs + pos);
            int32_t a = 0;
            while (pos + a < k && defs[pos + a].node) {
                if (items_[sequence[done + pos + a]].inherit)
                    InheritSortFlags(tree_, parent_, defs[pos + a].node);
                ++a;
            }
            added += a;
            if (rc >= 0 && pos + a == k) break;
            // The object at pos + a failed; it is reported and skipped like a single insertion.
            ti->focusLine = savedFocus;
            ti->buttonClickActive = savedClick;
            ShowControlError(tree_, rc < 0 ? rc : TREE_ERR_NOMEMORY, nullptr);
            SetFocus(tree_);
            if (focusOnParent) ti->focusLine = -1;
            ti->buttonClickActive = 0;
            pos += a + 1;
        }
        FreeNodeDefs(tree_, defs);
        done += k;
    }
    HeapFree(heap, 0, sequence);

    ti->focusLine = savedFocus;
    ti->buttonClickActive = savedClick;
    if (added > 0) {
        if (savedClick && childModeCount_ > 0)
            ShowInsertedLines(tree_, parentLine, childModeCount_, parentLine + 1, 1, 0);
        else if (focusOnParent && focusShow_ > 0)
            ShowInsertedLines(tree_, parentLine, focusShow_, parentLine + 1, 1, 0);
        InvalidateNodeLine(tree_, parent_);
    }
    return added;
}
