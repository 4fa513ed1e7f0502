// The journal a write cut off left beside a database, which this user may not read or may not
// write: whatever reaches the database first has that journal rolled back, and is refused with
// the journal named and why, never the database this user can write; nothing is written. So is
// the log or shared memory of a database in WAL mode this user may not read or write. Root
// reads and writes every file: run as root, the test runs again as another user.
#include "common/AccessRefusals.h"
#include "common/ErrorOf.h"
#include "common/FileBytes.h"
#include "common/HotJournal.h"
#include "common/OtherUser.h"
#include "common/RawSql.h"
#include "common/TestSupport.h"
#include "platform/FailureTexts.h"
#include "platform/NotAFile.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/errors.h"

#include <QTemporaryDir>
#include <functional>
#include <QMap>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

// The ways the program reaches a database: each one that is asked for (by its bit) must be refused,
// naming the file given first and telling the cause.
enum Reach { Open = 1, Check = 2, Version = 4, Save = 8, Every = 15, Reads = 7 };
void expectRefused(const QString &file, const QString &source, int asked, const QString &named, const QString &cause)
{
    const struct {
        Reach reach;
        const char *what;
        std::function<void()> run;
    } reaches[] = {
        {Open, "the database opened", [&] { db::openDatabase(file); }},
        {Check, "its check", [&] { db::databaseDefect(file); }},
        {Version, "its version", [&] { db::contentVersion(file); }},
        {Save, "a Save into it", [&] { db::writeDatabaseOver(source, file, db::kWhateverItHolds, nullptr); }},
    };
    for (const auto &r : reaches) {
        if (!(asked & r.reach))
            continue;
        SCOPED_TRACE(r.what);
        const VbError e = raisedBy(r.run);
        EXPECT_EQ(e.number, err::PermissionDenied) << e.description.toStdString();
        EXPECT_TRUE(e.description.startsWith(QStringLiteral("Kein Zugriff: '%1'\n").arg(named)))
            << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(cause)) << e.description.toStdString();
    }
}

}   // namespace

TEST(RefusedJournals, AJournalTheUserMayNotReadOrWriteIsNamedAndNothingIsWritten)
{
    if (OtherUser::ranInstead())
        return;
    LocaleScope german(QLocale::German);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VANT.mdb")), journal = file + QStringLiteral("-journal");
    sql(file, QStringLiteral("CREATE TABLE E1 (ID INTEGER, KOM TEXT);"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                             "INSERT INTO E1 SELECT i, NULL FROM n;"));
    interruptWrite(file, QStringLiteral("UPDATE E1 SET KOM = hex(randomblob(300));"));
    const QByteArray project = contents(file), left = contents(journal);
    const QString source = dir.filePath(QStringLiteral("other.mdb"));
    sql(source, QStringLiteral("CREATE TABLE E1 (ID INTEGER, KOM TEXT);"));
    for (const JournalRefusal &m : kJournalRefusals) {
        SCOPED_TRACE(testing::Message() << "journal " << std::oct << m.mode);
        ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), m.mode), 0);
        expectRefused(file, source, Every, journal,
                      QString::fromUtf8(m.cause).arg(journal, vnt::texts::ownerName(::geteuid())));
        ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0644), 0);
        EXPECT_EQ(contents(file), project);
        EXPECT_EQ(contents(journal), left);
    }
}

// The log and the shared memory of a database in WAL mode, whose last commit lies in the log alone:
// one this user may not read keeps the database from being read at all, whatever else this user may
// not write, and is named with its owner and that cause; one this user may only read is named at
// the write it keeps out. Nothing is written.
TEST(RefusedJournals, ALogOrSharedMemoryTheUserMayNotReadOrWriteIsNamedAndNothingIsWritten)
{
    if (OtherUser::ranInstead())
        return;
    LocaleScope german(QLocale::German);
    const char *const cannotRead = "Dieser Benutzer darf %1 %2 (Eigentümer: %3) nicht lesen.";
    const char *const cannotWrite = "Dieser Benutzer darf in %1 %2 (Eigentümer: %3) nicht schreiben.";
    const struct {
        std::vector<std::pair<const char *, mode_t>> modes;
        const char *named;
        const char *cause;
        int reaches;
    } cases[] = {
        {{{"-wal", 0000}}, "-wal", cannotRead, Every},
        {{{"-shm", 0000}}, "-shm", cannotRead, Every},
        {{{"-wal", 0444}, {"-shm", 0000}}, "-shm", cannotRead, Every},
        {{{"", 0444}, {"-wal", 0000}}, "-wal", cannotRead, Reads},
        {{{"", 0444}, {"-wal", 0444}, {"-shm", 0000}}, "-shm", cannotRead, Reads},
        {{{"-shm", 0444}}, "-shm", cannotWrite, Save},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("VANT.mdb")), source = dir.filePath(QStringLiteral("other.mdb"));
        sql(file, QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE E1 (ID INTEGER, KOM TEXT);"));
        leaveLog(file, QStringLiteral("INSERT INTO E1 VALUES (1, 'A');"));
        sql(source, QStringLiteral("CREATE TABLE E1 (ID INTEGER, KOM TEXT);"));
        const QString named = file + QLatin1String(c.named);
        const QString what = QString::fromUtf8(QByteArray(c.named) == "-wal" ? "das Protokoll" : "den gemeinsamen Speicher");
        const QString cause = QString::fromUtf8(c.cause).arg(what, named, vnt::texts::ownerName(::geteuid()));
        QMap<QString, QByteArray> before;
        for (const char *beside : {"", "-wal", "-shm"})
            before[file + QLatin1String(beside)] = contents(file + QLatin1String(beside));
        for (const auto &[beside, mode] : c.modes)
            ASSERT_EQ(::chmod(QFile::encodeName(file + QLatin1String(beside)).constData(), mode), 0);
        testing::Message modes;
        for (const auto &[beside, mode] : c.modes)
            modes << "VANT.mdb" << beside << " " << std::oct << mode << "; ";
        SCOPED_TRACE(modes);
        expectRefused(file, source, c.reaches, named, cause);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            ASSERT_EQ(::chmod(QFile::encodeName(it.key()).constData(), 0644), 0);
            EXPECT_EQ(contents(it.key()), it.value()) << it.key().toStdString();
        }
    }
}
