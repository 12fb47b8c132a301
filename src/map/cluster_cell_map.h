#pragma once

#include <cstdint>
#include <vector>

// Open-addressing hash map from a grid cell's key to its aggregate, for the cluster index.
// Linear probing over a power-of-two table; cells are never erased (an emptied cell keeps its
// slot with count 0), so probing needs no tombstones.
class ClusterCellMap {
public:
    struct Cell {
        std::uint64_t key;
        std::int32_t count;
        std::int32_t head;  // first point of the cell (leaf level only), -1 when none
        double sumX, sumY;
    };
    static constexpr std::uint64_t kEmpty = ~std::uint64_t(0);

    void reserve(std::size_t cells) {
        std::size_t cap = 16;
        while (cap * 7 / 10 < cells) cap <<= 1;
        if (cap > slots_.size()) rehash(cap);
    }
    void clear() {
        slots_.clear();
        size_ = 0;
        mask_ = 0;
    }
    std::size_t size() const { return size_; }

    Cell* find(std::uint64_t key) {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = hash(key) & mask_;; i = (i + 1) & mask_) {
            Cell& c = slots_[i];
            if (c.key == key) return &c;
            if (c.key == kEmpty) return nullptr;
        }
    }
    const Cell* find(std::uint64_t key) const {
        return const_cast<ClusterCellMap*>(this)->find(key);
    }

    Cell& upsert(std::uint64_t key) {
        if ((size_ + 1) * 10 > slots_.size() * 7) rehash(slots_.empty() ? 16 : slots_.size() * 2);
        for (std::size_t i = hash(key) & mask_;; i = (i + 1) & mask_) {
            Cell& c = slots_[i];
            if (c.key == key) return c;
            if (c.key == kEmpty) {
                c = Cell{key, 0, -1, 0.0, 0.0};
                ++size_;
                return c;
            }
        }
    }

    template <class F>
    void forEach(F&& f) const {
        for (const Cell& c : slots_)
            if (c.key != kEmpty && c.count > 0) f(c);
    }

private:
    static std::size_t hash(std::uint64_t k) {
        k ^= k >> 31;
        k *= 0x9E3779B97F4A7C15ULL;
        return std::size_t(k ^ (k >> 29));
    }
    void rehash(std::size_t cap) {
        std::vector<Cell> old;
        old.swap(slots_);
        slots_.assign(cap, Cell{kEmpty, 0, -1, 0.0, 0.0});
        mask_ = cap - 1;
        size_ = 0;
        for (const Cell& c : old) {
            if (c.key == kEmpty) continue;
            for (std::size_t i = hash(c.key) & mask_;; i = (i + 1) & mask_) {
                if (slots_[i].key == kEmpty) {
                    slots_[i] = c;
                    ++size_;
                    break;
                }
            }
        }
    }

    std::vector<Cell> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};
