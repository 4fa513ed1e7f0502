// Files written for the user, whole under their name or not at all: the scratch files a killed
// write leaves, and a name taken by someone else while the file was being written.
#include "common/FileBytes.h"
#include "common/FileCalls.h"
#include "common/QStringPrint.h"
#include "common/TestSupport.h"
#include "platform/WholeFile.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace vnt;
using vnt::test::contents;
using vnt::test::put;

namespace {

std::string filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(' ').toStdString();
}

}   // namespace

// A write clears the scratch files that killed writes left in its folder, whatever name they
// were meant for, and those earlier versions left beside a printout, a document or a screen
// copy. A scratch file another write is still filling stays, and so does whatever is not the
// scratch file of a file for the user (a database copy's has a cleaner of its own).
TEST(WholeFile, AWriteClearsTheScratchFilesKilledWritesLeftInItsFolder)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    for (const char *name :
         {"VANT-Ausdruck-1.pdf.vnt-part0", "Seite 1.fodt.vnt-part3", "alt.pdf.vnt-copy0", "alt.fodt.vnt-copy1",
          "Bild.bmp.vnt-copy0", "VANT.mdb.vnt-copy0", "Notiz.vnt-part", "Notiz.txt"})
        ASSERT_TRUE(put(d + "/" + name, "x"));
    PendingFile going(d + "/VANT-Ausdruck-2.pdf");
    ASSERT_TRUE(put(going.scratch(), "%PDF-"));
    writeWholeFile(d + "/Bild2.bmp", "BM");
    EXPECT_EQ(filesIn(d), "Bild2.bmp Notiz.txt Notiz.vnt-part VANT-Ausdruck-2.pdf.vnt-part0 VANT.mdb.vnt-copy0");
    EXPECT_EQ(contents(going.scratch()), "%PDF-");
}

// A new file takes a name nobody has, even when one appears under that name while the file
// is being written: the file that appeared stays as it was.
TEST(WholeFile, ANewFileNeverTakesANameThatWasTakenMeanwhile)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    auto name = [&](int n) { return d + (n == 1 ? QString("/Seite.fodt") : QString("/Seite-%1.fodt").arg(n)); };
    ASSERT_TRUE(put(name(1), "alt"));
    int points = 0;
    const KillPoint previous = setKillPoint([&] {
        // Between the scratch file's writing and its naming, another program takes the name.
        if (++points == 2)
            put(name(2), "fremd");
    });
    const QString written = writeNewFile(name, "neu");
    setKillPoint(previous);
    EXPECT_EQ(written, name(3));
    EXPECT_EQ(contents(name(1)), "alt");
    EXPECT_EQ(contents(name(2)), "fremd");
    EXPECT_EQ(contents(name(3)), "neu");
    EXPECT_EQ(filesIn(d), "Seite-2.fodt Seite-3.fodt Seite.fodt");
}

// A name that is a link stays a link: the file it leads to, through links to links, or where a
// link leads to no file yet, is written whole. A link going round in a circle leads to no
// file: the write is refused, naming it, and the link stays as it was.
TEST(WholeFile, ANameThatIsALinkIsWrittenThroughToItsFile)
{
    struct Case {
        const char *what;
        QStringList links;   // name, then each link's target in turn (relative to the folder)
        bool leadsToFile;
    } cases[] = {
        {"a link to a file", {"Bild.bmp", "ziel/Bild.bmp"}, true},
        {"a link to a link", {"Bild.bmp", "zwischen.bmp", "ziel/Bild.bmp"}, true},
        {"a link to no file yet", {"Bild.bmp", "ziel/neu.bmp"}, true},
        {"a link in a circle", {"Bild.bmp", "kreis.bmp", "Bild.bmp"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString d = dir.path();
        ASSERT_TRUE(QDir(d).mkdir("ziel"));
        ASSERT_TRUE(put(d + "/ziel/Bild.bmp", "alt"));
        for (int i = 0; i + 1 < c.links.size() && !(i > 0 && c.links[i] == c.links[0]); ++i)
            ASSERT_TRUE(QFile::link(c.links[i + 1], d + "/" + c.links[i]));
        const QString name = d + "/" + c.links[0];
        const QString target = QFileInfo(name).symLinkTarget();
        try {
            writeWholeFile(name, "neu");
            EXPECT_TRUE(c.leadsToFile);
        } catch (const VbError &e) {
            EXPECT_FALSE(c.leadsToFile);
            EXPECT_EQ(e.number, 75);
            EXPECT_TRUE(e.description.endsWith(name)) << e.description.toStdString();
        }
        EXPECT_TRUE(QFileInfo(name).isSymLink());
        EXPECT_EQ(QFileInfo(name).symLinkTarget(), target) << "the link leads where it led";
        if (c.leadsToFile)
            EXPECT_EQ(contents(d + "/" + c.links.last()), "neu");
        EXPECT_EQ(contents(d + "/ziel/Bild.bmp"), c.links.last() == "ziel/Bild.bmp" ? "neu" : "alt");
        for (const QString &folder : {d, d + "/ziel"})
            for (const QString &left : QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden))
                EXPECT_FALSE(left.contains(".vnt-")) << left.toStdString();
    }
}

// Something named like a scratch file that is no regular file (a FIFO, which an open for
// reading would wait on for good) is no scratch file: every kind of write goes past it at once
// and leaves it where it is.
TEST(WholeFile, AFifoNamedLikeAScratchFileNeitherHoldsUpAWriteNorIsRemoved)
{
    const struct {
        const char *what;
        std::function<void(const QString &folder)> write;
    } writes[] = {
        {"a screen copy", [](const QString &d) { writeWholeFile(d + "/Bild.bmp", "BM"); }},
        {"a document", [](const QString &d) { writeNewFile([&](int n) { return d + QString("/Seite-%1.fodt").arg(n); }, "<d/>"); }},
        {"a printout", [](const QString &d) { PendingFile pdf(d + "/VANT-Ausdruck.pdf"); }},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.what);
        QTemporaryDir dir;
        const QString d = dir.path();
        const QByteArray fifo = QFile::encodeName(d + "/Auftrag.vnt-part1");
        ASSERT_EQ(::mkfifo(fifo.constData(), 0666), 0);
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        std::thread writer([&] {
            w.write(d);
            done.set_value();
        });
        const bool inTime = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        EXPECT_TRUE(inTime) << "the write waits on the FIFO";
        // A write held up on the FIFO is let go: a writer at its other end ends the wait.
        while (!inTime && finished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            const int end = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (end >= 0)
                ::close(end);
        }
        writer.join();
        struct stat left {};
        EXPECT_TRUE(::lstat(fifo.constData(), &left) == 0 && S_ISFIFO(left.st_mode)) << "the FIFO stays";
    }
}

// Another run's clearing may take a new scratch file in the instant between its making and its
// lock. The write then makes another, and holds it locked, so that a further clearing while the
// file is written leaves it alone: the file lands whole under its name.
TEST(WholeFile, AScratchFileClearedBeforeItWasLockedIsNotTheOneWritten)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    int points = 0;
    bool inside = false, clearedWhileWritten = false;
    QString firstScratch;
    const KillPoint previous = setKillPoint([&] {
        if (inside)
            return;   // the other run's own write
        inside = true;
        const QStringList scratch = QDir(d).entryList({"Bild.bmp.vnt-part*"}, QDir::Files);
        if (++points == 1) {
            // Just made, not yet locked: another run's clearing takes it.
            EXPECT_EQ(scratch.size(), 1);
            firstScratch = scratch.value(0);
            QFile::remove(d + "/" + firstScratch);
        } else if (!clearedWhileWritten && scratch.size() == 1 && contents(d + "/" + scratch[0]) == "neu") {
            // The file complete in its scratch file: another run writes into the folder.
            writeWholeFile(d + "/Andere.bmp", "andere");
            clearedWhileWritten = true;
        }
        inside = false;
    });
    writeWholeFile(d + "/Bild.bmp", "neu");
    setKillPoint(previous);
    EXPECT_EQ(firstScratch, "Bild.bmp.vnt-part0");
    EXPECT_EQ(contents(d + "/Bild.bmp"), "neu");
    EXPECT_TRUE(clearedWhileWritten);
    EXPECT_EQ(filesIn(d), "Andere.bmp Bild.bmp");
}

// A file written over what the user agreed to replace takes the place of that and of nothing
// else: of no file where the name was free, of the very file the user was asked about. Where
// another stands there by the time the file is complete, nothing is written, the other stays as
// it is, and no scratch file is left.
TEST(WholeFile, AFileReplacesOnlyWhatTheUserAgreedToReplace)
{
    const struct {
        const char *what;
        bool agreedToFile;                                    // else the name was free
        std::function<void(const QString &name)> meanwhile;   // once the file is complete
        bool written;
        QByteArray left;   // what the name holds afterwards
    } cases[] = {
        {"a free name still free", false, [](const QString &) {}, true, "neu"},
        {"a free name taken meanwhile", false, [](const QString &n) { put(n, "fremd"); }, false, "fremd"},
        {"the agreed file still there", true, [](const QString &) {}, true, "neu"},
        {"the agreed file gone", true, [](const QString &n) { QFile::remove(n); }, true, "neu"},
        {"the agreed file replaced by another", true,
         [](const QString &n) {
             put(n + ".anders", "fremd");
             ::rename(QFile::encodeName(n + ".anders").constData(), QFile::encodeName(n).constData());
         },
         false, "fremd"},
        {"the agreed file written anew", true, [](const QString &n) { put(n, "geändert"); }, false, "geändert"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString name = dir.path() + "/Bild.bmp";
        if (c.agreedToFile)
            ASSERT_TRUE(put(name, "alt"));
        const FileStamp agreed = FileStamp::of(name);
        EXPECT_EQ(agreed.present, c.agreedToFile);
        int points = 0;
        const KillPoint previous = setKillPoint([&] {
            if (++points == 2)
                c.meanwhile(name);
        });
        const bool written = writeWholeFileOver(name, "neu", agreed);
        setKillPoint(previous);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(contents(name), c.left);
        EXPECT_EQ(filesIn(dir.path()), "Bild.bmp");
    }
}

namespace {

// Another program saves the file under the name: a file of its own put there, or the one there
// written anew in place.
void savedAsNewFile(const QString &name)
{
    put(name + ".anders", "fremd");
    ::rename(QFile::encodeName(name + ".anders").constData(), QFile::encodeName(name).constData());
}
void savedInPlace(const QString &name) { put(name, "geändert"); }

int exchangeUnsupported(const char *, const char *)
{
    errno = EINVAL;
    return -1;
}

const struct Saving {
    const char *how;
    void (*save)(const QString &name);
    const char *left;   // what the name holds afterwards
} kSavings[] = {{"as a new file", savedAsNewFile, "fremd"}, {"in place", savedInPlace, "geändert"}};

}   // namespace

// Another program saves the file the user agreed to replace while the new one goes to the disk,
// which may take a good part of a second. Whether it put a file of its own under the name or
// wrote the agreed one anew in place, and whether the file system can exchange two names or not,
// its file stays, nothing is written, and the user can be asked about it.
TEST(WholeFile, AFileSavedUnderTheNameWhileTheNewOneIsSyncedIsNotReplaced)
{
    for (const bool exchanges : {true, false})
        for (const auto &[how, saved, left] : kSavings) {
            SCOPED_TRACE(std::string(how) + (exchanges ? "" : ", no exchange of names"));
            QTemporaryDir dir;
            const QString name = dir.path() + "/Bild.bmp";
            ASSERT_TRUE(put(name, "alt"));
            const FileStamp agreed = FileStamp::of(name);
            bool syncing = false;
            test::FileCallsScope calls(
                {.syncData =
                     [&](int fd) {
                         if (!syncing) {
                             syncing = true;
                             saved(name);
                         }
                         return ::fdatasync(fd);
                     },
                 .exchange = exchanges ? std::function<int(const char *, const char *)>() : exchangeUnsupported});
            EXPECT_FALSE(writeWholeFileOver(name, "neu", agreed));
            EXPECT_TRUE(syncing);
            EXPECT_EQ(contents(name), QByteArray(left));
            EXPECT_EQ(filesIn(dir.path()), "Bild.bmp");
        }
}

// The agreed file is changed in the very instant between the look and the exchange of names: it
// goes back under its name, exchanged back or, where that fails, put back over the new file;
// nothing is written and no scratch file is left.
TEST(WholeFile, AFileChangedAtTheExchangeGoesBackUnderItsName)
{
    for (const bool backFails : {false, true})
        for (const auto &[how, saved, left] : kSavings) {
            SCOPED_TRACE(std::string(how) + (backFails ? ", the exchange back fails" : ""));
            QTemporaryDir dir;
            const QString name = dir.path() + "/Bild.bmp";
            ASSERT_TRUE(put(name, "alt"));
            const FileStamp agreed = FileStamp::of(name);
            int exchanges = 0;
            test::FileCallsScope calls({.exchange = [&](const char *from, const char *to) {
                if (++exchanges == 1)
                    saved(name);
                if (exchanges == 2 && backFails) {
                    errno = EIO;
                    return -1;
                }
                return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
            }});
            EXPECT_FALSE(writeWholeFileOver(name, "neu", agreed));
            EXPECT_EQ(exchanges, 2);
            EXPECT_EQ(contents(name), QByteArray(left));
            EXPECT_EQ(filesIn(dir.path()), "Bild.bmp");
        }
}

// A share that renames and removes no file while it is open, nor for a moment after its close, and
// knows neither a rename that refuses to replace nor an exchange of names (SMB through FUSE): each
// file for the user is written there whole under its name, and no scratch file stays.
TEST(WholeFile, AShareThatKeepsOpenFilesInPlaceGetsTheFileWhole)
{
    test::OpenFilesStay share{.afterClose = 1};
    FileCalls smb = share.calls();
    smb.exchange = exchangeUnsupported;
    smb.rename = [rename = smb.rename](const char *from, const char *to, unsigned flags) {
        if (flags) {
            errno = EINVAL;
            return -1;
        }
        return rename(from, to, 0);
    };
    test::FileCallsScope calls(smb);
    const struct {
        const char *what;
        std::function<QString(const QString &dir)> write;
    } writes[] = {
        {"a file",
         [](const QString &d) {
             writeWholeFile(d + "/Bild.bmp", "neu");
             return d + "/Bild.bmp";
         }},
        {"a new file",
         [](const QString &d) {
             return writeNewFile([&](int n) { return d + "/Seite " + QString::number(n) + ".fodt"; }, "neu");
         }},
        {"over the agreed file",
         [](const QString &d) {
             put(d + "/Bild.bmp", "alt");
             EXPECT_TRUE(writeWholeFileOver(d + "/Bild.bmp", "neu", FileStamp::of(d + "/Bild.bmp")));
             return d + "/Bild.bmp";
         }},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.what);
        QTemporaryDir dir;
        const QString name = w.write(dir.path());
        EXPECT_EQ(contents(name), "neu");
        EXPECT_EQ(filesIn(dir.path()), QFileInfo(name).fileName().toStdString());
    }
    EXPECT_GT(share.refused, 0);
}
