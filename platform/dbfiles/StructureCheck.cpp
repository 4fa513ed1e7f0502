// The split structure check. The engine checks one table with its indexes as thoroughly as in
// the check of the whole file, but leaves to that check what concerns the file as a whole: the
// free list, and that no page belongs to two trees or to none. Those are done here from the
// pages each tree is made of, which the engine lists (dbstat) on the same connection that
// checked the tree.
#include "StructureCheck.h"
#include "../db/DatabaseHeader.h"
#include "../db/DatabaseInternal.h"
#include "../system.h"
#include "../threads.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace vnt::db {

namespace {

QString errorText(sqlite3 *db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

QString withoutPrefix(QString verdict) { return verdict.remove(QStringLiteral("*** in database main ***\n")); }

// The first row of a check statement, or the engine's message when it fails.
QString firstRow(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    QString out;
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    else
        out = errorText(db);
    sqlite3_finalize(st);
    return withoutPrefix(out);
}

// As many defects as the engine lists for one table when it is given no limit.
constexpr int kEngineLimit = 100;

QString singleCheck(sqlite3 *db)
{
    const QString verdict = firstRow(db, "PRAGMA quick_check(" + QByteArray::number(kEngineLimit) + ')');
    return verdict == QLatin1String("ok") ? QString() : verdict;
}

// The engine names every defect it finds, one a line, up to its limit: a damaged free list gives
// a hundred, too many for a box on any screen. The first few different ones are named and the
// rest counted, whichever check found them.
QString summarised(const QString &verdict)
{
    constexpr int kNamed = 3;
    const QStringList lines = verdict.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList named;
    for (const QString &line : lines)
        if (named.size() < kNamed && !named.contains(line))
            named << line;
    const qsizetype rest = lines.size() - named.size();
    if (rest > 0) {
        const bool english = sys::languageCode() == 1;
        const bool stopped = lines.size() >= kEngineLimit;   // the engine counted no further
        const QString count = QString::number(rest);
        if (english)
            named << QStringLiteral("... and ") + (stopped ? QStringLiteral("at least ") : QString()) + count
                         + QStringLiteral(" more defects");
        else
            named << QStringLiteral("... und ") + (stopped ? QStringLiteral("mindestens ") : QString()) + count
                         + QStringLiteral(" weitere Fehler");
    }
    return named.join(QLatin1Char('\n'));
}

qint64 number(sqlite3 *db, const char *sql, bool *ok)
{
    sqlite3_stmt *st = nullptr;
    qint64 out = 0;
    *ok = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    if (*ok)
        out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return out;
}

// A table and the names of its trees as the engine lists their pages: its own and its indexes'.
struct Table {
    QByteArray name;
    QList<QByteArray> trees;
};

// The tables of the file in the order of the schema, the schema's own tree first; empty when
// the schema cannot be read (the single check then says why).
QList<Table> tablesOf(sqlite3 *db)
{
    QList<Table> out{{"sqlite_master", {"sqlite_schema", "sqlite_master"}}};
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name FROM sqlite_master WHERE rootpage > 0 ORDER BY rowid", -1,
                           &st, nullptr)
        != SQLITE_OK)
        return {};
    int rc;
    QList<std::pair<QByteArray, QByteArray>> indexes;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        const QByteArray name(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        const QByteArray table(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)));
        if (type == "table")
            out.append({name, {name}});
        else
            indexes.append({table, name});
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return {};
    for (const auto &[table, index] : indexes) {
        const auto it = std::find_if(out.begin(), out.end(), [&](const Table &t) { return t.name == table; });
        if (it == out.end())
            return {};   // an index of no table: only the whole check can say what is wrong
        it->trees.append(index);
    }
    return out;
}

QByteArray quoted(const QByteArray &text) { return '\'' + QByteArray(text).replace('\'', "''") + '\''; }

// What one table's check found, and the pages of its trees.
struct Finding {
    QString defect;
    std::vector<quint32> pages;
    bool memory = false;   // the check ran out of memory: no verdict on the table
};

// A connection of one worker beside db, reading the state db reads.
class Reader {
public:
    Reader(const char *path, bool mapped)
    {
        if (sqlite3_open_v2(path, &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return;
        if (mapped)
            mapWholeFile(db_);
        open_ = sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Reader()
    {
        if (open_)
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    bool isOpen() const { return open_; }

    Finding check(const Table &t) const
    {
        Finding f;
        const QString verdict = firstRow(db_, "PRAGMA quick_check(" + quoted(t.name) + ')');
        if (verdict != QLatin1String("ok")) {
            f.memory = verdictIsMemoryShortage(verdict) || isMemoryShortage(db_, sqlite3_extended_errcode(db_));
            f.defect = verdict;
            return f;
        }
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT pageno FROM dbstat WHERE name = ?", -1, &st, nullptr) != SQLITE_OK) {
            f.memory = isMemoryShortage(db_, sqlite3_extended_errcode(db_));
            f.defect = errorText(db_);
            return f;
        }
        for (const QByteArray &tree : t.trees) {
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, tree.constData(), int(tree.size()), SQLITE_STATIC);
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                f.pages.push_back(quint32(sqlite3_column_int64(st, 0)));
            if (rc != SQLITE_DONE) {
                f.memory = isMemoryShortage(db_, sqlite3_extended_errcode(db_));
                f.defect = errorText(db_);
                break;
            }
        }
        sqlite3_finalize(st);
        return f;
    }

private:
    sqlite3 *db_ = nullptr;
    bool open_ = false;
};

quint32 bigEndian(const unsigned char *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

// Every page of the file once, the way the whole check counts them.
class PageCount {
public:
    PageCount(sqlite3 *db, quint32 pages, quint32 pageSize) : db_(db), size_(pageSize), seen_(pages + 1, false)
    {
        // The page that holds the engine's lock bytes is never part of the database.
        const quint64 lockPage = 1073741824ull / pageSize + 1;
        if (lockPage <= pages)
            seen_[lockPage] = true;
    }

    // Marks page p; false with the defect when it is no page of the file or already taken.
    bool take(quint32 p)
    {
        if (p == 0 || p >= seen_.size())
            defect_ = QStringLiteral("invalid page number %1").arg(p);
        else if (seen_[p])
            defect_ = QStringLiteral("2nd reference to page %1").arg(p);
        else
            seen_[p] = true;
        return defect_.isEmpty();
    }

    // The free list from the file's header: its trunk pages, the leaves they name and its size.
    void freeList()
    {
        QByteArray bytes(DatabaseHeader::kSize, '\0');
        if (!read(1, 0, reinterpret_cast<unsigned char *>(bytes.data()), DatabaseHeader::kSize))
            return;
        const DatabaseHeader header = DatabaseHeader::of(bytes);
        const quint32 usable = size_ - quint32(header.reservedBytes());
        const quint32 expected = header.freePageCount();
        quint32 left = expected;
        std::vector<unsigned char> trunk(size_);
        for (quint32 page = header.firstFreeTrunk(); page != 0;) {
            if (!take(page))
                return;
            --left;
            if (!read(page, 0, trunk.data(), size_))
                return;
            const quint32 leaves = bigEndian(trunk.data() + 4);
            if (leaves > usable / 4 - 2) {
                defect_ = QStringLiteral("Main freelist: freelist leaf count too big on page %1").arg(page);
                return;
            }
            for (quint32 i = 0; i < leaves; ++i)
                if (!take(bigEndian(trunk.data() + 8 + 4 * i))) {
                    defect_.prepend(QStringLiteral("Main freelist: "));
                    return;
                }
            left -= std::min(left, leaves);
            page = bigEndian(trunk.data());
        }
        if (left != 0)
            defect_ = QStringLiteral("Main freelist: size is %1 but should be %2").arg(expected - left).arg(expected);
    }

    void unused()
    {
        for (quint32 p = 1; p < seen_.size() && defect_.isEmpty(); ++p)
            if (!seen_[p])
                defect_ = QStringLiteral("Page %1 is never used").arg(p);
    }

    const QString &defect() const { return defect_; }

private:
    bool read(quint32 page, quint32 offset, unsigned char *to, quint32 n)
    {
        sqlite3_file *f = nullptr;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods
            || f->pMethods->xRead(f, to, int(n), sqlite3_int64(page - 1) * size_ + offset) != SQLITE_OK) {
            defect_ = QStringLiteral("failed to get page %1").arg(page);
            return false;
        }
        return true;
    }

    sqlite3 *db_;
    quint32 size_;
    std::vector<bool> seen_;
    QString defect_;
};

// Whether db's read transaction keeps every writer from committing, as a rollback journal's shared
// lock does; in WAL mode, or where it cannot be told, a writer may go on beside it.
bool readKeepsWritersOut(sqlite3 *db)
{
    const QString mode = firstRow(db, "PRAGMA main.journal_mode").toLower();
    return mode == QLatin1String("delete") || mode == QLatin1String("truncate") || mode == QLatin1String("persist")
           || mode == QLatin1String("memory") || mode == QLatin1String("off");
}

// Each connection beside db reads the schema and each table's check and page list is a
// statement of its own: on a small file that costs more than the check it spreads.
qint64 &splitFrom()
{
    static qint64 bytes = 8 << 20;
    return bytes;
}

// The split check of db's file, or nothing when it cannot be done on this file here. Every
// connection of the check begins its read before `begun` is called: a read begun once writers may
// go on again could read a later commit than db's.
std::optional<QString> splitCheck(sqlite3 *db, bool mapped, const std::function<void()> &begun)
{
    const unsigned cores = std::thread::hardware_concurrency();
    bool ok = false;
    const qint64 pages = number(db, "PRAGMA page_count", &ok);
    const qint64 pageSize = ok ? number(db, "PRAGMA page_size", &ok) : 0;
    if (!ok || cores < 2 || pages * pageSize < splitFrom() || pages > 0xffffffffll || pageSize < 512
        || number(db, "PRAGMA auto_vacuum", &ok) != 0 || !ok)
        return std::nullopt;
    const QList<Table> tables = tablesOf(db);
    if (tables.isEmpty())
        return std::nullopt;

    // The work is shared by as many threads as the system gives, this one among them.
    const int workers = int(std::min<qint64>(std::clamp(cores, 2u, 4u), tables.size()));
    const char *path = sqlite3_db_filename(db, "main");
    // A connection that cannot begin its read at once, or finds no memory for it, gives the split
    // check up: the single check on db then says what can be said with the memory the others left.
    std::vector<std::unique_ptr<Reader>> readers;
    try {
        for (int i = 0; i < workers; ++i) {
            readers.push_back(std::make_unique<Reader>(path, mapped));
            if (!readers.back()->isOpen())
                return std::nullopt;
        }
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    begun();

    std::vector<Finding> findings(size_t(tables.size()));
    std::atomic<int> next{0};
    std::atomic<bool> refused{false};
    // A worker that finds no memory for its check gives the split check up too.
    const auto work = [&](const Reader &reader) {
        try {
            for (int i; !refused && (i = next++) < tables.size();) {
                findings[size_t(i)] = reader.check(tables[i]);
                if (findings[size_t(i)].memory)
                    refused = true;
            }
        } catch (const std::bad_alloc &) {
            refused = true;
        }
    };
    {
        sys::JoinedThread helpers[3];
        for (int i = 0; i + 1 < workers; ++i)
            if (!helpers[i].start([&, i] { work(*readers[size_t(i) + 1]); }))
                break;
        work(*readers[0]);
    }
    if (refused)
        return std::nullopt;

    for (const Finding &f : findings)
        if (!f.defect.isEmpty())
            return f.defect;
    PageCount count(db, quint32(pages), quint32(pageSize));
    for (const Finding &f : findings)
        for (const quint32 p : f.pages)
            if (!count.take(p))
                return count.defect();
    count.freeList();
    count.unused();
    return count.defect();
}

} // namespace

void mapWholeFile(sqlite3 *db)
{
    const QString path = QString::fromUtf8(sqlite3_db_filename(db, "main"));
    const QByteArray mapping = "PRAGMA mmap_size=" + QByteArray::number(QFileInfo(path).size());
    sqlite3_exec(db, mapping.constData(), nullptr, nullptr, nullptr);
}

qint64 setSplitCheckFrom(qint64 bytes) { return std::exchange(splitFrom(), bytes); }

bool checkIsSplit(qint64 bytes) { return bytes >= splitFrom(); }

QString structureDefect(sqlite3 *db, bool mapped, const std::function<void()> &begun)
{
    const auto shortage = [&] { raiseShortage(Work::Check, QString::fromUtf8(sqlite3_db_filename(db, "main"))); };
    // The checks beside db must read what db reads.
    const bool began = sqlite3_get_autocommit(db);
    if (began && sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString message = errorText(db);
        const int rc = sqlite3_extended_errcode(db);
        const bool memory = isMemoryShortage(db, rc);
        // A file held by another session past the wait, or one the disk does not give, has no
        // verdict: it is told as what keeps it from being read, never as a defect.
        if (!memory && (isHeld(rc) || isSystemFailure(db, rc))) {
            try {
                raiseOpenFailure(db, rc, QString::fromUtf8(sqlite3_db_filename(db, "main")), 30000);
            } catch (...) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (memory)
            shortage();
        return message;
    }
    // A check that could not get the memory it needed has no verdict on the file: that is told
    // as what it is, never as a defect.
    QString found;
    bool memory = false;
    try {
        // The split check stops at the first defect it meets. A damaged file is rare, and its
        // verdict must name what the check of the whole file names and count the rest alike, so
        // it is that check's, on the same state; the split check's finding stands only where
        // that one finds none. In WAL mode only writers held from committing keep the state of
        // db's read for the connections beside it.
        bool told = false;
        const auto tell = [&] {
            if (begun && !told)
                begun();
            told = true;
        };
        const std::optional<QString> split =
            begun || readKeepsWritersOut(db) ? splitCheck(db, mapped, tell) : std::nullopt;
        tell();
        if (!(split && split->isEmpty())) {
            found = singleCheck(db);
            memory = verdictIsMemoryShortage(found) || isMemoryShortage(db, sqlite3_extended_errcode(db));
        }
        if (found.isEmpty() && split)
            found = *split;
        if (!memory)
            found = summarised(found);
    } catch (const std::bad_alloc &) {
        memory = true;
    }
    if (began)
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (memory)
        shortage();
    return found;
}

} // namespace vnt::db
