// Files written for the user, whole under their name or not at all: the scratch files a killed
// write leaves, and a name taken by someone else while the file was being written.
#include "common/TestSupport.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vnt;

namespace {

bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
