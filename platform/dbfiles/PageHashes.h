// The version of a database's contents as a hash of its pages, page by page as the engine writes
// or reads them, whatever order they come in: what a copy holds and what its source held hash
// alike.
#pragma once

#include "../db/DatabaseHeader.h"

#include <QtEndian>
#include <QtGlobal>

#include <sqlite3.h>
#include <vector>

namespace vnt::db {

// A 64-bit hash of whole 32-byte stripes (n a multiple of 32) in four lanes of multiply and rotate (the mixing of the
// widely used xxHash64), read in one byte order on every machine: the version it makes is stored
// and compared by sessions on other machines. A page's hash must cost far less than reading it.
class StripeHash {
public:
    static quint64 of(const uchar *p, qsizetype n)
    {
        quint64 v[4] = {kSeed + kP1 + kP2, kSeed + kP2, kSeed, kSeed - kP1};
        for (qsizetype at = 0; at + 32 <= n; at += 32)
            for (int lane = 0; lane < 4; ++lane)
                v[lane] = round(v[lane], qFromLittleEndian<quint64>(p + at + 8 * lane));
        quint64 h = rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18);
        for (quint64 lane : v)
            h = (h ^ round(0, lane)) * kP1 + kP4;
        h += quint64(n);
        h ^= h >> 33;
        h *= kP2;
        h ^= h >> 29;
        h *= kP3;
        h ^= h >> 32;
        return h;
    }

private:
    static constexpr quint64 kP1 = 11400714785074694791ull, kP2 = 14029467366897019727ull,
                             kP3 = 1609587929392839161ull, kP4 = 9650029242287828579ull, kSeed = 0;
    static quint64 rotl(quint64 x, int r) { return (x << r) | (x >> (64 - r)); }
    static quint64 round(quint64 acc, quint64 input) { return rotl(acc + input * kP2, 31) * kP1; }
};

// The hash of each page written to a database file, by its place.
class PageHashes {
public:
    void write(const void *data, int amount, sqlite3_int64 offset)
    {
        if (pageSize_ == 0)
            pageSize_ = amount;
        // The engine writes whole pages, of 512 bytes at least; anything else is not understood here.
        if (amount != pageSize_ || amount < 512 || offset % pageSize_ != 0) {
            whole_ = false;
            return;
        }
        const size_t page = size_t(offset / pageSize_);
        if (hashes_.size() <= page)
            hashes_.resize(page + 1, kNone);
        hashes_[page] = hashOf(static_cast<const uchar *>(data), page == 0);
    }
    // A read from the file: whole pages are kept as a write of them is; the header alone, a
    // counter or any other part of a page tells nothing. The engine reads the first page whole
    // before any other, which gives the page size.
    void read(const void *data, int amount, sqlite3_int64 offset)
    {
        if (pageSize_ == 0 && offset == 0 && amount >= 512 && (amount & (amount - 1)) == 0)
            pageSize_ = amount;
        if (pageSize_ > 0 && amount == pageSize_ && offset % pageSize_ == 0) {
            if (offset == 0)
                first_.assign(static_cast<const uchar *>(data), static_cast<const uchar *>(data) + amount);
            write(data, amount, offset);
        }
    }
    int pageSize() const { return pageSize_; }
    // The version of a database of `pages` pages every one of which was read (but the one that
    // holds the byte the engine locks on, which no database uses), with the page count in the
    // first page's header as a copy of them holds it; -1 where a page was not read.
    qint64 versionOfRead(qint64 pages)
    {
        constexpr qint64 kPendingByte = 0x40000000;
        if (pageSize_ <= 0 || pages <= 0 || first_.size() != size_t(pageSize_) || qint64(hashes_.size()) < pages)
            return -1;
        hashes_.resize(size_t(pages));
        for (qint64 page = 1; page < pages; ++page)
            if (hashes_[size_t(page)] == kNone
                && !(page * pageSize_ <= kPendingByte && kPendingByte < (page + 1) * pageSize_))
                return -1;
        std::vector<uchar> first = first_;
        DatabaseHeader::setPageCount(first.data(), quint32(pages));
        hashes_[0] = hashOf(first.data(), true);
        return version();
    }
    void truncate(sqlite3_int64 size)
    {
        if (pageSize_ > 0 && size_t((size + pageSize_ - 1) / pageSize_) < hashes_.size())
            hashes_.resize(size_t((size + pageSize_ - 1) / pageSize_));
    }
    sqlite3_int64 size() const { return sqlite3_int64(hashes_.size()) * pageSize_; }
    bool holds(sqlite3_int64 offset) const
    {
        return pageSize_ > 0 && size_t(offset / pageSize_) < hashes_.size() && hashes_[size_t(offset / pageSize_)] != kNone;
    }
    // -1 when the writes were not whole pages.
    qint64 version() const
    {
        if (!whole_)
            return -1;
        // A page never written is a hole of zeros in the file.
        const quint64 hole = hashes_.empty() ? 0 : hashOf(std::vector<uchar>(size_t(pageSize_)).data(), false);
        std::vector<quint64> all;
        all.reserve(hashes_.size() + 2);
        all.push_back(quint64(pageSize_));
        all.push_back(quint64(hashes_.size()));
        for (quint64 h : hashes_)
            all.push_back(h == kNone ? hole : h);
        all.resize((all.size() + 3) / 4 * 4, 0);   // whole stripes
        for (quint64 &h : all)
            h = qToLittleEndian(h);
        // Never negative: callers keep -1 for "not known".
        return qint64(StripeHash::of(reinterpret_cast<const uchar *>(all.data()), qsizetype(all.size() * 8)) >> 1);
    }

private:
    static constexpr quint64 kNone = 0;

    quint64 hashOf(const uchar *page, bool first) const
    {
        quint64 h;
        if (first) {
            std::vector<uchar> copy(page, page + pageSize_);
            DatabaseHeader::clearFieldsOfTheFile(copy.data());
            h = StripeHash::of(copy.data(), pageSize_);
        } else {
            h = StripeHash::of(page, pageSize_);
        }
        return h | 1u;   // 0 stands for a page never written
    }

    int pageSize_ = 0;
    bool whole_ = true;
    std::vector<quint64> hashes_;
    std::vector<uchar> first_;   // the first page as read
};

}   // namespace vnt::db
