/*
 * Holds, in one process-wide list under one mutex, the connections whose read found a version, but
 * only while at least one KeptVersions lives. Each KeptVersions counts itself in, and the last one
 * to go empties the list and closes what it held. keep stores an entry in place of any older one
 * for the same file, and take hands it back by device and inode. forget closes the entry for a
 * path, and leaveLog keeps the engine from checkpointing its log when that connection closes.
 */
#include "KeptVersion.h"
#include "../db/DatabaseInternal.h"

#include <QFile>

#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace vnt::db {

namespace {

std::mutex g_mutex;
// The number of live KeptVersions; keep stores nothing while it is zero.
int g_keepers = 0;
std::vector<kept::Entry> g_entries;

void closeAll(std::vector<kept::Entry> &entries)
{
    for (const kept::Entry &e : entries)
        closeLook(e.db);
    entries.clear();
}

}   // namespace

KeptVersions::KeptVersions()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    ++g_keepers;
}

KeptVersions::~KeptVersions()
{
    std::vector<kept::Entry> closing;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (--g_keepers == 0)
            closing.swap(g_entries);
    }
    // The connections are closed after the lock is released, as keep does too.
    closeAll(closing);
}

namespace kept {

FileMark FileMark::of(const QString &path)
{
    FileMark m;
    struct stat st {};
    // A path that cannot be looked at, or is not a regular file, gives an invalid mark, which
    // sameFile matches with nothing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return m;
    m.valid = true;
    m.device = st.st_dev;
    m.inode = st.st_ino;
    m.size = qint64(st.st_size);
    // For example, 3 s and 5 ns give 3000000005.
    m.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    m.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return m;
}

std::optional<Entry> take(const FileMark &mark)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_entries.begin(); it != g_entries.end(); ++it)
        if (it->mark.sameFile(mark)) {
            const Entry e = *it;
            g_entries.erase(it);
            return e;
        }
    return std::nullopt;
}

bool keep(const Entry &entry)
{
    std::vector<Entry> closing;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (g_keepers == 0)
            return false;
        // The newest entry replaces any entry for the same file, so each valid file has at most
        // one entry.
        for (auto it = g_entries.begin(); it != g_entries.end();)
            if (it->mark.sameFile(entry.mark)) {
                closing.push_back(*it);
                it = g_entries.erase(it);
            } else {
                ++it;
            }
        g_entries.push_back(entry);
    }
    closeAll(closing);
    return true;
}

void forget(const QString &path)
{
    if (const std::optional<Entry> e = take(FileMark::of(path)))
        closeLook(e->db);
}

void leaveLog(const QString &path)
{
    const FileMark mark = FileMark::of(path);
    const std::lock_guard<std::mutex> lock(g_mutex);
    for (const Entry &e : g_entries)
        if (e.mark.sameFile(mark))
            sqlite3_db_config(e.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

}   // namespace kept

}   // namespace vnt::db
