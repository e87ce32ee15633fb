// A table from non-zero keys (addresses, or addresses scaled down) to non-null pointers, kept in
// one array with open addressing: a lookup is a hash and a short probe, and an entry costs no
// allocation of its own. Used where a pointer must be confirmed as one of ours before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

template <typename V> class FlatTable {
  public:
    V* Find(uintptr_t key) const {
        if (slots_.empty()) return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.key == key) return s.value;
            if (s.key == 0) return nullptr;
        }
    }

    // Adds or replaces. Growing may throw std::bad_alloc; the table is unchanged then.
    void Insert(uintptr_t key, V* value) {
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        if (Place(slots_, mask_, shift_, key, value)) ++used_;
    }

    bool Erase(uintptr_t key) {
        if (slots_.empty()) return false;
        size_t i = Home(key);
        while (slots_[i].key != key) {
            if (slots_[i].key == 0) return false;
            i = (i + 1) & mask_;
        }
        // Close the gap: an entry further on moves back unless its home lies after the gap.
        for (size_t j = (i + 1) & mask_; slots_[j].key != 0; j = (j + 1) & mask_) {
            if (((j - Home(slots_[j].key)) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = Slot{};
        --used_;
        return true;
    }

    size_t Size() const { return used_; }

  private:
    struct Slot {
        uintptr_t key = 0;
        V* value = nullptr;
    };

    static size_t HomeIn(uintptr_t key, unsigned shift) {
        return (size_t)(((uint64_t)key * 0x9E3779B97F4A7C15ull) >> shift);
    }
    size_t Home(uintptr_t key) const { return HomeIn(key, shift_); }

    static bool Place(std::vector<Slot>& slots, size_t mask, unsigned shift, uintptr_t key,
                      V* value) {
        for (size_t i = HomeIn(key, shift);; i = (i + 1) & mask) {
            if (slots[i].key == key) {
                slots[i].value = value;
                return false;
            }
            if (slots[i].key == 0) {
                slots[i] = Slot{key, value};
                return true;
            }
        }
    }

    void Grow() {
        const size_t size = slots_.empty() ? 64 : slots_.size() * 2;
        unsigned shift = 64;
        for (size_t n = size; n > 1; n >>= 1)
            --shift;
        std::vector<Slot> bigger(size);
        for (const Slot& s : slots_)
            if (s.key != 0) Place(bigger, size - 1, shift, s.key, s.value);
        slots_.swap(bigger);
        mask_ = size - 1;
        shift_ = shift;
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    unsigned shift_ = 64;
    size_t used_ = 0;
};

} // namespace plat
