// Links and folders of other users on the way to a file: which the program follows, which user
// folder it takes for the user's own, and that a write refused for them leaves nothing behind.
#include "common/OtherUser.h"
#include "common/QStringPrint.h"
#include "platform/LinkOwners.h"
#include "platform/WholeFile.h"
#include "platform/errors.h"
#include "platform/fso.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class LinkOwners : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root makes a link another user's";
        d = tmp.path();
        QDir().mkpath(d + "/home");   // the user's own place elsewhere
        QDir().mkpath(d + "/shared");
        ::chmod(QFile::encodeName(d + "/shared").constData(), 0777);   // where every user writes
    }
    QTemporaryDir tmp;
    QString d;
};

} // namespace

// A link is followed where it is this user's or the folder's owner's, wherever on the way it
// stands and however it is reached; another's is named, with whose it is.
TEST_F(LinkOwners, AnotherUsersLinkOnTheWayIsNamedWithItsOwner)
{
    struct Case {
        const char *what;
        std::function<void()> lay;
        QString path, refused;   // refused: "" where the way is followed
    };
    const Case cases[] = {
        {"another's link as the last name",
         [&] { ASSERT_TRUE(OtherUser::link(d + "/home/missing.mdb", d + "/shared/VANT.mdb")); }, "shared/VANT.mdb",
         "shared/VANT.mdb"},
        {"another's link to an existing file",
         [&] {
             write(d + "/home/mine.mdb", "mine");
             ASSERT_TRUE(OtherUser::link(d + "/home/mine.mdb", d + "/shared/VANT.mdb"));
         },
         "shared/VANT.mdb", "shared/VANT.mdb"},
        {"another's link as a folder on the way", [&] { ASSERT_TRUE(OtherUser::link(d + "/home", d + "/shared/VA")); },
         "shared/VA/VANT.mdb", "shared/VA"},
        {"this user's link to another's",
         [&] {
             ASSERT_TRUE(OtherUser::link(d + "/home/x.mdb", d + "/shared/b.mdb"));
             QFile::link(d + "/shared/b.mdb", d + "/shared/a.mdb");
         },
         "shared/a.mdb", "shared/b.mdb"},
        {"another's link reached through '..'",
         [&] {
             ASSERT_TRUE(OtherUser::link(d + "/home", d + "/shared/VA"));
             QDir().mkpath(d + "/shared/P");
         },
         "shared/P/../VA/x", "shared/VA"},
        {"another's link in a folder not others' to write now",
         [&] { ASSERT_TRUE(OtherUser::link(d + "/home/x", d + "/home/planted")); }, "home/planted", "home/planted"},
        {"this user's own link", [&] { QFile::link(d + "/home", d + "/shared/VA"); }, "shared/VA/VANT.mdb", ""},
        {"the link of a subfolder's owner, a user like any other",
         [&] {
             QDir().mkpath(d + "/shared/P");
             ASSERT_TRUE(OtherUser::giveAway(d + "/shared/P"));
             ASSERT_TRUE(OtherUser::link(d + "/home", d + "/shared/P/L"));
         },
         "shared/P/L/x", "shared/P/L"},
        {"the installation owner's link",
         [&] {
             ASSERT_TRUE(OtherUser::giveAway(d + "/shared"));
             ASSERT_TRUE(OtherUser::link(d + "/home", d + "/shared/L"));
         },
         "shared/L/x", ""},
        {"a relative link of this user's",
         [&] {
             QDir().mkpath(d + "/shared/real");
             QFile::link("real", d + "/shared/rel");
         },
         "shared/rel/VANT.mdb", ""},
        {"a name not there yet", [] {}, "shared/none/VANT.mdb", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(d + "/shared").removeRecursively();
        QDir().mkpath(d + "/shared");
        ::chmod(QFile::encodeName(d + "/shared").constData(), 0777);
        QFile::remove(d + "/home/planted");
        c.lay();
        door::setInstallationRoot(d + "/shared");
        const PathRefusal r = refusedLink(d + "/" + c.path);
        door::setInstallationRoot(QString());
        if (c.refused.isEmpty()) {
            EXPECT_FALSE(r) << r.text().toStdString();
            continue;
        }
        ASSERT_TRUE(bool(r));
        EXPECT_EQ(r.kind, PathRefusal::OthersLink);
        EXPECT_EQ(r.name, d + "/" + c.refused);
        EXPECT_TRUE(r.text().contains(d + "/" + c.refused) && r.text().contains(OtherUser::name()))
            << r.text().toStdString();
    }
}

// The user's folder is a folder of this user's that nobody else may write, reached only by links
// the user may follow; one not there yet is no refusal (it is made so).
TEST_F(LinkOwners, TheUsersFolderIsTheUsersAlone)
{
    struct Case {
        const char *what;
        std::function<void(const QString &folder)> lay;
        PathRefusal::Kind kind;
        bool ownerIsOther;
    };
    const Case cases[] = {
        {"a private folder of the user's",
         [](const QString &f) {
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 0755);
         },
         PathRefusal::None, false},
        {"not there yet", [](const QString &) {}, PathRefusal::None, false},
        {"the user's own link to a private folder", [&](const QString &f) { QFile::link(d + "/home", f); },
         PathRefusal::None, false},
        {"the group may write it",
         [](const QString &f) {
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 02775);
         },
         PathRefusal::OthersMayWrite, false},
        {"others may write it",
         [](const QString &f) {
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 0757);
         },
         PathRefusal::OthersMayWrite, false},
        {"another user's folder",
         [](const QString &f) {
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 0755);
             ASSERT_TRUE(OtherUser::giveAway(f));
         },
         PathRefusal::OthersFolder, true},
        {"another user's link", [&](const QString &f) { ASSERT_TRUE(OtherUser::link(d + "/home", f)); },
         PathRefusal::OthersLink, true},
        {"another user's file",
         [](const QString &f) {
             write(f, "x");
             ASSERT_TRUE(OtherUser::giveAway(f));
         },
         PathRefusal::NotAFolder, true},
        {"in another user's folder where others may rename it",
         [&](const QString &f) {
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 0755);
             ::chmod(QFile::encodeName(d + "/shared").constData(), 0777);
             ASSERT_TRUE(OtherUser::giveAway(d + "/shared"));
         },
         PathRefusal::OthersMayRename, true},
        {"not there yet, where others may rename it",
         [&](const QString &) {
             ::chmod(QFile::encodeName(d + "/shared").constData(), 0777);
             ASSERT_TRUE(OtherUser::giveAway(d + "/shared"));
         },
         PathRefusal::OthersMayRename, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = d + "/shared/VA";
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        ::chown(QFile::encodeName(d + "/shared").constData(), 0, 0);
        ::chmod(QFile::encodeName(d + "/shared").constData(), 01777);   // each may rename only their own
        c.lay(folder);
        const PathRefusal r = refusedOwnFolder(folder);
        EXPECT_EQ(r.kind, c.kind) << r.text().toStdString();
        if (r) {
            const QString named = r.kind == PathRefusal::OthersMayRename ? d + "/shared" : folder;
            EXPECT_TRUE(r.text().contains(named)) << r.text().toStdString();
            EXPECT_EQ(r.text().contains(OtherUser::name()), c.ownerIsOther) << r.text().toStdString();
        }
    }
}

// A copy and a file for the user through another's link write nothing anywhere, not even a
// scratch file beside the file the link leads to; through the user's own link they write as
// before. A copy onto a second name of the same file says so.
TEST_F(LinkOwners, AWriteThroughAnotherUsersLinkLeavesEverythingAsItWas)
{
    FileSystemObject fso;
    write(d + "/source.mdb", "new");
    write(d + "/home/mine.mdb", "mine");
    ASSERT_TRUE(OtherUser::link(d + "/home/mine.mdb", d + "/shared/existing.mdb"));
    ASSERT_TRUE(OtherUser::link(d + "/home/missing.mdb", d + "/shared/dangling.mdb"));
    ASSERT_TRUE(OtherUser::link(d + "/home", d + "/shared/JPG"));
    const std::function<void(const QString &)> writes[] = {
        [&](const QString &to) { fso.CopyFile(d + "/source.mdb", to); },
        [&](const QString &to) { writeWholeFile(to, "new"); },
    };
    for (const auto &writeTo : writes) {
        for (const char *at : {"existing.mdb", "dangling.mdb", "JPG/KOPIE.bmp"}) {
            SCOPED_TRACE(at);
            try {
                writeTo(d + "/shared/" + at);
                ADD_FAILURE() << "written";
            } catch (const VbError &e) {
                EXPECT_EQ(e.number, err::PermissionDenied);
                EXPECT_TRUE(e.description.contains(OtherUser::name())) << e.description.toStdString();
            }
            EXPECT_EQ(QDir(d + "/home").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{"mine.mdb"});
            QFile mine(d + "/home/mine.mdb");
            ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
            EXPECT_EQ(mine.readAll(), "mine");
        }
    }
    ASSERT_TRUE(QFile::link(d + "/home/mine.mdb", d + "/shared/own.mdb"));
    writeWholeFile(d + "/shared/own.mdb", "through my link");
    QFile mine(d + "/home/mine.mdb");
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "through my link");

    ASSERT_TRUE(QFile::link(d + "/source.mdb", d + "/symlinked.mdb"));
    ASSERT_EQ(::link(QFile::encodeName(d + "/source.mdb").constData(), QFile::encodeName(d + "/second.mdb").constData()), 0);
    const struct { const char *to; bool told; } ontoItself[] = {{"second.mdb", true}, {"source.mdb", false}, {"symlinked.mdb", false}};
    for (const auto &c : ontoItself) {
        SCOPED_TRACE(c.to);
        try {
            fso.CopyFile(d + "/source.mdb", d + "/" + c.to);
            ADD_FAILURE() << "copied onto itself";
        } catch (const VbError &e) {
            EXPECT_EQ(e.number, err::PermissionDenied);
            EXPECT_EQ(e.description.contains("harter Verweis"), c.told) << e.description.toStdString();
        }
    }
}
