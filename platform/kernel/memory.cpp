// Global memory and the process heap, with allocation-failure injection for tests.
#include "platform/flat_table.h"
#include "platform/internal.h"

#include <malloc.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

constexpr DWORD kNotEnoughMemory = 8;
constexpr DWORD kInvalidHandle = 6;
constexpr DWORD kInvalidParameter = 87;

struct GlobalBlock {
    void* data = nullptr;
    size_t size = 0;
    bool movable = false;
    int locks = 0;
};

// Movable handles are the address of their GlobalBlock record, fixed handles are the data itself;
// both kinds are looked up here so a stale or foreign handle is refused, never followed.
std::unordered_map<void*, GlobalBlock*>& Globals() {
    static auto* m = new std::unordered_map<void*, GlobalBlock*>;
    return *m;
}
std::unordered_map<void*, void*>& GlobalByData() {
    static auto* m = new std::unordered_map<void*, void*>;
    return *m;
}

long g_attempts = 0;
long g_failAt = 0;
bool g_failPersistent = false;
long g_bitmapLoads = 0;
long g_bitmapFailAt = 0;

int g_heapTag;
HANDLE ProcessHeap() {
    return &g_heapTag;
}

void* RawAlloc(size_t bytes, bool zero) {
    size_t n = bytes ? bytes : 1;
    return zero ? std::calloc(1, n) : std::malloc(n);
}

GlobalBlock* FindGlobal(HGLOBAL h) {
    auto it = Globals().find(h);
    return it == Globals().end() ? nullptr : it->second;
}

// The process heap. Small blocks live in 64 KiB slabs of one slot size each, so that a block costs
// its slab a byte of bookkeeping rather than a record of its own; a pointer is followed only once
// its slab and slot are known, so a foreign or stale pointer is refused unread. Large blocks come
// from malloc and are listed.
constexpr size_t kSlabBytes = 64 * 1024;
constexpr size_t kGrain = 16; // the alignment every block gets
#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every block is its own malloc block, so that overflows between
// neighbours and leaked blocks are still seen by the sanitizer.
constexpr size_t kSmallLimit = 0;
#else
constexpr size_t kSmallLimit = 1024;
#endif
constexpr size_t kClasses = kSmallLimit / kGrain;
constexpr uint8_t kFreeSlot = 0xFF;

struct Slab {
    char* base = nullptr;
    size_t slotBytes = 0;
    uint64_t reciprocal = 0; // ceil(2^32 / slotBytes): offset / slotBytes without a division
    uint32_t slots = 0;
    uint32_t used = 0;
    uint32_t fresh = 0;          // slots never handed out start here, untouched
    bool hasRoom = false;        // on its class's list of slabs with a free slot
    std::vector<uint16_t> freed; // slots given back, reused first
    std::vector<uint8_t> slack;  // per slot: its bytes beyond the block's, or kFreeSlot
};

// Slabs by their address / kSlabBytes.
plat::FlatTable<Slab>& Slabs() {
    static auto* m = new plat::FlatTable<Slab>;
    return *m;
}
std::vector<Slab*>* RoomyByClass() {
    static auto* lists = new std::vector<Slab*>[kClasses];
    return lists;
}
std::unordered_map<void*, size_t>& LargeBlocks() {
    static auto* m = new std::unordered_map<void*, size_t>;
    return *m;
}
long g_heapLive = 0;

// Bytes of malloc blocks freed since malloc last handed memory back. Trimming walks malloc's whole
// heap and makes the next blocks fault their pages in again, so it waits until there is a
// reserve's worth to give back.
constexpr size_t kMallocReserve = 4 << 20;
size_t g_mallocFreed = 0;
void NoteLargeFree(size_t bytes) {
    g_mallocFreed = bytes > SIZE_MAX - g_mallocFreed ? SIZE_MAX : g_mallocFreed + bytes;
}

size_t ClassOf(size_t bytes) {
    return bytes ? (bytes - 1) / kGrain : 0;
}

void Poison(void* p, size_t n) {
    ASAN_POISON_MEMORY_REGION(p, n);
    (void)p, (void)n;
}
void Unpoison(void* p, size_t n) {
    ASAN_UNPOISON_MEMORY_REGION(p, n);
    (void)p, (void)n;
}

// Empty slabs given back lazily: the system may take their pages whenever it needs them, and
// until it does a new slab costs no page faults. Beyond this many they are unmapped.
constexpr size_t kSpareSlabs = 256;
std::vector<void*>& SpareSlabs() {
    static auto* spares = [] {
        auto* v = new std::vector<void*>;
        v->reserve(kSpareSlabs);
        return v;
    }();
    return *spares;
}

void GiveBackSlab(void* mem) {
    std::vector<void*>& spares = SpareSlabs();
    if (spares.size() < spares.capacity() && madvise(mem, kSlabBytes, MADV_FREE) == 0)
        spares.push_back(mem);
    else
        munmap(mem, kSlabBytes);
}

// Pages of its own, aligned to its size, so that only the pages used become resident and an
// empty slab goes back to the system whole.
void* MapSlab() {
    if (!SpareSlabs().empty()) {
        void* mem = SpareSlabs().back();
        SpareSlabs().pop_back();
        return mem;
    }
    void* raw =
        mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto a = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (a + kSlabBytes - 1) & ~(uintptr_t)(kSlabBytes - 1);
    if (aligned > a) munmap(raw, aligned - a);
    if (aligned + kSlabBytes < a + 2 * kSlabBytes)
        munmap(reinterpret_cast<void*>(aligned + kSlabBytes), a + kSlabBytes - aligned);
    return reinterpret_cast<void*>(aligned);
}

[[gnu::noinline]] Slab* NewSlab(size_t cls) {
    void* mem = MapSlab();
    if (!mem) return nullptr;
    Slab* s = nullptr;
    try {
        s = new Slab;
        s->base = static_cast<char*>(mem);
        s->slotBytes = (cls + 1) * kGrain;
        s->reciprocal = ((uint64_t{1} << 32) + s->slotBytes - 1) / s->slotBytes;
        s->slots = static_cast<uint32_t>(kSlabBytes / s->slotBytes);
        s->slack.assign(s->slots, kFreeSlot);
        Slabs().Insert(reinterpret_cast<uintptr_t>(mem) / kSlabBytes, s);
        RoomyByClass()[cls].push_back(s);
    } catch (const std::bad_alloc&) {
        if (s) Slabs().Erase(reinterpret_cast<uintptr_t>(mem) / kSlabBytes);
        delete s;
        GiveBackSlab(mem);
        return nullptr;
    }
    s->hasRoom = true;
    Poison(mem, kSlabBytes);
    return s;
}

// The slab and slot of a live small block, or false for anything else.
bool FindSlot(const void* p, Slab** slab, uint32_t* slot) {
    auto a = reinterpret_cast<uintptr_t>(p);
    Slab* s = Slabs().Find(a / kSlabBytes);
    if (!s) return false;
    // offsets are below 2^16 and slots at most 2^10 bytes, so the product is exact
    const size_t offset = a - reinterpret_cast<uintptr_t>(s->base);
    const size_t k = (size_t)((offset * s->reciprocal) >> 32);
    if (k * s->slotBytes != offset || k >= s->slots || s->slack[k] == kFreeSlot) return false;
    *slab = s;
    *slot = static_cast<uint32_t>(k);
    return true;
}

void* SmallGet(size_t bytes, bool zero) {
    const size_t cls = ClassOf(bytes);
    std::vector<Slab*>& roomy = RoomyByClass()[cls];
    Slab* s = roomy.empty() ? NewSlab(cls) : roomy.back();
    if (!s) return nullptr;
    uint32_t k;
    if (!s->freed.empty()) {
        k = s->freed.back();
        s->freed.pop_back();
    } else {
        k = s->fresh++;
    }
    if (++s->used == s->slots) {
        roomy.pop_back();
        s->hasRoom = false;
    }
    s->slack[k] = static_cast<uint8_t>(s->slotBytes - bytes);
    char* p = s->base + k * s->slotBytes;
    Unpoison(p, bytes);
    if (zero) std::memset(p, 0, bytes);
    return p;
}

// Kept out of line so that the small-block paths stay short.
[[gnu::noinline]] void* LargeGet(size_t bytes, bool zero) {
    void* p = zero ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!p) return nullptr;
    try {
        LargeBlocks()[p] = bytes;
    } catch (const std::bad_alloc&) {
        std::free(p);
        return nullptr;
    }
    return p;
}

void* BlockGet(size_t bytes, bool zero) {
    void* p = kSmallLimit && bytes <= kSmallLimit ? SmallGet(bytes, zero) : LargeGet(bytes, zero);
    if (p) ++g_heapLive;
    return p;
}

bool BlockSize(const void* p, size_t* bytes) {
    Slab* s;
    uint32_t k;
    if (FindSlot(p, &s, &k)) {
        *bytes = s->slotBytes - s->slack[k];
        return true;
    }
    auto it = LargeBlocks().find(const_cast<void*>(p));
    if (it == LargeBlocks().end()) return false;
    *bytes = it->second;
    return true;
}

// Keeps a block where it is when its new size needs no other slot (or both sizes are large).
void* BlockResize(void* p, size_t bytes) {
    Slab* s;
    uint32_t k;
    if (FindSlot(p, &s, &k)) {
        if (bytes > kSmallLimit || ClassOf(bytes) != s->slotBytes / kGrain - 1) return nullptr;
        Poison(p, s->slotBytes);
        Unpoison(p, bytes);
        s->slack[k] = static_cast<uint8_t>(s->slotBytes - bytes);
        return p;
    }
    if (bytes <= kSmallLimit) return nullptr;
    auto it = LargeBlocks().find(p);
    void* q = std::realloc(p, bytes);
    if (!q) return nullptr;
    it->second = bytes;
    if (q != p) {
        // the record moves with its block: reinserting it allocates nothing
        auto record = LargeBlocks().extract(it);
        record.key() = q;
        LargeBlocks().insert(std::move(record));
    }
    return q;
}

[[gnu::noinline]] bool LargePut(void* p) {
    auto it = LargeBlocks().find(p);
    if (it == LargeBlocks().end()) return false;
    NoteLargeFree(it->second);
    LargeBlocks().erase(it);
    std::free(p);
    return true;
}

// A block that cannot be recorded as free stays allocated, untouched.
bool SmallPut(void* p, Slab* s, uint32_t k) {
    try {
        s->freed.push_back(static_cast<uint16_t>(k));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!s->hasRoom) {
        try {
            RoomyByClass()[ClassOf(s->slotBytes)].push_back(s);
        } catch (const std::bad_alloc&) {
            s->freed.pop_back();
            return false;
        }
        s->hasRoom = true;
    }
    s->slack[k] = kFreeSlot;
    --s->used;
    Poison(p, s->slotBytes);
    return true;
}

bool BlockPut(void* p) {
    Slab* s;
    uint32_t k;
    if (!(FindSlot(p, &s, &k) ? SmallPut(p, s, k) : LargePut(p))) return false;
    --g_heapLive;
    return true;
}

// Slabs with no block left go back to the system.
void ReleaseEmptySlabs() {
    for (size_t cls = 0; cls < kClasses; ++cls) {
        std::vector<Slab*>& roomy = RoomyByClass()[cls];
        auto keep = roomy.begin();
        for (Slab* s : roomy) {
            if (s->used != 0) {
                *keep++ = s;
                continue;
            }
            Slabs().Erase(reinterpret_cast<uintptr_t>(s->base) / kSlabBytes);
            Unpoison(s->base, kSlabBytes);
            GiveBackSlab(s->base);
            delete s;
        }
        roomy.erase(keep, roomy.end());
    }
}

// The largest block a slab could hand out without growing (what HeapCompact reports; asking
// malloc for its own figure walks its whole heap).
size_t LargestFreeSlot() {
    for (size_t cls = kClasses; cls-- > 0;)
        if (!RoomyByClass()[cls].empty()) return (cls + 1) * kGrain;
    return 0;
}

} // namespace

namespace plat {

bool AllocationAllowed() {
    ++g_attempts;
    if (g_failAt != 0 && (g_attempts == g_failAt || (g_failPersistent && g_attempts > g_failAt))) {
        if (!g_failPersistent) g_failAt = 0;
        SetLastError(kNotEnoughMemory);
        return false;
    }
    return true;
}

bool BitmapLoadAllowed() {
    ++g_bitmapLoads;
    if (g_bitmapFailAt != 0 && g_bitmapLoads == g_bitmapFailAt) {
        g_bitmapFailAt = 0;
        return false;
    }
    return true;
}

} // namespace plat

extern "C" {

void PlatFailAllocation(long nth, BOOL persistent) {
    g_failAt = nth > 0 ? g_attempts + nth : 0;
    g_failPersistent = persistent != FALSE;
}

long PlatAllocationCount(void) {
    return g_attempts;
}

long PlatLiveAllocations(void) {
    return static_cast<long>(Globals().size()) + g_heapLive;
}

void PlatFailBitmapLoad(long nth) {
    g_bitmapFailAt = nth > 0 ? g_bitmapLoads + nth : 0;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (!plat::AllocationAllowed()) return nullptr;
    void* data = RawAlloc(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (!data) {
        SetLastError(kNotEnoughMemory);
        return nullptr;
    }
    auto* b = new GlobalBlock{data, bytes, (flags & GMEM_MOVEABLE) != 0, 0};
    void* handle = b->movable ? static_cast<void*>(b) : data;
    Globals()[handle] = b;
    GlobalByData()[data] = handle;
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    GlobalBlock* b = FindGlobal(mem);
    if (!b) {
        SetLastError(kInvalidHandle);
        return nullptr;
    }
    if (!plat::AllocationAllowed()) return nullptr;
    // Only an unlocked movable block, or a caller that allows a new handle, may change address.
    bool mayMove = (b->movable && b->locks == 0) || (flags & GMEM_MOVEABLE);
    if (bytes <= b->size) {
        b->size = bytes;
        return mem;
    }
    if (!mayMove) {
        SetLastError(kNotEnoughMemory);
        return nullptr;
    }
    void* old = b->data;
    GlobalByData().erase(old);
    void* data = std::realloc(old, bytes);
    if (!data) {
        GlobalByData()[old] = mem;
        SetLastError(kNotEnoughMemory);
        return nullptr;
    }
    if (flags & GMEM_ZEROINIT) std::memset(static_cast<char*>(data) + b->size, 0, bytes - b->size);
    b->data = data;
    b->size = bytes;
    void* handle = mem;
    if (!b->movable) {
        Globals().erase(mem);
        handle = data;
        Globals()[handle] = b;
    }
    GlobalByData()[data] = handle;
    return handle;
}

LPVOID GlobalLock(HGLOBAL mem) {
    GlobalBlock* b = FindGlobal(mem);
    if (!b) {
        SetLastError(kInvalidHandle);
        return nullptr;
    }
    if (b->movable) ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    GlobalBlock* b = FindGlobal(mem);
    if (!b) {
        SetLastError(kInvalidHandle);
        return FALSE;
    }
    if (b->locks > 0) --b->locks;
    return b->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    GlobalBlock* b = FindGlobal(mem);
    if (!b) {
        SetLastError(kInvalidHandle);
        return mem;
    }
    Globals().erase(mem);
    GlobalByData().erase(b->data);
    NoteLargeFree(b->size);
    std::free(b->data);
    delete b;
    return nullptr;
}

HGLOBAL GlobalHandle(LPCVOID lockedAddress) {
    auto it = GlobalByData().find(const_cast<void*>(lockedAddress));
    if (it == GlobalByData().end()) {
        SetLastError(kInvalidHandle);
        return nullptr;
    }
    return it->second;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    GlobalBlock* b = FindGlobal(mem);
    return b ? b->size : 0;
}

HANDLE GetProcessHeap(void) {
    return ProcessHeap();
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (heap != ProcessHeap()) {
        SetLastError(kInvalidHandle);
        return nullptr;
    }
    if (!plat::AllocationAllowed()) return nullptr;
    void* p = BlockGet(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    if (!p) SetLastError(kNotEnoughMemory);
    return p;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
    size_t old = 0;
    if (heap != ProcessHeap() || !BlockSize(mem, &old)) {
        SetLastError(kInvalidParameter);
        return nullptr;
    }
    if (!plat::AllocationAllowed()) return nullptr;
    const bool zero = (flags & HEAP_ZERO_MEMORY) != 0;
    void* p = BlockResize(mem, bytes);
    if (p) {
        if (zero && bytes > old) std::memset(static_cast<char*>(p) + old, 0, bytes - old);
        return p;
    }
    p = BlockGet(bytes, false);
    if (!p) {
        SetLastError(kNotEnoughMemory);
        return nullptr;
    }
    std::memcpy(p, mem, old < bytes ? old : bytes);
    if (zero && bytes > old) std::memset(static_cast<char*>(p) + old, 0, bytes - old);
    BlockPut(mem);
    return p;
}

BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem) {
    if (!mem) return TRUE;
    if (heap != ProcessHeap() || !BlockPut(mem)) {
        SetLastError(kInvalidParameter);
        return FALSE;
    }
    return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID mem) {
    size_t bytes = 0;
    if (heap != ProcessHeap() || !BlockSize(mem, &bytes)) {
        SetLastError(kInvalidParameter);
        return static_cast<SIZE_T>(-1);
    }
    return bytes;
}

SIZE_T HeapCompact(HANDLE heap, DWORD flags) {
    if (heap != ProcessHeap()) {
        SetLastError(kInvalidHandle);
        return 0;
    }
    ReleaseEmptySlabs();
    if (g_mallocFreed >= kMallocReserve) {
        malloc_trim(0);
        g_mallocFreed = 0;
    }
    return LargestFreeSlot();
}

// We cannot probe readability; the plainly bad addresses (null and the first 64 KiB, which no
// allocation ever occupies) are refused and callers track their own blocks for the rest.
BOOL IsBadReadPtr(LPCVOID p, UINT_PTR bytes) {
    if (bytes == 0) return FALSE;
    auto a = reinterpret_cast<uintptr_t>(p);
    if (a < 0x10000) return TRUE;
    return a + bytes < a ? TRUE : FALSE;
}

} // extern "C"
