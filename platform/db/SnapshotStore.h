// Where a snapshot keeps its rows: in blocks of 64 KB that are never moved once filled, and
// that go back to a small pool of this thread when the snapshot closes. A vector would copy
// every row read so far each time its storage doubles, and fresh memory is written only after
// the system has mapped its pages: a snapshot of many rows would pay more for either than for
// reading its rows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace vnt::db {

inline constexpr size_t kSnapshotBlockBytes = 64 * 1024;

using SnapshotBlock = std::unique_ptr<std::byte[]>;
// A block from the pool, or a new one.
SnapshotBlock takeSnapshotBlock();
// Back into the pool while it holds less than a large snapshot needs; freed beyond that.
void giveSnapshotBlock(SnapshotBlock block);

template <typename T>
class BlockArray {
    static_assert(std::is_trivially_copyable_v<T> && (kSnapshotBlockBytes % sizeof(T)) == 0);
    static constexpr size_t kPerBlock = kSnapshotBlockBytes / sizeof(T);

public:
    BlockArray() = default;
    BlockArray(const BlockArray &) = delete;
    BlockArray &operator=(const BlockArray &) = delete;
    BlockArray(BlockArray &&) noexcept = default;
    BlockArray &operator=(BlockArray &&o) noexcept
    {
        release();
        blocks_ = std::move(o.blocks_);
        size_ = std::exchange(o.size_, 0);
        return *this;
    }
    ~BlockArray() { release(); }

    size_t size() const { return size_; }
    T &operator[](size_t i) { return at(i); }
    const T &operator[](size_t i) const { return const_cast<BlockArray *>(this)->at(i); }

    void push_back(const T &v)
    {
        if (size_ == blocks_.size() * kPerBlock)
            blocks_.push_back(takeSnapshotBlock());
        at(size_++) = v;
    }
    // Removes [first, last), the values after them moving up.
    void erase(size_t first, size_t last)
    {
        for (size_t from = last; from < size_; ++from)
            at(first++) = at(from);
        size_ = first;
        while (blocks_.size() * kPerBlock >= size_ + kPerBlock) {
            giveSnapshotBlock(std::move(blocks_.back()));
            blocks_.pop_back();
        }
    }

private:
    T &at(size_t i) { return reinterpret_cast<T *>(blocks_[i / kPerBlock].get())[i % kPerBlock]; }
    void release()
    {
        for (SnapshotBlock &b : blocks_)
            giveSnapshotBlock(std::move(b));
        blocks_.clear();
        size_ = 0;
    }

    std::vector<SnapshotBlock> blocks_;
    size_t size_ = 0;
};

// The texts of a snapshot's cells, one after the other; a text never spans two blocks, and one
// longer than a block has memory of its own.
class TextStore {
public:
    TextStore() = default;
    TextStore(const TextStore &) = delete;
    TextStore &operator=(const TextStore &) = delete;
    TextStore(TextStore &&) noexcept = default;
    TextStore &operator=(TextStore &&o) noexcept
    {
        release();
        blocks_ = std::move(o.blocks_);
        large_ = std::move(o.large_);
        used_ = std::exchange(o.used_, 0);
        return *this;
    }
    ~TextStore() { release(); }

    // Where the text now stands, for at().
    uint64_t add(const char *bytes, size_t length)
    {
        std::byte *to = nullptr;
        uint64_t where = 0;
        if (length > kSnapshotBlockBytes) {
            large_.push_back(std::make_unique_for_overwrite<std::byte[]>(length));
            to = large_.back().get();
            where = kLarge | (large_.size() - 1);
        } else {
            if (blocks_.empty() || used_ + length > kSnapshotBlockBytes) {
                blocks_.push_back(takeSnapshotBlock());
                used_ = 0;
            }
            to = blocks_.back().get() + used_;
            where = (uint64_t(blocks_.size() - 1) << 32) | used_;
            used_ += length;
        }
        if (length)
            std::memcpy(to, bytes, length);
        return where;
    }
    const char *at(uint64_t where) const
    {
        const std::byte *p = (where & kLarge) ? large_[size_t(where & ~kLarge)].get()
                                              : blocks_[size_t(where >> 32)].get() + (where & 0xffffffffu);
        return reinterpret_cast<const char *>(p);
    }

private:
    static constexpr uint64_t kLarge = uint64_t(1) << 63;
    void release()
    {
        for (SnapshotBlock &b : blocks_)
            giveSnapshotBlock(std::move(b));
        blocks_.clear();
        large_.clear();
        used_ = 0;
    }

    std::vector<SnapshotBlock> blocks_;
    std::vector<std::unique_ptr<std::byte[]>> large_;
    size_t used_ = 0;
};

} // namespace vnt::db
