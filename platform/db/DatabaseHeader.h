// The first 100 bytes of a database file, as the engine lays them out, and the names of the files
// the engine keeps beside it. Every look at a database's header reads its fields here, so that a
// field is named once and read one way.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <QtGlobal>

#include <cstring>

namespace vnt::db {

// The files beside a database the engine makes, as the suffixes of its name: the rollback journal,
// the log and the shared memory of WAL mode.
inline constexpr const char *kJournalSuffix = "-journal";
inline constexpr const char *kLogSuffix = "-wal";
inline constexpr const char *kSharedMemorySuffix = "-shm";
inline constexpr const char *kCompanionSuffixes[] = {kJournalSuffix, kLogSuffix, kSharedMemorySuffix};
inline QStringList companionSuffixList()
{
    return {QLatin1String(kJournalSuffix), QLatin1String(kLogSuffix), QLatin1String(kSharedMemorySuffix)};
}

struct DatabaseHeader {
    static constexpr int kSize = 100;
    // Where its fields lie.
    static constexpr int kPageSizeAt = 16, kWriteVersionAt = 18, kReadVersionAt = 19, kChangeCounterAt = 24,
                         kReservedAt = 20, kPageCountAt = 28, kFreeTrunkAt = 32, kFreeCountAt = 36,
                         kSchemaCookieAt = 40, kValidForAt = 92, kLibraryVersionAt = 96;
    QByteArray bytes;   // as read: fewer than kSize where the file is shorter, none where it could not be read

    bool whole() const { return bytes.size() == kSize; }
    // The engine's mark at the start of every database file of format 3.
    bool isDatabase() const { return bytes.size() >= 16 && bytes.startsWith(QByteArrayLiteral("SQLite format 3\0")); }
    // Bytes 18 and 19: the versions that write and read the file; 2 keeps it in WAL mode.
    bool walMode() const
    {
        return bytes.size() > kReadVersionAt && (bytes[kWriteVersionAt] == 2 || bytes[kReadVersionAt] == 2);
    }
    // Bytes 16 and 17: the page size, 1 standing for 65536; 0 where the header is too short.
    int pageSize() const
    {
        if (bytes.size() < kPageSizeAt + 2)
            return 0;
        const int named = int(byte(kPageSizeAt)) << 8 | int(byte(kPageSizeAt + 1));
        return named == 1 ? 65536 : named;
    }
    // Bytes 24 to 27: the counter every change of a file in rollback mode counts up; 0 where the
    // header is too short to hold it.
    bool holdsChangeCounter() const { return bytes.size() >= kChangeCounterAt + 4; }
    quint32 changeCounter() const { return field32(kChangeCounterAt); }
    // Bytes 28 to 31: the number of pages the file holds, as its last writer knew it.
    quint32 pageCount() const { return field32(kPageCountAt); }
    // Byte 20: the bytes at the end of every page that no page's contents use.
    int reservedBytes() const { return bytes.size() > kReservedAt ? int(byte(kReservedAt)) : 0; }
    // Bytes 32 to 39: the first trunk page of the free list, and how many pages the list holds.
    quint32 firstFreeTrunk() const { return field32(kFreeTrunkAt); }
    quint32 freePageCount() const { return field32(kFreeCountAt); }

    // A first page as any copy of the same pages holds it: the fields the engine sets for each file
    // of its own (the change counter, the schema cookie, the versions that wrote and read it, which
    // also keep WAL mode, and the library's version) cleared. The page is that long at least.
    static void clearFieldsOfTheFile(uchar *firstPage)
    {
        firstPage[kWriteVersionAt] = firstPage[kReadVersionAt] = 0;
        for (int at : {kChangeCounterAt, kSchemaCookieAt, kValidForAt, kLibraryVersionAt})
            std::memset(firstPage + at, 0, 4);
    }
    // The page count written into a first page, as a copy of that many pages holds it.
    static void setPageCount(uchar *firstPage, quint32 pages) { qToBigEndian(pages, firstPage + kPageCountAt); }

    static DatabaseHeader of(const QByteArray &bytes) { return {bytes.left(kSize)}; }

private:
    uchar byte(int at) const { return uchar(bytes[at]); }
    quint32 field32(int at) const
    {
        return bytes.size() < at + 4 ? 0
                                     : quint32(byte(at)) << 24 | quint32(byte(at + 1)) << 16
                                           | quint32(byte(at + 2)) << 8 | quint32(byte(at + 3));
    }
};

// The header of the database file at path, read through the door (another user's link is not
// followed, and nothing that could hold the read is opened): no bytes where it cannot be read.
DatabaseHeader readDatabaseHeader(const QString &path);

}   // namespace vnt::db
