// The order in which a container's objects end up among their siblings, worked out once the
// objects have arrived and put into the tree in one pass at the end. The result is the order the
// one-object-at-a-time insertion (FindInsertPosition, InsertSiblingNodes, AddChildNodes) gives,
// without scanning the earlier siblings for each object or moving the tree's lines per object.
#pragma once

#include "browser/browser.h"
#include "tree/content/content.h"

#include <cstdint>

class ListingOrder {
  public:
    // Starts an empty listing under parent, whose children are not listed yet.
    ListingOrder(HWND tree, TreeNode* parent);
    ~ListingOrder();
    ListingOrder(const ListingOrder&) = delete;
    ListingOrder& operator=(const ListingOrder&) = delete;

    // Takes one object. 0: taken; TREE_ERR_LEVELLIMIT: the parent cannot have children;
    // TREE_ERR_NOMEMORY: no memory. Objects beyond the lines left are taken too: which of them
    // are kept is known only when all have arrived.
    int Add(const char* name, const ObjectData& data, int32_t picture, bool disabled,
            bool container, int32_t button);

    // Inserts the objects that fit into the lines left, the first in key order, each where
    // the one-by-one insertion of those objects alone would have put it; shows each failed
    // insertion on the tree. Returns the number of nodes added; *blockFailed is set when
    // definitions could not be made (shown as TREE_ERR_NOMEMORY), which ends the listing.
    int Flush(bool* blockFailed);

    // Objects taken but left out for want of lines.
    int32_t LeftOut() const { return leftOut_; }

  private:
    struct Item {
        uint32_t nameOffset;
        uint32_t keyOffset; // order value + 1, then the name with A to Z folded, as one string
        int32_t nameLength;
        int32_t order;
        ObjectData data;
        int32_t picture;
        int32_t button;
        uint8_t disabled;
        uint8_t inherit;
        uint8_t byBytes; // the key's bytes order the name (OrderedByBytes)
        int32_t left, right;
        uint32_t priority;
        int32_t size;
        int32_t maxItem;
    };

    const char* NameOf(int32_t i) const { return names_ + items_[i].nameOffset; }
    bool Greater(int32_t a, int32_t b) const; // key of item a above key of item b
    int32_t SizeOf(int32_t t) const { return t < 0 ? 0 : items_[t].size; }
    void Update(int32_t t);
    int32_t InsertAt(int32_t t, int32_t position, int32_t x, bool isMax);
    int32_t RotateRight(int32_t t);
    int32_t RotateLeft(int32_t t);
    int32_t FirstGreater(int32_t x) const;
    int32_t At(int32_t position) const;
    int32_t TextPosition(int32_t x) const;
    bool Reserve(int32_t items, uint32_t nameBytes);
    bool KeepFirstByKey(int32_t keep);
    void Place(int32_t x);

    HWND tree_;
    TreeNode* parent_;
    bool sorted_;
    int32_t capacity_;
    int32_t levelLimited_;
    Item* items_ = nullptr;
    int32_t count_ = 0, itemCapacity_ = 0;
    int32_t placed_ = 0;     // items in sibling order so far
    int32_t leftOut_ = 0;    // items dropped as past the lines left
    bool failed_ = false;    // memory ran out while dropping items
    bool allByBytes_ = true; // every item's key orders it by its bytes: SortByKey's radix sort
    char* names_ = nullptr;
    uint32_t nameUsed_ = 0, nameCapacity_ = 0;
    int32_t root_ = -1;
    uint32_t seed_ = 0x9E3779B9u;
    // A parent that does not sort keeps its children in key order, each new one after the
    // equal keys: the one-by-one result is the arrivals stably sorted by key, so the treap is
    // only needed under a sorting parent.
    int32_t maxSoFar_ = -1;
    bool arrivedUnsorted_ = false;
    bool SortByKey(int32_t* sequence, int32_t n) const;
    bool SiblingSequence(int32_t* sequence) const;
    bool FillDefinitions(NodeDef* defs, const int32_t* sequence, int32_t k) const;
    int AppendChunk(NodeDef* defs, const int32_t* sequence, int32_t k);
    int32_t childModeCount_ = 0; // children after the last insertion in child mode
    int32_t focusShow_ = 0;      // lines the focus-line insertions would have brought into view
};

// The key order of FindInsertPosition: class order value, then the names with A to Z folded to
// lower case, byte by byte as unsigned values, where both are OrderedByBytes; else by lstrcmpiA.
int CompareObjectKeys(int orderA, const char* nameA, int orderB, const char* nameB);
// Whether a name is ordered by its bytes with A to Z folded (else by lstrcmpiA).
bool OrderedByBytes(const char* name);
