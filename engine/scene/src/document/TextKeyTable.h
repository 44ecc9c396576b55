#pragma once

// Dense numbers keyed by texts that live elsewhere (a document's strings): one flat
// array of slots with linear probing, kept at most half full. Made for building an
// index in one pass: no per-key allocation, and a lookup touches one cache line in
// the common case. Not thread-safe while adding.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace orvane {

class TextKeyTable {
public:
    static constexpr std::uint32_t kAbsent = UINT32_MAX;

    // Room for `count` keys without growing.
    void reserve(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * count) {
            capacity *= 2;
        }
        if (capacity > slots_.size()) {
            rehash(capacity);
        }
    }

    // The number stored for `key`; `number` when the key is new, which is then stored.
    std::uint32_t findOrAdd(std::string_view key, std::uint32_t number)
    {
        if (2 * (size_ + 1) > slots_.size()) {
            reserve(size_ + 1);
        }
        const std::size_t hash = std::hash<std::string_view>{}(key);
        for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
            Slot& slot = slots_[i];
            if (slot.number == kAbsent) {
                slot = {key, hash, number};
                ++size_;
                return number;
            }
            if (slot.hash == hash && slot.key == key) {
                return slot.number;
            }
        }
    }

    // The number stored for `key`, or kAbsent.
    std::uint32_t find(std::string_view key) const
    {
        if (size_ == 0) {
            return kAbsent;
        }
        const std::size_t hash = std::hash<std::string_view>{}(key);
        for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
            const Slot& slot = slots_[i];
            if (slot.number == kAbsent) {
                return kAbsent;
            }
            if (slot.hash == hash && slot.key == key) {
                return slot.number;
            }
        }
    }

private:
    struct Slot {
        std::string_view key;
        std::size_t hash = 0;
        std::uint32_t number = kAbsent;
    };

    std::size_t mask() const { return slots_.size() - 1; }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.number != kAbsent) {
                std::size_t i = slot.hash & mask();
                while (slots_[i].number != kAbsent) {
                    i = (i + 1) & mask();
                }
                slots_[i] = slot;
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

} // namespace orvane
