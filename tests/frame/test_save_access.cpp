// The project where this user may read but not write: a folder that takes no file from this user,
// a disk that can only be read, a file another program put in the project's place. Each is told
// once as what it is, naming the folder, never as damage, as a fault of the device or as a question
// about contents that can be read; nothing is written where the user was not asked.
#include "SaveSupport.h"
#include "common/AccessRefusals.h"
#include "common/ExpectedTexts.h"
#include "common/FileBytes.h"
#include "common/HotJournal.h"
#include "common/OtherUser.h"
#include "common/ReadOnlyFolder.h"
#include "platform/FailureTexts.h"
#include "platform/NotAFile.h"
#include "platform/system.h"

#include <cstdio>
#include <sys/stat.h>

using namespace vnt;
using namespace vnt::test;

namespace {

const char *const kModes[] = {"DELETE", "WAL"};

void setWritable(const QString &folder, bool writable)
{
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), writable ? 0755 : 0555), 0);
}

QString folderRefused(const Installation &inst, const char *cause)
{
    return QStringLiteral("In den Ordner %1 kann keine Datei geschrieben werden: %2.")
        .arg(inst.projectFolder, QString::fromUtf8(cause));
}

// The one box a Save showed, which must tell what is given; the changes stay to be saved.
void expectSaveRefused(frmMAIN &run, const QString &tells)
{
    Boxes boxes;
    boxes.answer(ui::vbOK);
    EXPECT_FALSE(run.mnuSPEICHERN_Click());
    ASSERT_EQ(boxes.records().size(), 1u);
    const QString told = boxes.records()[0].text;
    EXPECT_TRUE(told.contains(tells)) << told.toStdString();
    EXPECT_TRUE(run.GEAENDERT());
}

// A run on a project in that journal mode, with a record of its own not saved yet.
struct RunWithRecord {
    Installation inst;
    frmMAIN run;
    RunWithRecord(const char *mode, const QString &record)
    {
        sql(inst.projectDb(), QStringLiteral("PRAGMA journal_mode=%1;").arg(QLatin1String(mode)));
        Boxes none;
        EXPECT_TRUE(run.MDIForm_Load(inst.program));
        addRecord(run, 7, record);
    }
};

// After a refused Save the project holds nothing of it, and once the project's folder takes files
// again the next Save writes the record named.
void savedOnceWritable(frmMAIN &run, const Installation &inst, const QString &name)
{
    EXPECT_EQ(scalar(inst.projectDb(), QStringLiteral("SELECT count(*) FROM E1")), QStringLiteral("0"));
    EXPECT_TRUE(run.mnuSPEICHERN_Click());
    EXPECT_EQ(names(inst.projectDb()), name);
    run.endRun(1);
}

} // namespace

// An ordinary user, the project in a folder that user may read but not write. In rollback mode the
// start-up copies it and Save says the folder takes no file; in WAL mode the engine cannot read it
// there without writing beside it, and the start-up says so. A folder narrowed after the start
// is told alike at Save, and once it takes files again the next Save writes; a project file that
// user may only read is named, and so are presets that user may not read. Root writes into any
// folder: run as root, the test runs again as another user.
TEST(SaveAccess, AFolderTheUserCannotWriteIsNamedNeverCalledDamaged)
{
    if (OtherUser::ranInstead({{"VANTREL_TEST_LOCALE", "de_DE"}}))
        return;
    const char *const cause = "dieser Benutzer darf dort nicht schreiben";
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        const bool wal = QByteArray(mode) == "WAL";
        {
            Installation inst;
            sql(inst.projectDb(), QStringLiteral("PRAGMA journal_mode=%1;").arg(QLatin1String(mode)));
            setWritable(inst.projectFolder, false);
            Boxes boxes;
            frmMAIN run;
            if (wal) {
                boxes.answer(ui::vbOK);
                EXPECT_FALSE(run.MDIForm_Load(inst.program));
                ASSERT_EQ(boxes.records().size(), 1u);
                const QString told = boxes.records()[0].text;
                EXPECT_TRUE(told.contains(folderRefused(inst, cause))) << told.toStdString();
                EXPECT_TRUE(told.contains(inst.projectDb() + QString::fromUtf8(" lässt sich daher auch nicht lesen")))
                    << told.toStdString();
                EXPECT_FALSE(told.contains(QString::fromUtf8("beschädigt"))) << told.toStdString();
            } else {
                ASSERT_TRUE(run.MDIForm_Load(inst.program));
                addRecord(run, 7, QStringLiteral("A7"));
                expectSaveRefused(run, folderRefused(inst, cause));
                run.setGEAENDERT(false);
                run.endRun(1);
            }
        }
        // Narrowed after the start: the Save asks nothing and replaces nothing.
        RunWithRecord narrowed(mode, QStringLiteral("A8"));
        setWritable(narrowed.inst.projectFolder, false);
        expectSaveRefused(narrowed.run, folderRefused(narrowed.inst, cause));
        setWritable(narrowed.inst.projectFolder, true);
        savedOnceWritable(narrowed.run, narrowed.inst, QStringLiteral("A8"));

        // The folder takes files, the project file is one this user may only read: it is named.
        // In WAL mode the look at it leaves its log and shared memory beside it, as unwritable
        // as it was, and a Save after the file was opened to writes again names them, until
        // they are gone.
        RunWithRecord onFile(mode, QStringLiteral("A9"));
        const Installation &own = onFile.inst;
        frmMAIN &second = onFile.run;
        const auto setMode = [&](QFile::Permissions owner) {
            QFile::setPermissions(own.projectDb(), owner | QFile::ReadGroup | QFile::ReadOther);
        };
        setMode(QFile::ReadOwner);
        expectSaveRefused(second, QStringLiteral("Permission denied: ") + own.projectDb());
        setMode(QFile::ReadOwner | QFile::WriteOwner);
        if (wal) {
            expectSaveRefused(second, QStringLiteral("Kein Zugriff: '%1-").arg(own.projectDb()));
            for (const char *beside : {"-wal", "-shm"})
                QFile::remove(own.projectDb() + QLatin1String(beside));
        }
        savedOnceWritable(second, own, QStringLiteral("A9"));
    }
    // Presets this user may not even read: named, not called damaged.
    Installation inst;
    QFile::setPermissions(inst.daten + QStringLiteral("/VORGABE.mdb"), {});
    Boxes boxes;
    boxes.answer(ui::vbOK);
    frmMAIN run;
    EXPECT_FALSE(run.MDIForm_Load(inst.program));
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains(QStringLiteral("Kein Zugriff: '%1/VORGABE.mdb'").arg(inst.daten)))
        << boxes.records()[0].text.toStdString();
}

// The project's disk made read only while a run works on it (a share remounted): its Save says
// that the folder's disk can only be read, in either journal mode, never that the device failed;
// once the disk takes writes again the next Save writes.
TEST(SaveAccess, ADiskMadeReadOnlyMidSessionIsToldSo)
{
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        RunWithRecord r(mode, QStringLiteral("A7"));
        frmMAIN &run = r.run;
        const Installation &inst = r.inst;
        {
            const ReadOnlyFolder readOnly(inst.projectFolder);
            if (!readOnly.readOnly()) {
                run.setGEAENDERT(false);
                run.endRun(1);
                GTEST_SKIP() << "this process may mount no folder read only";
            }
            expectSaveRefused(run, folderRefused(inst, "sein Datenträger kann nur gelesen werden"));
        }
        savedOnceWritable(run, inst, QStringLiteral("A7"));
    }
}

// Another program puts a file in the project's place while a Save waits for a reader of the
// project to finish (rollback mode). The Save writes into the file the name leads to now: at once
// where it holds the state this run stands on (a copy of it), after the user's Ja where it holds
// another; nothing goes into the file taken away, and Nein leaves the new one as it is.
TEST(SaveAccess, AFileRenamedOverTheProjectWhileASaveWaitsIsTheOneWritten)
{
    const struct {
        const char *what;
        bool another;   // the file put there holds another state
        int answer;     // to the question about it
    } cases[] = {{"a copy", false, 0}, {"another state, Ja", true, ui::vbYes}, {"another state, Nein", true, ui::vbNo}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ShortWaits waits;
        RunWithRecord r("DELETE", QStringLiteral("A7"));
        frmMAIN &run = r.run;
        const Installation &inst = r.inst;
        Boxes boxes;
        const QString put = inst.projectFolder + QStringLiteral("/KOPIE.mdb");
        ASSERT_TRUE(QFile::copy(inst.projectDb(), put));
        if (c.another)
            sql(put, QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (9, 'X9', 1);"));
        sqlite3 *reader = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(inst.projectDb()).constData(), &reader), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        bool renamed = false;
        const sys::WaitNotice previous = sys::setWaitNotice([&](const QString &text) {
            if (text.isEmpty() || renamed)
                return;
            renamed =
                std::rename(QFile::encodeName(put).constData(), QFile::encodeName(inst.projectDb()).constData()) == 0;
            sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        });
        if (c.another)
            boxes.answer(c.answer);
        EXPECT_EQ(run.mnuSPEICHERN_Click(), c.answer != ui::vbNo);
        sys::setWaitNotice(previous);
        sqlite3_close(reader);
        EXPECT_TRUE(renamed) << "the Save waited for the reader";
        if (c.another) {
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_TRUE(boxes.records()[0].text.startsWith(QString::fromUtf8(test::texts::kChangedByAnotherSession)))
                << boxes.records()[0].text.toStdString();
        }
        EXPECT_EQ(names(inst.projectDb()), c.answer == ui::vbNo ? QStringLiteral("X9") : QStringLiteral("A7"));
        run.setGEAENDERT(false);
        run.endRun(1);
    }
}

// The journal a write cut off left beside the project, one this user may not read or may not
// write: the start-up names that journal and why, never the project this user can write, and
// writes nothing; once the journal is readable and writable the start-up rolls the write back.
TEST(SaveAccess, AJournalTheUserMayNotReadOrWriteIsNamed)
{
    if (OtherUser::ranInstead({{"VANTREL_TEST_LOCALE", "de_DE"}}))
        return;
    for (const JournalRefusal &c : kJournalRefusals) {
        SCOPED_TRACE(c.mode);
        Installation inst;
        const QString journal = inst.projectDb() + QStringLiteral("-journal");
        sql(inst.projectDb(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                             "INSERT INTO E1 SELECT i, 'P' || i, NULL, 1 FROM n;"));
        interruptWrite(inst.projectDb(), QStringLiteral("UPDATE E1 SET KOM = hex(randomblob(300));"));
        const QByteArray project = contents(inst.projectDb()), left = contents(journal);
        ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), c.mode), 0);
        {
            Boxes boxes;
            boxes.answer(ui::vbOK);
            frmMAIN run;
            EXPECT_FALSE(run.MDIForm_Load(inst.program));
            ASSERT_EQ(boxes.records().size(), 1u);
            const QString told = boxes.records()[0].text;
            EXPECT_TRUE(told.contains(QStringLiteral("Kein Zugriff: '%1'").arg(journal))) << told.toStdString();
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.cause).arg(journal, vnt::texts::ownerName(::geteuid()))))
                << told.toStdString();
            EXPECT_FALSE(told.contains(inst.projectDb() + QLatin1Char('\''))) << told.toStdString();
        }
        ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0644), 0);
        EXPECT_EQ(contents(inst.projectDb()), project);
        EXPECT_EQ(contents(journal), left);
        Boxes none;
        frmMAIN run;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
        EXPECT_EQ(scalar(inst.projectDb(), QStringLiteral("SELECT count(*) || '/' || count(KOM) FROM E1")),
                  QStringLiteral("200/0"));
        run.endRun(1);
    }
}

// A project in WAL mode whose shared memory this user may not read, its log one this user may read
// but not write, as another user's run leaves them: the start-up and a Save each tell one box that
// names the shared memory, its owner and that it cannot be read, never the log as not writable,
// and write nothing; once the shared memory can be read the start-up reads the project and the
// Save writes.
TEST(SaveAccess, ASharedMemoryTheUserMayNotReadIsNamed)
{
    if (OtherUser::ranInstead({{"VANTREL_TEST_LOCALE", "de_DE"}}))
        return;
    const auto refuse = [](const QString &project) {
        ASSERT_EQ(::chmod(QFile::encodeName(project + QStringLiteral("-wal")).constData(), 0444), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(project + QStringLiteral("-shm")).constData(), 0000), 0);
    };
    const auto expectNamed = [](const QString &told, const QString &project) {
        const QString shm = project + QStringLiteral("-shm");
        EXPECT_TRUE(told.contains(QStringLiteral("Kein Zugriff: '%1'").arg(shm))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8("Dieser Benutzer darf den gemeinsamen Speicher %1 (Eigentümer: %2) "
                                                    "nicht lesen.")
                                      .arg(shm, vnt::texts::ownerName(::geteuid()))))
            << told.toStdString();
        EXPECT_FALSE(told.contains(project + QStringLiteral("-wal'"))) << told.toStdString();
    };
    const auto contentsBeside = [](const QString &project) {
        QStringList all;
        for (const char *beside : {"", "-wal", "-shm"}) {
            const QString file = project + QLatin1String(beside);
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            all << QString::fromLatin1(contents(file).toHex());
        }
        return all;
    };
    {
        Installation inst;
        const QString project = inst.projectDb();
        sql(project, QStringLiteral("PRAGMA journal_mode=WAL;"));
        leaveLog(project, QStringLiteral("INSERT INTO E1 VALUES (1, 'P1', NULL, 1);"));
        const QStringList left = contentsBeside(project);
        refuse(project);
        {
            Boxes boxes;
            boxes.answer(ui::vbOK);
            frmMAIN run;
            EXPECT_FALSE(run.MDIForm_Load(inst.program));
            ASSERT_EQ(boxes.records().size(), 1u);
            expectNamed(boxes.records()[0].text, project);
        }
        EXPECT_EQ(contentsBeside(project), left);
        Boxes none;
        frmMAIN run;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
        EXPECT_EQ(names(project), QStringLiteral("P1"));
        run.endRun(1);
    }
    RunWithRecord r("WAL", QStringLiteral("A7"));
    const QString project = r.inst.projectDb();
    leaveLog(project, QStringLiteral("SELECT 1;"));
    const QStringList left = contentsBeside(project);
    refuse(project);
    {
        Boxes boxes;
        boxes.answer(ui::vbOK);
        EXPECT_FALSE(r.run.mnuSPEICHERN_Click());
        ASSERT_EQ(boxes.records().size(), 1u);
        expectNamed(boxes.records()[0].text, project);
        EXPECT_TRUE(r.run.GEAENDERT());
    }
    EXPECT_EQ(contentsBeside(project), left);
    EXPECT_TRUE(r.run.mnuSPEICHERN_Click());
    EXPECT_EQ(names(project), QStringLiteral("A7"));
    r.run.endRun(1);
}
