#include "platform/flat_table.h"
#include "platform/vesplat.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

// Keys crowded into a narrow range collide and wrap around the end of the array, which is where
// closing the gap after an erase goes wrong first.
TEST(PlatFlatTable, AgreesWithAMapUnderRandomInsertsAndErases) {
    for (uintptr_t spread : {40u, 300u, 5000u}) {
        plat::FlatTable<int> table;
        std::map<uintptr_t, int*> model;
        std::vector<int> values(64);
        std::mt19937 rng(static_cast<unsigned>(spread));
        for (int step = 0; step < 20000; ++step) {
            const uintptr_t key = 1 + rng() % spread;
            if (rng() % 3 == 0) {
                EXPECT_EQ(table.Erase(key), model.erase(key) == 1) << key;
            } else {
                int* v = &values[rng() % values.size()];
                table.Insert(key, v);
                model[key] = v;
            }
            ASSERT_EQ(table.Size(), model.size());
            const uintptr_t probe = 1 + rng() % (spread + 10);
            const auto it = model.find(probe);
            ASSERT_EQ(table.Find(probe), it == model.end() ? nullptr : it->second) << probe;
        }
        // as many entries as the model, each of them found: the same contents
        for (const auto& [key, v] : model)
            EXPECT_EQ(table.Find(key), v) << key;
    }
    plat::FlatTable<int> empty;
    EXPECT_EQ(empty.Find(0), nullptr);
    EXPECT_FALSE(empty.Erase(7));
}

// A pointer is the heap's only when it is the start of a live block, in every size of slot.
TEST(PlatHeapSlots, OnlyTheStartOfALiveBlockIsTaken) {
    HANDLE heap = GetProcessHeap();
    for (size_t size = 1; size <= 1100; size += (size < 64 ? 1 : 37)) {
        auto* a = static_cast<char*>(HeapAlloc(heap, 0, size));
        auto* b = static_cast<char*>(HeapAlloc(heap, 0, size));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(HeapSize(heap, 0, a), size);
        for (size_t off : {size_t{1}, size / 2, size - 1}) {
            if (off == 0 || off >= size) continue;
            EXPECT_FALSE(HeapFree(heap, 0, a + off)) << size << "+" << off;
        }
        EXPECT_TRUE(HeapFree(heap, 0, a));
        EXPECT_FALSE(HeapFree(heap, 0, a)) << size;
        EXPECT_EQ(HeapSize(heap, 0, b), size);
        EXPECT_TRUE(HeapFree(heap, 0, b));
    }
    HeapCompact(heap, 0);
}

} // namespace
