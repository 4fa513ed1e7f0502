// The journal a write cut off left beside a database, which this user may not read or may not
// write: whatever reaches the database first has that journal rolled back, and is refused with
// the journal named and why, never the database this user can write; nothing is written. Root
// reads and writes every file: run as root, the test runs again as another user.
#include "common/FileBytes.h"
#include "common/HotJournal.h"
#include "common/OtherUser.h"
#include "common/RawSql.h"
#include "common/TestSupport.h"
#include "platform/NotAFile.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/errors.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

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
    const struct {
        mode_t mode;
        const char *cause;
    } modes[] = {{0000, "Dieser Benutzer darf das Journal %1 (Eigentümer: %2) nicht lesen."},
                 {0444, "Dieser Benutzer darf in das Journal %1 (Eigentümer: %2) nicht schreiben."}};
    const struct {
        const char *what;
        std::function<void()> reach;
    } reaches[] = {
        {"the database opened", [&] { db::openDatabase(file); }},
        {"its check", [&] { db::databaseDefect(file); }},
        {"its version", [&] { db::contentVersion(file); }},
        {"a Save into it", [&] { db::writeDatabaseOver(source, file, db::kWhateverItHolds, nullptr); }},
    };
    for (const auto &m : modes) {
        ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), m.mode), 0);
        for (const auto &r : reaches) {
            SCOPED_TRACE(testing::Message() << r.what << ", journal " << std::oct << m.mode);
            try {
                r.reach();
                ADD_FAILURE() << "reached";
            } catch (const VbError &e) {
                EXPECT_EQ(e.number, err::PermissionDenied) << e.description.toStdString();
                EXPECT_TRUE(e.description.startsWith(QStringLiteral("Permission denied: '%1'\n").arg(journal)))
                    << e.description.toStdString();
                EXPECT_TRUE(e.description.contains(QString::fromUtf8(m.cause).arg(journal, ownerName(::geteuid()))))
                    << e.description.toStdString();
            }
        }
        ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0644), 0);
        EXPECT_EQ(contents(file), project);
        EXPECT_EQ(contents(journal), left);
    }
}
