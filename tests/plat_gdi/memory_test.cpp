/*
 * Exercises the platform's global memory and process heap calls: handles and lock counts,
 * reallocation, refusal of pointers that are not live blocks, and allocation failures made on
 * demand. PlatFailAllocation arms a failure that stays set between calls, while
 * PlatLiveAllocations and PlatAllocationCount are running totals, so the tests compare them with a
 * value taken at their own start. The last test checks which address ranges IsBadReadPtr refuses.
 */
#include "platform/vesplat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Disarms the failure after each test, even when an ASSERT has left the body early; otherwise a
// later test could meet it.
struct PlatGdiFailureOff : ::testing::Test {
    void TearDown() override { PlatFailAllocation(0, FALSE); }
};
using PlatGdiGlobalMemory = PlatGdiFailureOff;
using PlatGdiAllocationFailure = PlatGdiFailureOff;

TEST_F(PlatGdiGlobalMemory, MovableHandleIsNotTheAddressAndCountsLocks) {
    HGLOBAL h = GlobalAlloc(GHND, 64);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(GlobalHandle(p), h);
    // The second lock gives the same address and raises the count to 2. The unlocks take it to 1
    // (TRUE) and to 0, where FALSE means unlocked, not failed.
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    EXPECT_FALSE(GlobalUnlock(h)); // now unlocked
    EXPECT_EQ(GlobalSize(h), 64u);
    EXPECT_EQ(GlobalFree(h), nullptr);
    // a freed handle is refused, not followed
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    // GlobalFree returns null on success and the handle itself on failure, so getting h back is
    // the refusal.
    EXPECT_EQ(GlobalFree(h), h);
}

TEST_F(PlatGdiGlobalMemory, ReAllocKeepsContentsAndZeroesGrowth) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    // Text and terminator fill all 4 bytes, so everything from p[4] on is growth that
    // GMEM_ZEROINIT must clear.
    std::memcpy(GlobalLock(h), "abc", 4);
    GlobalUnlock(h);
    HGLOBAL h2 = GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_EQ(h2, h); // a movable handle stays the same
    auto* p = static_cast<char*>(GlobalLock(h2));
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(p[4095], 0);
    EXPECT_EQ(GlobalSize(h2), 4096u);
    // locked, it may not move without GMEM_MOVEABLE
    EXPECT_EQ(GlobalReAlloc(h2, 1 << 20, 0), nullptr);
    GlobalUnlock(h2);
    GlobalFree(h2);
}

TEST_F(PlatGdiGlobalMemory, FixedBlockIsItsAddress) {
    HGLOBAL h = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalHandle(h), h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(PlatGdiHeap, AllocReAllocFreeAndForeignPointers) {
    HANDLE heap = GetProcessHeap();
    long live = PlatLiveAllocations();
    auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PlatLiveAllocations(), live + 1);
    // With all ten bytes set to 7, p[9] proves the old contents were copied to their end and
    // p[999] that the growth was zeroed.
    std::memset(p, 7, 10);
    p = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 1000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[9], 7);
    EXPECT_EQ(p[999], 0);
    int local = 0;
    EXPECT_FALSE(HeapFree(heap, 0, &local)); // never ours: refused
    EXPECT_TRUE(HeapFree(heap, 0, p));
    EXPECT_FALSE(HeapFree(heap, 0, p)); // twice: refused
    EXPECT_EQ(PlatLiveAllocations(), live);
    EXPECT_EQ(HeapReAlloc(heap, 0, &local, 4), nullptr);
    HeapCompact(heap, 0);
}

TEST_F(PlatGdiAllocationFailure, NthAllocationOfAnyKindFails) {
    HANDLE heap = GetProcessHeap();
    long before = PlatAllocationCount();
    // Counting starts here: a is 1, b is 2, c is 3 and fails, d is 4. FALSE makes it a single
    // failure.
    PlatFailAllocation(3, FALSE);
    void* a = HeapAlloc(heap, 0, 8);
    HGLOBAL b = GlobalAlloc(GHND, 8);
    HGLOBAL c = GlobalReAlloc(b, 64, GMEM_MOVEABLE); // the third: fails, b stays intact
    void* d = HeapReAlloc(heap, 0, a, 64);           // back to normal
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    // 8 is ERROR_NOT_ENOUGH_MEMORY, still set although the HeapReAlloc after the failure
    // succeeded.
    EXPECT_EQ(GetLastError(), 8u);
    EXPECT_EQ(GlobalSize(b), 8u);
    EXPECT_NE(d, nullptr);
    // The failed attempt counts too, hence 4 and not 3.
    EXPECT_EQ(PlatAllocationCount(), before + 4);
    HeapFree(heap, 0, d);
    GlobalFree(b);
}

TEST_F(PlatGdiAllocationFailure, PersistentFailsFromNthOn) {
    HANDLE heap = GetProcessHeap();
    long live = PlatLiveAllocations();
    PlatFailAllocation(2, TRUE);
    void* a = HeapAlloc(heap, 0, 8);
    EXPECT_NE(a, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
        EXPECT_EQ(GlobalAlloc(GHND, 8), nullptr);
    }
    // Only a is live; the six refused calls add nothing.
    EXPECT_EQ(PlatLiveAllocations(), live + 1);
    PlatFailAllocation(0, FALSE);
    void* b = HeapAlloc(heap, 0, 8);
    EXPECT_NE(b, nullptr);
    HeapFree(heap, 0, a);
    HeapFree(heap, 0, b);
}

TEST(PlatGdiIsBadReadPtr, RefusesNullAndTheLowestPages) {
    int local = 0;
    struct Case {
        const void* p;
        UINT_PTR bytes;
        BOOL bad;
    } cases[] = {
        {nullptr, 4, TRUE},
        {reinterpret_cast<const void*>(0x1234), 1, TRUE},
        {reinterpret_cast<const void*>(0xFFFF), 1, TRUE},
        {&local, sizeof local, FALSE},
        {nullptr, 0, FALSE},                                       // nothing to read
        {reinterpret_cast<const void*>(UINTPTR_MAX - 2), 8, TRUE}, // wraps around
    };
    // The wrapping case ends at UINTPTR_MAX - 2 + 8, which is 5 after overflow.
    for (const auto& c : cases)
        EXPECT_EQ(IsBadReadPtr(c.p, c.bytes), c.bad) << c.p << " " << c.bytes;
}

} // namespace
