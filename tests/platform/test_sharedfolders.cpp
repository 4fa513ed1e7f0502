// One installation used by two users, root and another (nobody). The folders and files the program
// makes inside a shared project folder are as shared as that folder, so that the other user's
// screen copies and Saves go into what the first one made; a folder this user cannot write is
// named, with the cause.
#include "common/FileBytes.h"
#include "common/OtherUser.h"
#include "common/QStringPrint.h"
#include "common/RawSql.h"
#include "platform/WholeFile.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/errors.h"
#include "platform/fso.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

const char *const kProject = "VANTREL_SHARED_PROJECT";   // the project folder both users write into

void makeProject(const QString &file, const QString &who)
{
    sql(file, QStringLiteral("CREATE TABLE WHO (NAME TEXT); INSERT INTO WHO VALUES ('%1');").arg(who));
}

// A projects folder under a folder every user may pass through, and its project folder, with the
// mode and group given.
QString projectFolder(const QTemporaryDir &dir, mode_t mode, gid_t group)
{
    const QString project = dir.filePath("PROJEKTE/Demo");
    EXPECT_TRUE(QDir().mkpath(project));
    for (const QString &passed : {dir.path(), dir.filePath("PROJEKTE")})
        ::chmod(QFile::encodeName(passed).constData(), 0755);
    EXPECT_EQ(::chown(QFile::encodeName(project).constData(), 0, group), 0);
    EXPECT_EQ(::chmod(QFile::encodeName(project).constData(), mode), 0);
    return project;
}

// What the other user was told of each of its steps, in order.
QStringList otherUsersDay(const QString &project)
{
    // The other user speaks German, whatever the locale of this run.
    const OtherUser::Run run =
        OtherUser::run("SharedFolders.DISABLED_OtherUsersDay", {{kProject, project}, {"VANTREL_TEST_LOCALE", "de_DE"}});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    QStringList told;
    for (const QString &line : run.output.split('\n'))
        if (line.startsWith('@'))
            told << line.mid(1);
    return told;
}

}   // namespace

// Root's screen copy makes the project's picture folder, and root's Save makes the project anew;
// the other user then puts a screen copy of its own there, replaces root's (having agreed to) and
// saves into root's project. A folder others may write into and a group folder (setgid, the group
// the other user is in) are shared alike.
TEST(SharedFolders, WhatOneUserMakesInASharedFolderTheOtherWritesInto)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root starts a process as another user";
    for (const SharedSite &site : kSharedSites) {
        SCOPED_TRACE(site.what);
        QTemporaryDir dir, own;
        const QString project = projectFolder(dir, site.folder, site.group);
        FileSystemObject().CreateFolder(project + "/JPG");
        ASSERT_TRUE(writeWholeFileOver(project + "/JPG/KOPIE-A.bmp", "A", {}));
        makeProject(own.filePath("VANT.mdb"), "ROOT");
        ASSERT_EQ(db::writeDatabaseOver(own.filePath("VANT.mdb"), project + "/VANT.mdb", -1, nullptr),
                  db::Overwrite::Written);
        EXPECT_EQ(otherUsersDay(project), (QStringList{"written", "written", "written"}));
        EXPECT_EQ(contents(project + "/JPG/KOPIE-B.bmp"), "B");
        EXPECT_EQ(contents(project + "/JPG/KOPIE-A.bmp"), "B");
        EXPECT_EQ(scalar(project + "/VANT.mdb", "SELECT NAME FROM WHO"), "NOBODY");
        struct stat jpg {};
        ASSERT_EQ(::stat(QFile::encodeName(project + "/JPG").constData(), &jpg), 0);
        EXPECT_EQ(jpg.st_mode & 0022, site.folder & 0022) << "as shared as its folder, and no more";
    }
}

// A picture folder another user made that this one cannot write (one made before the program
// shared what it makes, or narrowed since): the screen copy is refused naming that folder, and why.
TEST(SharedFolders, AFolderTheUserCannotWriteIsNamedWithTheCause)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root starts a process as another user";
    QTemporaryDir dir;
    const QString project = projectFolder(dir, 0777, 0);
    ASSERT_TRUE(QDir().mkdir(project + "/JPG"));
    ASSERT_EQ(::chmod(QFile::encodeName(project + "/JPG").constData(), 0755), 0);
    const QStringList told = otherUsersDay(project);
    ASSERT_EQ(told.size(), 3);
    EXPECT_TRUE(told[0].startsWith(
        QString("error\t70\tIn den Ordner %1/JPG kann keine Datei geschrieben werden: dieser Benutzer darf "
                "dort nicht schreiben. %1/JPG/KOPIE-B.bmp wurde nicht geschrieben.")
            .arg(project)))
        << told[0].toStdString();
    EXPECT_EQ(QDir(project + "/JPG").entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Run as the other user by the tests above: a screen copy of its own into the project's picture
// folder, one over root's that it agreed to replace, and a Save into the project.
TEST(SharedFolders, DISABLED_OtherUsersDay)
{
    const QString project = qEnvironmentVariable(kProject);
    ASSERT_FALSE(project.isEmpty());
    QTemporaryDir own;
    makeProject(own.filePath("VANT.mdb"), "NOBODY");
    const std::function<bool()> steps[] = {
        [&] { return writeWholeFileOver(project + "/JPG/KOPIE-B.bmp", "B", {}); },
        [&] {
            const QString root = project + "/JPG/KOPIE-A.bmp";
            return writeWholeFileOver(root, "B", FileStamp::of(root));
        },
        [&] {
            const QString target = project + "/VANT.mdb";
            return db::writeDatabaseOver(own.filePath("VANT.mdb"), target, db::contentVersion(target), nullptr)
                   == db::Overwrite::Written;
        },
    };
    for (const auto &step : steps) {
        try {
            std::cout << (step() ? "@written" : "@changed") << std::endl;
        } catch (const VbError &e) {
            std::cout << "@error\t" << e.number << "\t" << QString(e.description).replace('\n', ' ').toStdString()
                      << std::endl;
        }
    }
}
