// A file behind a folder this user may not enter: whatever reaches for it is refused with that
// folder named and why, never told that the file is not there. Root enters every folder: run as
// root, the test runs again as another user.
#include "common/ErrorOf.h"
#include "common/OtherUser.h"
#include "common/RawSql.h"
#include "platform/db/Database.h"
#include "platform/errors.h"
#include "platform/fso.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace vnt;

TEST(ClosedFolders, AFileBehindAFolderThisUserMayNotEnterNamesThatFolder)
{
    if (test::OtherUser::ranInstead())
        return;
    QTemporaryDir dir;
    const QString closed = dir.filePath(QStringLiteral("DATEN")), file = closed + QStringLiteral("/ARCHIV.mdb");
    ASSERT_TRUE(QDir().mkpath(closed));
    test::sql(file, QStringLiteral("CREATE TABLE T (A INTEGER);"));
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::Permissions()));
    FileSystemObject fso;
    const struct {
        const char *what;
        std::function<void()> reach;
    } cases[] = {
        {"the database opened", [&] { db::openDatabase(file); }},
        {"its size", [&] { fso.FileSize(file); }},
        {"a copy of it", [&] { fso.CopyFile(file, dir.filePath(QStringLiteral("copy.mdb"))); }},
        {"its removal", [&] { fso.DeleteFile(file); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const VbError e = test::raisedBy(c.reach);
        EXPECT_EQ(e.number, err::PermissionDenied) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(closed + QLatin1Char('\n'))) << e.description.toStdString();
    }
    QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
