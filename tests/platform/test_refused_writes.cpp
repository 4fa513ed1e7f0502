// A write into a database this user cannot write, through a connection opened before or after the
// refusal came: the file, the folder it lies in or a folder on its way, or a disk that can only be
// read. Each is named with its cause, once for the whole unit, which keeps nothing of its writes;
// never the engine's bare "readonly database". Root writes into any folder and file: run as root,
// the test runs again as another user, and the disk that can only be read is taken as root.
#include "common/AccessRefusals.h"
#include "common/OtherUser.h"
#include "common/RawSql.h"
#include "common/ReadOnlyFolder.h"
#include "platform/FailureTexts.h"
#include "platform/db/Database.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace vnt;

namespace {

// A lone write, then a unit of two writes, into the database on cnn: both end on one failure of
// number 70 whose text holds every piece of `tells`.
void expectRefusedNamed(const db::ConnectionPtr &cnn, const QStringList &tells)
{
    const auto expectTells = [&](const VbError &e) {
        EXPECT_EQ(e.number, err::PermissionDenied) << e.description.toStdString();
        ASSERT_TRUE(e.failure) << e.description.toStdString();
        EXPECT_EQ(e.failure->number, err::PermissionDenied);
        for (const QString &piece : tells)
            EXPECT_TRUE(e.failure->description.contains(piece)) << e.failure->description.toStdString();
        EXPECT_FALSE(e.failure->description.contains(QStringLiteral("readonly database")))
            << e.failure->description.toStdString();
    };
    try {
        cnn->Execute(QStringLiteral("UPDATE T SET A = 2"));
        ADD_FAILURE() << "the lone write went through";
    } catch (const VbError &e) {
        expectTells(e);
    }
    std::shared_ptr<Failure> first;
    {
        db::TransactionScope unit(*cnn);
        for (const char *write : {"INSERT INTO T VALUES (3)", "UPDATE T SET A = 4"}) {
            try {
                cnn->Execute(QString::fromLatin1(write));
                ADD_FAILURE() << write << " went through";
            } catch (const VbError &e) {
                expectTells(e);
                if (!first)
                    first = e.failure;
                EXPECT_EQ(e.failure, first) << "one failure for the whole unit: " << write;
            }
        }
        EXPECT_TRUE(unit.failed());
    }
    cnn->Close();
}

// Nothing of the refused writes reached the file.
void expectUntouched(const QString &file)
{
    EXPECT_EQ(test::scalar(file, QStringLiteral("SELECT group_concat(A) FROM T")), QStringLiteral("1"));
}

}   // namespace

TEST(RefusedWrites, AFileOrFolderThisUserCannotWriteIsNamedOnceForTheUnit)
{
    if (test::OtherUser::ranInstead({{"VANTREL_TEST_LOCALE", "de_DE"}}))
        return;
    for (const auto &c : test::kAccessRefusals) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("DATEN")), file = folder + QStringLiteral("/ARCHIV.mdb");
        ASSERT_TRUE(QDir().mkpath(folder));
        test::sql(file, QStringLiteral("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1);"));
        const auto refuse = [&] {
            ASSERT_TRUE(QFile::setPermissions(file, c.file));
            ASSERT_TRUE(QFile::setPermissions(folder, c.folder));
        };
        if (c.beforeOpen)
            refuse();
        const db::ConnectionPtr cnn = db::openDatabase(file);
        if (!c.beforeOpen)
            refuse();
        // The user owns what refuses them: they are told to give themselves the right, not sent to
        // its owner, who is they.
        expectRefusedNamed(cnn, {c.told(folder, file),
                                 QString::fromUtf8("Sie sind der Eigentümer: geben Sie sich das Recht (chmod u+rw")});
        QFile::setPermissions(folder, test::kOpenFolder);
        expectUntouched(file);
    }
}

// Where another user owns what refuses this one, the box sends them to that owner by name.
TEST(RefusedWrites, AFolderAnotherUserOwnsSendsThisUserToItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("DATEN"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), test::OtherUser::kId, gid_t(-1)), 0);
    const QString told = texts::folderClosed(folder, folder + QStringLiteral("/ARCHIV.mdb"));
    EXPECT_TRUE(told.contains(QStringLiteral("vom Eigentümer (%1)").arg(test::OtherUser::name()))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("chmod"))) << told.toStdString();
}

// The disk under the folder made read only while a connection is open on a file there, as a share
// remounted or an error of the file system does: that disk is named as one that can only be read.
TEST(RefusedWrites, ADiskMadeReadOnlyIsNamedAsSuch)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("DATEN")), file = folder + QStringLiteral("/ARCHIV.mdb");
    ASSERT_TRUE(QDir().mkpath(folder));
    test::sql(file, QStringLiteral("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1);"));
    const db::ConnectionPtr cnn = db::openDatabase(file);
    {
        const test::ReadOnlyFolder readOnly(folder);
        if (!readOnly.readOnly())
            GTEST_SKIP() << "this process may mount no folder read only";
        expectRefusedNamed(cnn, {QString::fromUtf8(test::texts::kDiskReadOnly).arg(folder), file});
    }
    expectUntouched(file);
}
