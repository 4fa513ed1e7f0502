// The door, as another user of the group meets it: every name the program uses in a folder others
// may write, times every kind of thing that user can put there. Nothing of it is followed, waited
// on or written through; what stands in the way is named, and left as it was.
#include "common/FileBytes.h"
#include "common/OtherUser.h"
#include "common/PlantedFifo.h"
#include "common/QStringPrint.h"
#include "common/RawSql.h"
#include "platform/WholeFile.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/door/Door.h"
#include "platform/errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

const QString kTable = QStringLiteral("CREATE TABLE T (ID INTEGER, KEN TEXT); INSERT INTO T VALUES (1, 'a');");

// What another user puts at a name, and where its links lead: into this user's private folder.
struct Kind {
    const char *what;
    std::function<bool(const QString &at, const QString &home)> lay;   // false: it could not be laid
};

bool socketAt(const QString &at)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(at);
    if (fd < 0 || size_t(name.size()) >= sizeof where.sun_path)
        return false;
    std::memcpy(where.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&where), sizeof where) == 0;
    ::close(fd);
    return bound && OtherUser::giveAway(at);
}

// The name another user swaps for a link of theirs to this user's private file, at the instant
// the program opens, renames over or removes it, after every look before.
struct Swapped {
    QByteArray name, link;
    bool done = false;
    door::StepIn previous;
    Swapped(const QString &at, const QString &home)
        : name(QFile::encodeName(at)), link(QFile::encodeName(at + ".swap"))
    {
        OtherUser::link(home + "/private.mdb", QFile::decodeName(link));
        previous = door::setStepIn([this](const QByteArray &path) {
            if (done || path != name)
                return;
            done = true;
            if (::renameat2(AT_FDCWD, link.constData(), AT_FDCWD, name.constData(), RENAME_EXCHANGE) != 0)
                ::rename(link.constData(), name.constData());
        });
    }
    ~Swapped() { door::setStepIn(previous); }
};

std::vector<Kind> kinds()
{
    return {
        {"a link to a file",
         [](const QString &at, const QString &home) { return OtherUser::link(home + "/private.mdb", at); }},
        {"a link to a folder", [](const QString &at, const QString &home) { return OtherUser::link(home, at); }},
        {"a link to a missing name",
         [](const QString &at, const QString &home) { return OtherUser::link(home + "/none.mdb", at); }},
        {"a hard link",
         [](const QString &at, const QString &home) {
             return ::link(QFile::encodeName(home + "/private.mdb").constData(), QFile::encodeName(at).constData())
                    == 0;
         }},
        {"a named pipe", [](const QString &, const QString &) { return true; }},   // PlantedFifo, below
        {"a socket", [](const QString &at, const QString &) { return socketAt(at); }},
        {"a folder", [](const QString &at, const QString &) { return QDir().mkdir(at) && OtherUser::giveAway(at); }},
        {"a name swapped during the command",
         [](const QString &, const QString &) { return true; }},   // Swapped, below
    };
}

// A name the program uses, and what it does there. The names stand in a folder every user writes.
struct Name {
    const char *what;
    QString leaf;
    std::function<void(const QString &shared, const QString &at)> use;
    bool mayGoOn = false;   // the program takes another name beside it and goes on (a scratch file)
};

void writeInto(const QString &database)
{
    const db::ConnectionPtr cnn = db::openDatabase(database);
    cnn->Execute(QStringLiteral("UPDATE T SET KEN='written'"));
}

std::vector<Name> names()
{
    const auto source = [](const QString &shared) {
        const QString file = shared + "/../SOURCE.mdb";
        if (!QFile::exists(file))
            sql(file, kTable);
        return file;
    };
    return {
        {"database", "VANT.mdb", [](const QString &, const QString &at) { writeInto(at); }},
        {"journal", "VANT.mdb-journal", [](const QString &s, const QString &) { writeInto(s + "/VANT.mdb"); }},
        {"log", "VANT.mdb-wal", [](const QString &s, const QString &) { writeInto(s + "/VANT.mdb"); }},
        {"shared memory", "VANT.mdb-shm", [](const QString &s, const QString &) { writeInto(s + "/VANT.mdb"); }},
        {"run lock", ".VANT.lock",
         [](const QString &, const QString &at) { ::close(door::openOrRaise(at, O_RDWR | O_CREAT)); }},
        {"computer's mark", ".vnt-computer",
         [](const QString &, const QString &at) { ::close(door::openOrRaise(at, O_RDWR | O_CREAT | O_EXCL)); }},
        {"scratch name", "COPY.mdb.vnt-copy0",
         [source](const QString &s, const QString &) { db::copyDatabase(source(s), s + "/COPY.mdb"); }, true},
        {"working copy", "WORK.mdb",
         [source](const QString &s, const QString &at) { (void)db::copyCheckedDatabase(source(s), at, {}); }},
        {"compaction file", "VANTTEMP.mdb",
         [source](const QString &s, const QString &at) { db::compactInto(source(s), at); }},
        {"picture", "KOPIE.bmp", [](const QString &, const QString &at) { writeWholeFile(at, "BM picture"); }},
        {"document", "VANT-Seiten.fodt",
         [](const QString &, const QString &at) { writeWholeFile(at, "<office:document/>"); }},
        {"PDF", "VANT-Ausdruck.pdf",
         [](const QString &, const QString &at) {
             PendingFile pdf(at);
             if (pdf.error())
                 raiseNoScratch(pdf.error(), at);
             (void)::write(pdf.descriptor(), "%PDF-1.4", 8);
             pdf.commit([](const QString &) { return true; });
         }},
        {"export target", "EXPORT.mdb",
         [source](const QString &s, const QString &at) {
             (void)db::writeDatabaseOver(source(s), at, db::kWhateverItHolds, nullptr);
         }},
        {"import source", "IMPORT.mdb",
         [](const QString &, const QString &at) {
             (void)db::openDatabase(at)->Execute(QStringLiteral("SELECT COUNT(*) FROM T"));
         }},
    };
}

// Everything below folder, with what each file holds.
QStringList everything(const QString &folder)
{
    QStringList all;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        all << path.mid(folder.size() + 1) + "=" + QString::fromLatin1(contents(path).toHex().left(64));
    }
    all.sort();
    return all;
}

struct Outcome {
    int number = 0;
    QString text;
};

Outcome run(const std::function<void()> &f)
{
    try {
        f();
    } catch (const VbError &e) {
        return {e.number, e.description};
    }
    return {};
}

}   // namespace

TEST(Door, NoNameIsFollowedWaitedOnOrWrittenThroughWhatAnotherUserPutThere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes a link another user's";
    for (const Name &name : names()) {
        for (const Kind &kind : kinds()) {
            SCOPED_TRACE(std::string(name.what) + " / " + kind.what);
            QTemporaryDir tmp;
            const QString home = tmp.path() + "/home", shared = tmp.path() + "/shared";
            ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(shared));
            ::chmod(QFile::encodeName(home).constData(), 0700);
            ::chmod(QFile::encodeName(shared).constData(), 0777);
            sql(home + "/private.mdb", kTable);
            const bool wal = name.leaf.endsWith("-wal") || name.leaf.endsWith("-shm");
            if (name.leaf.startsWith("VANT.mdb-"))
                sql(shared + "/VANT.mdb", kTable + (wal ? QStringLiteral("PRAGMA journal_mode=WAL;") : QString()));
            sql(shared + "/IMPORT.mdb", kTable);
            const QString at = shared + "/" + name.leaf;
            std::optional<PlantedFifo> fifo;
            std::optional<Swapped> swapped;
            if (QLatin1String(kind.what) == QLatin1String("a named pipe")) {
                QFile::remove(at);
                ASSERT_TRUE(fifo.emplace(at).made() && OtherUser::giveAway(at));
            } else if (QLatin1String(kind.what) == QLatin1String("a name swapped during the command")) {
                if (name.leaf == "VANT.mdb")
                    sql(at, kTable);   // the project the command means to open
                swapped.emplace(at, home);
            } else {
                QFile::remove(at);
                ASSERT_TRUE(kind.lay(at, home));
            }
            const QStringList homeBefore = everything(home);

            struct stat before {};
            const bool laid = ::lstat(QFile::encodeName(at).constData(), &before) == 0;
            ASSERT_TRUE(laid || swapped);

            const Outcome out = run([&] { name.use(shared, at); });
            if (fifo)
                EXPECT_FALSE(fifo->stop()) << "waited on the pipe";
            EXPECT_EQ(everything(home), homeBefore) << "written through it";
            if (name.mayGoOn)
                continue;
            if (swapped) {
                // Never written through (above); where refused, named. A new file that finds its
                // name taken meanwhile leaves it to the caller's question.
                EXPECT_TRUE(swapped->done) << "the name was never opened, renamed over or removed";
                if (out.number != 0)
                    EXPECT_TRUE(out.text.contains(at)) << out.text.toStdString();
                continue;
            }
            // A second name of the user's file may be replaced whole (nothing is written into it);
            // anything else stays where it was.
            struct stat after {};
            const bool there = ::lstat(QFile::encodeName(at).constData(), &after) == 0;
            const bool same = there && after.st_ino == before.st_ino && after.st_mode == before.st_mode;
            if (QLatin1String(kind.what) == QLatin1String("a hard link") && out.number == 0 && there && !same)
                continue;
            EXPECT_TRUE(same) << "removed or replaced";
            EXPECT_NE(out.number, 0) << "went on";
            EXPECT_TRUE(out.text.contains(at)) << out.text.toStdString();
            if (!fifo && QLatin1String(kind.what) != QLatin1String("a hard link"))
                EXPECT_TRUE(out.text.contains(OtherUser::name())) << out.text.toStdString();
        }
    }
}

// A file of another user's that this user may neither read nor write, at each name: refused at
// once and named, and left as it was; a file for the user that the user agreed to replace is
// replaced whole instead, nothing read or written into it. Root reads and writes any file: root
// lays the files out, and the uses run as another user.
TEST(Door, AFileThisUserMayNotOpenIsNamed)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root starts a process as another user";
    QTemporaryDir tmp;
    ::chmod(QFile::encodeName(tmp.path()).constData(), 0777);
    const QString shared = tmp.path() + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared));
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    sql(shared + "/SOURCE.mdb", kTable);
    ::chmod(QFile::encodeName(shared + "/SOURCE.mdb").constData(), 0666);
    int n = 0;
    for (const Name &name : names()) {
        const QString in = shared + "/" + QString::number(n++);
        ASSERT_TRUE(QDir().mkpath(in));
        ::chmod(QFile::encodeName(in).constData(), 0777);
        if (name.leaf.startsWith("VANT.mdb-")) {
            sql(in + "/VANT.mdb", kTable);
            ::chmod(QFile::encodeName(in + "/VANT.mdb").constData(), 0666);
        }
        ASSERT_TRUE(put(in + "/" + name.leaf, "closed"));
        ::chmod(QFile::encodeName(in + "/" + name.leaf).constData(), 0);
    }
    const OtherUser::Run done = OtherUser::run(QStringLiteral("Door.DISABLED_UsesOfClosedFiles"),
                                               {{QStringLiteral("VANTREL_DOOR_SHARED"), shared}});
    EXPECT_EQ(done.exitCode, 0) << done.output.toStdString();
    EXPECT_TRUE(done.output.contains("[  PASSED  ] 1 test.")) << done.output.toStdString();
}

TEST(Door, DISABLED_UsesOfClosedFiles)
{
    const QString shared = qEnvironmentVariable("VANTREL_DOOR_SHARED");
    ASSERT_FALSE(shared.isEmpty());
    int n = 0;
    for (const Name &name : names()) {
        const QString in = shared + "/" + QString::number(n++), at = in + "/" + name.leaf;
        if (name.mayGoOn || name.leaf.endsWith("-wal") || name.leaf.endsWith("-shm"))
            continue;   // the engine reads on without a log it may not open, as told elsewhere
        SCOPED_TRACE(name.what);
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &before), 0);
        const Outcome out = run([&] { name.use(in, at); });
        struct stat after {};
        const bool same = ::lstat(QFile::encodeName(at).constData(), &after) == 0 && after.st_ino == before.st_ino;
        if (out.number == 0 && !same)
            continue;   // replaced whole
        EXPECT_NE(out.number, 0) << "went on";
        EXPECT_TRUE(out.text.contains(at)) << out.text.toStdString();
        EXPECT_TRUE(same && after.st_size == before.st_size && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
    }
}
