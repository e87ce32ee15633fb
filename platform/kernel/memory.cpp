// Global memory and the process heap, with allocation-failure injection for tests.
#include "platform/internal.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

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
std::unordered_map<void*, size_t>& HeapBlocks() {
    static auto* m = new std::unordered_map<void*, size_t>;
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
    return static_cast<long>(Globals().size() + HeapBlocks().size());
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
    void* p = RawAlloc(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    if (!p) {
        SetLastError(kNotEnoughMemory);
        return nullptr;
    }
    HeapBlocks()[p] = bytes;
    return p;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
    auto it = HeapBlocks().find(mem);
    if (heap != ProcessHeap() || it == HeapBlocks().end()) {
        SetLastError(kInvalidParameter);
        return nullptr;
    }
    if (!plat::AllocationAllowed()) return nullptr;
    size_t old = it->second;
    HeapBlocks().erase(it);
    void* p = std::realloc(mem, bytes ? bytes : 1);
    if (!p) {
        HeapBlocks()[mem] = old;
        SetLastError(kNotEnoughMemory);
        return nullptr;
    }
    if ((flags & HEAP_ZERO_MEMORY) && bytes > old)
        std::memset(static_cast<char*>(p) + old, 0, bytes - old);
    HeapBlocks()[p] = bytes;
    return p;
}

BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem) {
    if (!mem) return TRUE;
    auto it = HeapBlocks().find(mem);
    if (heap != ProcessHeap() || it == HeapBlocks().end()) {
        SetLastError(kInvalidParameter);
        return FALSE;
    }
    HeapBlocks().erase(it);
    std::free(mem);
    return TRUE;
}

SIZE_T HeapCompact(HANDLE heap, DWORD flags) {
    if (heap != ProcessHeap()) {
        SetLastError(kInvalidHandle);
        return 0;
    }
    malloc_trim(0);
    struct mallinfo2 info = mallinfo2();
    return info.fordblks;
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
