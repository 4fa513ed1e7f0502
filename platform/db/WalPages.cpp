// The log is read as the engine reads it when it opens a database: after a 32-byte header (its
// format, the page size, two salts and a checksum of the header) come frames of a 24-byte header
// (the page's number, on the last frame of a commit the database's size in pages, the salts and
// a checksum that runs on over every frame since the header) and one page. The frames up to the
// last commit whose checksums all hold are the log's committed contents; a frame of another
// salt is one of a log begun again over an older one.
//
// While the engine's read transaction is held, a checkpoint copies into the file only pages the
// log still holds, so that a page read from the file is the one the log's state builds on. A log
// begun again meanwhile (which the engine allows when the file already holds all of the older
// log) shows in the log's header: the pages are then read again.
#include "WalPages.h"
#include "../errors.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sqlite3.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vnt::db {

namespace {

constexpr quint32 kMagic = 0x377f0682;   // its last bit tells the byte order of the checksums' words
constexpr quint32 kFormat = 3007000;
constexpr int kLogHeader = 32, kFrameHeader = 24;
constexpr qint64 kChunk = 1 << 20;   // the pages read and hashed at a time
constexpr int kAttempts = 3;

quint32 bigEndian(const uchar *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint32 littleEndian(const uchar *p) { return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]; }

[[noreturn]] void unreadable(const QString &path)
{
    raise(err::DatabaseError, QStringLiteral("The database file cannot be read: '%1'").arg(path));
}

// The log's running checksum on over n bytes, a multiple of 8.
void addToChecksum(bool bigEndianWords, const uchar *p, qint64 n, quint32 sum[2])
{
    for (qint64 i = 0; i < n; i += 8) {
        sum[0] += (bigEndianWords ? bigEndian(p + i) : littleEndian(p + i)) + sum[1];
        sum[1] += (bigEndianWords ? bigEndian(p + i + 4) : littleEndian(p + i + 4)) + sum[0];
    }
}

// What lies past the end of a file reads as zeros, as the engine reads it.
bool readAt(sqlite3_file *f, void *to, qint64 n, qint64 at)
{
    const int rc = f->pMethods->xRead(f, to, int(n), at);
    return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ;
}

struct Log {
    sqlite3_file *file = nullptr;
    bool valid = false;
    uchar header[kLogHeader] = {};
    quint32 pages = 0;                             // the database's size at the last commit; 0: none
    std::unordered_map<quint32, quint32> frames;   // each page's last committed frame, counted from 1
};

qint64 frameAt(quint32 frame, quint32 pageSize) { return kLogHeader + qint64(frame - 1) * (kFrameHeader + pageSize); }

Log readLog(sqlite3 *db, const QString &path, quint32 pageSize)
{
    Log log;
    sqlite3_file *f = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &f) != SQLITE_OK || !f || !f->pMethods) {
        // A log the engine did not open is read by nobody; one that holds frames would be.
        if (QFileInfo(path + QStringLiteral("-wal")).size() > kLogHeader)
            unreadable(path);
        return log;
    }
    log.file = f;
    sqlite3_int64 size = 0;
    if (f->pMethods->xFileSize(f, &size) != SQLITE_OK || (size >= kLogHeader && !readAt(f, log.header, kLogHeader, 0)))
        unreadable(path);
    const quint32 magic = bigEndian(log.header);
    if (size < kLogHeader || (magic & ~1u) != kMagic)
        return log;
    const bool bigEndianWords = magic & 1;
    quint32 sum[2] = {0, 0};
    addToChecksum(bigEndianWords, log.header, kLogHeader - 8, sum);
    if (sum[0] != bigEndian(log.header + 24) || sum[1] != bigEndian(log.header + 28))
        return log;   // a header the engine would not take either: no log
    if (bigEndian(log.header + 4) != kFormat || bigEndian(log.header + 8) != pageSize)
        unreadable(path);
    log.valid = true;
    const qint64 frameSize = kFrameHeader + pageSize;
    const qint64 perRead = std::max<qint64>(1, kChunk / frameSize);
    std::vector<uchar> buffer(size_t(perRead * frameSize));
    std::vector<std::pair<quint32, quint32>> uncommitted;
    quint32 frame = 1;
    for (qint64 at = kLogHeader; at + frameSize <= size;) {
        const qint64 n = std::min(perRead, (size - at) / frameSize);
        if (!readAt(f, buffer.data(), n * frameSize, at))
            unreadable(path);
        for (qint64 i = 0; i < n; ++i, ++frame) {
            const uchar *h = buffer.data() + i * frameSize;
            const quint32 page = bigEndian(h);
            if (page == 0 || std::memcmp(h + 8, log.header + 16, 8) != 0)
                return log;
            addToChecksum(bigEndianWords, h, 8, sum);
            addToChecksum(bigEndianWords, h + kFrameHeader, pageSize, sum);
            if (sum[0] != bigEndian(h + 16) || sum[1] != bigEndian(h + 20))
                return log;
            uncommitted.emplace_back(page, frame);
            if (const quint32 commit = bigEndian(h + 4)) {
                for (const auto &[p, fr] : uncommitted)
                    log.frames[p] = fr;
                uncommitted.clear();
                log.pages = commit;
            }
        }
        at += n * frameSize;
    }
    return log;
}

// True when nobody began the log again since it was read.
bool logUnchanged(const Log &log)
{
    if (!log.valid)
        return true;   // the file was read alone, and a checkpoint waits for this read transaction
    uchar now[kLogHeader] = {};
    sqlite3_int64 size = 0;
    return log.file->pMethods->xFileSize(log.file, &size) == SQLITE_OK && size >= kLogHeader
           && readAt(log.file, now, kLogHeader, 0) && std::memcmp(now, log.header, kLogHeader) == 0;
}

// Reads pages [first, first + count) into to, runs of pages the log does not hold at once.
bool readPages(const Log &log, sqlite3_file *file, quint32 pageSize, quint32 first, quint32 count, uchar *to)
{
    for (quint32 i = 0; i < count;) {
        if (const auto it = log.frames.find(first + i); it != log.frames.end()) {
            if (!readAt(log.file, to + qint64(i) * pageSize, pageSize, frameAt(it->second, pageSize) + kFrameHeader))
                return false;
            ++i;
            continue;
        }
        quint32 run = 1;
        while (i + run < count && !log.frames.count(first + i + run))
            ++run;
        if (!readAt(file, to + qint64(i) * pageSize, qint64(run) * pageSize, qint64(first + i - 1) * pageSize))
            return false;
        i += run;
    }
    return true;
}

// The database's size in pages as the engine takes it: from the file's header where the change
// counter beside it says it is current, else from the last commit or the file's length.
qint64 pageCount(const Log &log, sqlite3_file *file, quint32 pageSize, const QString &path)
{
    sqlite3_int64 bytes = 0;
    if (file->pMethods->xFileSize(file, &bytes) != SQLITE_OK)
        unreadable(path);
    const qint64 stored = log.pages ? log.pages : (bytes + pageSize - 1) / pageSize;
    if (stored == 0)
        return 0;
    std::vector<uchar> first(pageSize);
    if (!readPages(log, file, pageSize, 1, 1, first.data()))
        unreadable(path);
    const quint32 header = bigEndian(first.data() + 28);
    if (header == 0 || std::memcmp(first.data() + 24, first.data() + 92, 4) != 0)
        return stored;
    if (header > stored)
        unreadable(path);
    return header;
}

int writeAt(int fd, const uchar *from, qint64 n, qint64 at)
{
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, from, size_t(n), at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return w < 0 ? errno : ENOSPC;
        from += w;
        n -= w;
        at += w;
    }
    return 0;
}

// One pass over every page: each megabyte hashed on its own, on a few threads, and the version
// the hash of those hashes in order. Returns 0 or the error number of a write to out.
int hashPages(const Log &log, sqlite3_file *file, quint32 pageSize, qint64 pages, int out, qint64 *version,
              const QString &path)
{
    const qint64 perChunk = std::max<qint64>(1, kChunk / pageSize);
    const qint64 chunks = (pages + perChunk - 1) / perChunk;
    const int workers = int(std::clamp<qint64>(std::min<qint64>(std::thread::hardware_concurrency(), chunks), 1, 4));
    std::vector<std::unique_ptr<uchar[]>> buffers;
    for (int i = 0; i < workers; ++i) {
        buffers.emplace_back(new (std::nothrow) uchar[size_t(perChunk * pageSize)]);
        if (!buffers.back())
            unreadable(path);
    }
    std::vector<QByteArray> digests(static_cast<size_t>(chunks));
    std::atomic<qint64> next{0};
    std::atomic<bool> failed{false};
    std::atomic<int> writeError{0};
    const auto work = [&](uchar *buffer) {
        try {
            for (qint64 c; !failed && (c = next++) < chunks;) {
                const quint32 first = quint32(c * perChunk + 1);
                const qint64 bytes = std::min(perChunk, pages - c * perChunk) * pageSize;
                if (!readPages(log, file, pageSize, first, quint32(bytes / pageSize), buffer)) {
                    failed = true;
                } else if (const int e = out >= 0 ? writeAt(out, buffer, bytes, qint64(first - 1) * pageSize) : 0) {
                    writeError = e;
                    failed = true;
                } else {
                    digests[size_t(c)] = QCryptographicHash::hash(
                        QByteArrayView(reinterpret_cast<const char *>(buffer), bytes), QCryptographicHash::Sha1);
                }
            }
        } catch (...) {
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < workers; ++i) {
        try {
            helpers.emplace_back(work, buffers[size_t(i)].get());
        } catch (const std::system_error &) {
            break;   // a process that may start no more threads reads with those it has
        }
    }
    work(buffers[0].get());
    for (std::thread &t : helpers)
        t.join();
    if (writeError)
        return writeError;
    if (failed)
        unreadable(path);
    if (out >= 0 && ::ftruncate(out, pages * pageSize) != 0)
        return errno;
    QCryptographicHash all(QCryptographicHash::Sha1);
    for (const QByteArray &d : digests)
        all.addData(d);
    const QByteArray digest = all.result();
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | quint8(digest[i]);
    *version = qint64(v >> 1);
    return 0;
}

quint32 pageSizeOf(sqlite3 *db, const QString &path)
{
    sqlite3_stmt *st = nullptr;
    qint64 size = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        size = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (size < 512 || size > 65536)
        unreadable(path);
    return quint32(size);
}

} // namespace

qint64 readWalPages(sqlite3 *db, const QString &path, int out, int *writeError)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        unreadable(path);
    const quint32 pageSize = pageSizeOf(db, path);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const Log log = readLog(db, path, pageSize);
        qint64 version = -1;
        if (const int e = hashPages(log, file, pageSize, pageCount(log, file, pageSize, path), out, &version, path)) {
            if (writeError)
                *writeError = e;
            return -1;
        }
        if (logUnchanged(log))
            return version;
    }
    raise(err::DatabaseError, QStringLiteral("The database file kept changing while it was read: '%1'").arg(path));
}

} // namespace vnt::db
