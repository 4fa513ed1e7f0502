// Another database's log of the same page size beside the archive, the presets or the project in
// WAL mode: nothing in a log names its database, and until the start-up, once the first of its
// looks or copies closed, the log went into the file (the user table of the archive lost). The
// start-up reads each file through its log before anything writes: the file read so lacks its
// tables while it is sound alone, and the start-up ends with one box that names the log and says
// to move it away. Both files stay as they are, and no shared memory is left beside the file.
#include "FrameFixture.h"
#include "common/FileBytes.h"
#include "common/ForeignLog.h"

#include <QFile>

using namespace vnt;
using namespace vnt::test;

TEST(ForeignLogs, TheStartUpNamesAnotherDatabasesLogBesideAFileAndWritesNothing)
{
    const struct {
        const char *what;
        QString (*file)(const Installation &);
    } cases[] = {
        {"archive", [](const Installation &i) { return i.archive(); }},
        {"presets", [](const Installation &i) { return i.daten + QStringLiteral("/VORGABE.mdb"); }},
        {"project", [](const Installation &i) { return i.projectDb(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LocaleScope de(QLocale::German);
        Installation inst;
        const QString file = c.file(inst), log = file + QStringLiteral("-wal");
        sql(file, QStringLiteral("PRAGMA journal_mode=WAL;"));
        anotherDatabasesWholeLog(log);
        const QByteArray fileBefore = contents(file), logBefore = contents(log);
        Boxes boxes;
        boxes.answer(ui::vbOK);
        frmMAIN frm;
        EXPECT_FALSE(frm.MDIForm_Load(inst.program));
        ASSERT_EQ(boxes.records().size(), 1u);
        const QString told = boxes.records()[0].text;
        EXPECT_TRUE(
            told.startsWith(QStringLiteral("Neben der Datenbank %1 liegt das Protokoll %2, das nicht ihr eigenes "
                                           "ist")
                                .arg(file, log)))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Die Datenbank selbst ist unbeschädigt"))
                    && told.contains(QStringLiteral("Verschieben Sie ") + log))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("beschädigt und kann nicht verwendet werden"))) << told.toStdString();
        EXPECT_EQ(contents(file), fileBefore);
        EXPECT_EQ(contents(log), logBefore);
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-shm")));
        EXPECT_FALSE(QFile::exists(inst.working()));
    }
}
