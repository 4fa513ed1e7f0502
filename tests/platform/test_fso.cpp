// File operations: what they leave behind, and the run-time error each failure raises.
#include "common/ErrorOf.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include "platform/errors.h"
#include "platform/fso.h"

using vnt::FileSystemObject;
using vnt::test::errorOf;

namespace {

// Builds a fixture file and closes it when f goes out of scope. A failed open ends only this
// helper, not the calling test, so the test goes on and fails later on the file's contents.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Returns "<missing>" rather than an empty array when the file cannot be opened, so a failed
// EXPECT_EQ shows that the file was absent instead of showing that it was empty.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Clears every write bit, so the operation under test meets a file it may not change. The loop in
// OperationsAndTheirFailures gives owner write back after each case.
void makeReadOnly(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Describes one operation, the error number it must end with, and an optional check of the folder
// afterwards.
struct Case {
    const char *name;
    std::function<void(const QString &dir, const FileSystemObject &fso)> run;
    int error;                                   // 0: the operation succeeds
    // Left empty ({}) where only the error number matters; the loop skips calling it then.
    std::function<void(const QString &dir)> check;   // what must hold afterwards
};

} // namespace

TEST(FileSystemObject, OperationsAndTheirFailures)
{
    // Every case starts from the same fixture: a.mdb holding "AAAA", b.mdb holding "BB", and an
    // empty folder sub. The last test pairs these same failures with descriptions: 53 with File
    // not found, 76 with Path not found, 70 with Permission denied and 58 with File already
    // exists.
    const std::vector<Case> cases = {
        {"copy replaces an existing file", [](auto d, auto &fso) { fso.CopyFile(d + "/a.mdb", d + "/b.mdb", true); }, 0,
         [](auto d) { EXPECT_EQ(read(d + "/b.mdb"), "AAAA"); EXPECT_EQ(read(d + "/a.mdb"), "AAAA"); }},
        {"copy to a new file", [](auto d, auto &fso) { fso.CopyFile(d + "/a.mdb", d + "/new.mdb"); }, 0,
         [](auto d) { EXPECT_EQ(read(d + "/new.mdb"), "AAAA"); EXPECT_EQ(QDir(d).entryList(QDir::Files).size(), 3); }},
        {"copy of a missing source", [](auto d, auto &fso) { fso.CopyFile(d + "/none.mdb", d + "/b.mdb"); }, 53,
         [](auto d) { EXPECT_EQ(read(d + "/b.mdb"), "BB"); }},
        {"copy into a missing folder", [](auto d, auto &fso) { fso.CopyFile(d + "/a.mdb", d + "/nofolder/b.mdb"); }, 76, {}},
        {"copy without overwrite onto a file", [](auto d, auto &fso) { fso.CopyFile(d + "/a.mdb", d + "/b.mdb", false); }, 58,
         [](auto d) { EXPECT_EQ(read(d + "/b.mdb"), "BB"); }},
        {"copy onto itself keeps the file", [](auto d, auto &fso) { fso.CopyFile(d + "/a.mdb", d + "/a.mdb"); }, 70,
         [](auto d) { EXPECT_EQ(read(d + "/a.mdb"), "AAAA"); }},
        {"copy onto a read-only file", [](auto d, auto &fso) { makeReadOnly(d + "/b.mdb"); fso.CopyFile(d + "/a.mdb", d + "/b.mdb"); }, 70,
         [](auto d) { EXPECT_EQ(read(d + "/b.mdb"), "BB"); }},
        {"copy onto a link replaces the linked file",
         [](auto d, auto &fso) { QFile::link(d + "/b.mdb", d + "/link.mdb"); fso.CopyFile(d + "/a.mdb", d + "/link.mdb"); }, 0,
         [](auto d) { EXPECT_EQ(read(d + "/b.mdb"), "AAAA"); EXPECT_FALSE(QFileInfo(d + "/link.mdb").symLinkTarget().isEmpty()); }},
        {"copy onto a folder", [](auto d, auto &fso) { fso.CopyFile(d + "/a.mdb", d + "/sub"); }, 70, {}},
        {"copy removes what interrupted copies to the same file left",
         [](auto d, auto &fso) {
             // The first two names belong to copies into b.mdb and must be gone afterwards. The
             // a.mdb scratch file belongs to another target and must stay, so the expected list is
             // exactly a.mdb, a.mdb.vnt-copy0 and b.mdb. sub is left out because only files are
             // listed.
             for (const char *left : {"/b.mdb.vnt-copy0", "/b.mdb.vnt-copy7-journal", "/a.mdb.vnt-copy0"})
                 write(d + left, "x");
             // The overwrite flag is omitted and b.mdb is still replaced. The read-only case also
             // fails with 70 rather than the 58 that overwrite false gives, so the default allows
             // replacing.
             fso.CopyFile(d + "/a.mdb", d + "/b.mdb");
         },
         0, [](auto d) { EXPECT_EQ(QDir(d).entryList(QDir::Files), QStringList({"a.mdb", "a.mdb.vnt-copy0", "b.mdb"})); }},
        {"delete", [](auto d, auto &fso) { fso.DeleteFile(d + "/a.mdb"); }, 0, [](auto d) { EXPECT_FALSE(QFile::exists(d + "/a.mdb")); }},
        {"delete a missing file", [](auto d, auto &fso) { fso.DeleteFile(d + "/none.mdb"); }, 53, {}},
        {"delete a read-only file", [](auto d, auto &fso) { makeReadOnly(d + "/a.mdb"); fso.DeleteFile(d + "/a.mdb"); }, 70,
         [](auto d) { EXPECT_TRUE(QFile::exists(d + "/a.mdb")); }},
        {"delete a read-only file by force", [](auto d, auto &fso) { makeReadOnly(d + "/a.mdb"); fso.DeleteFile(d + "/a.mdb", true); }, 0,
         [](auto d) { EXPECT_FALSE(QFile::exists(d + "/a.mdb")); }},
        {"delete a folder as a file", [](auto d, auto &fso) { fso.DeleteFile(d + "/sub"); }, 53, [](auto d) { EXPECT_TRUE(QDir(d + "/sub").exists()); }},
        {"move to a new name", [](auto d, auto &fso) { fso.MoveFile(d + "/a.mdb", d + "/c.mdb"); }, 0,
         [](auto d) { EXPECT_EQ(read(d + "/c.mdb"), "AAAA"); EXPECT_FALSE(QFile::exists(d + "/a.mdb")); }},
        {"move onto an existing file", [](auto d, auto &fso) { fso.MoveFile(d + "/a.mdb", d + "/b.mdb"); }, 58,
         [](auto d) { EXPECT_EQ(read(d + "/a.mdb"), "AAAA"); EXPECT_EQ(read(d + "/b.mdb"), "BB"); }},
        {"move of a missing file", [](auto d, auto &fso) { fso.MoveFile(d + "/none.mdb", d + "/c.mdb"); }, 53, {}},
        {"move into a missing folder", [](auto d, auto &fso) { fso.MoveFile(d + "/a.mdb", d + "/nofolder/c.mdb"); }, 76,
         [](auto d) { EXPECT_TRUE(QFile::exists(d + "/a.mdb")); }},
        {"create a folder", [](auto d, auto &fso) { fso.CreateFolder(d + "/JPG"); }, 0, [](auto d) { EXPECT_TRUE(QDir(d + "/JPG").exists()); }},
        {"create an existing folder", [](auto d, auto &fso) { fso.CreateFolder(d + "/sub"); }, 58, {}},
        {"create a folder in a missing one", [](auto d, auto &fso) { fso.CreateFolder(d + "/no/JPG"); }, 76,
         [](auto d) { EXPECT_FALSE(QDir(d + "/no").exists()); }},
        {"make a folder that is there by then", [](auto d, auto &fso) { EXPECT_FALSE(fso.MakeFolder(d + "/sub")); }, 0,
         [](auto d) { EXPECT_TRUE(QDir(d + "/sub").exists()); }},
        {"make a folder where a file has the name", [](auto d, auto &fso) { fso.MakeFolder(d + "/a.mdb"); }, 58,
         [](auto d) { EXPECT_EQ(read(d + "/a.mdb"), "AAAA"); }},
        {"make a folder", [](auto d, auto &fso) { EXPECT_TRUE(fso.MakeFolder(d + "/JPG/")); }, 0,
         [](auto d) { EXPECT_TRUE(QDir(d + "/JPG").exists()); }},
        {"size of a missing file", [](auto d, auto &fso) { fso.FileSize(d + "/none.mdb"); }, 53, {}},
        {"size of a folder", [](auto d, auto &fso) { fso.FileSize(d + "/sub"); }, 53, {}},
    };
    // Each case gets its own temporary folder, removed at the end of the iteration, so no case
    // sees files or permission changes left by another.
    for (const Case &c : cases) {
        // Tags every failure inside this iteration with the case's name.
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString d = tmp.path();
        write(d + "/a.mdb", "AAAA");
        write(d + "/b.mdb", "BB");
        QDir(d).mkdir("sub");
        FileSystemObject fso;
        // Compares the error number errorOf reports for the run with the expected one; success
        // cases expect 0. The check below runs even when the number differs, so both findings are
        // reported.
        EXPECT_EQ(errorOf([&] { c.run(d, fso); }), c.error);
        if (c.check)
            c.check(d);
        // Gives back owner write that makeReadOnly took, before the temporary folder is removed.
        QFile::setPermissions(d + "/a.mdb", QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(d + "/b.mdb", QFile::ReadOwner | QFile::WriteOwner);
    }
}

// A folder is never a file and an empty path is neither. FolderExists accepts a trailing slash,
// and FileSize gives the byte count, here 1234 from the bytes written.
TEST(FileSystemObject, ExistenceAndSize)
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    write(d + "/VANT.mdb", QByteArray(1234, 'x'));
    QDir(d).mkdir("BENUTZER");
    FileSystemObject fso;
    EXPECT_TRUE(fso.FileExists(d + "/VANT.mdb"));
    EXPECT_FALSE(fso.FileExists(d + "/BENUTZER"));      // a folder is no file
    EXPECT_FALSE(fso.FileExists(d + "/none.mdb"));
    EXPECT_FALSE(fso.FileExists(""));
    EXPECT_TRUE(fso.FolderExists(d + "/BENUTZER"));
    EXPECT_TRUE(fso.FolderExists(d + "/BENUTZER/"));
    EXPECT_FALSE(fso.FolderExists(d + "/VANT.mdb"));
    EXPECT_FALSE(fso.FolderExists(""));
    EXPECT_EQ(fso.FileSize(d + "/VANT.mdb"), 1234);
}

// One trailing slash is ignored, so "/opt/vant/BIN/" gives parent "/opt/vant" and name "BIN". The
// base name drops only the last extension: "x.tar.gz" gives "x.tar". The root gives empty parent,
// name and base with drive "/", and a relative path has an empty drive.
TEST(FileSystemObject, PathNames)
{
    FileSystemObject fso;
    struct { const char *path, *parent, *name, *base, *drive; } cases[] = {
        {"/opt/vant/BIN/VANT", "/opt/vant/BIN", "VANT", "VANT", "/"},
        {"/opt/vant/BIN/", "/opt/vant", "BIN", "BIN", "/"},
        {"/home/u/Projekte/TE0000.00", "/home/u/Projekte", "TE0000.00", "TE0000", "/"},
        {"/home/u/BENUTZER/U/VANT.mdb", "/home/u/BENUTZER/U", "VANT.mdb", "VANT", "/"},
        {"/VANT.mdb", "/", "VANT.mdb", "VANT", "/"},
        {"/", "", "", "", "/"},
        {"VANT.mdb", "", "VANT.mdb", "VANT", ""},
        {"daten/x.tar.gz", "daten", "x.tar.gz", "x.tar", ""},
    };
    // Each path is checked by all four functions, so one case shows how they split the same path.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fso.GetParentFolderName(c.path), c.parent);
        EXPECT_EQ(fso.GetFileName(c.path), c.name);
        EXPECT_EQ(fso.GetBaseName(c.path), c.base);
        EXPECT_EQ(fso.GetDriveName(c.path), c.drive);
    }
}

// A failure's box is often all the user learns of it: the description keeps the text users know
// by the number and names the file or folder, the missing folder where a path breaks off, and
// never a scratch file the user has not heard of.
TEST(FileSystemObject, FailuresNameTheFileOrFolder)
{
    // The third member holds the exact description text the raised VbError must carry.
    struct {
        const char *name;
        std::function<void(const QString &, const FileSystemObject &)> run;
        const char *description;   // "<dir>" stands for the test's folder
    } cases[] = {
        {"copy into a missing folder", [](auto d, auto &fso) { fso.CopyFile(d + "/a.mdb", d + "/gone/b.mdb"); },
         "Path not found: <dir>/gone"},
        {"folder in a missing folder", [](auto d, auto &fso) { fso.CreateFolder(d + "/gone/JPG"); },
         "Path not found: <dir>/gone"},
        {"copy of a missing source", [](auto d, auto &fso) { fso.CopyFile(d + "/none.mdb", d + "/b.mdb"); },
         "File not found: <dir>/none.mdb"},
        {"copy onto a read-only file",
         [](auto d, auto &fso) {
             // b.mdb is made read-only first, so the copy fails on the target and the description
             // must name b.mdb.
             makeReadOnly(d + "/b.mdb");
             fso.CopyFile(d + "/a.mdb", d + "/b.mdb");
         },
         "Permission denied: <dir>/b.mdb"},
        {"delete a missing file", [](auto d, auto &fso) { fso.DeleteFile(d + "/none.mdb"); },
         "File not found: <dir>/none.mdb"},
        {"move onto an existing file", [](auto d, auto &fso) { fso.MoveFile(d + "/a.mdb", d + "/b.mdb"); },
         "File already exists: <dir>/b.mdb"},
        {"put a missing scratch file in place",
         [](auto d, auto &fso) { fso.PutInPlace(d + "/b.mdb.vnt-copy0", d + "/b.mdb"); },
         "File not found: <dir>/b.mdb"},
    };
    // Uses the same fixture as OperationsAndTheirFailures, except that no sub folder is made.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString d = tmp.path();
        write(d + "/a.mdb", "AAAA");
        write(d + "/b.mdb", "BB");
        QString description = "<none>";
        try {
            // A temporary FileSystemObject binds to the const reference parameter and lives until
            // the call returns.
            c.run(d, FileSystemObject());
        } catch (const vnt::VbError &e) {
            description = e.description;
        }
        // The expected text names b.mdb even for PutInPlace, so the description may name the
        // target but never the scratch file.
        EXPECT_EQ(description, QString(c.description).replace("<dir>", d));
        // Gives back owner write taken by the read-only case before the folder is removed.
        QFile::setPermissions(d + "/b.mdb", QFile::ReadOwner | QFile::WriteOwner);
    }
}
