// A unit of work on a disk that fills up, or fails, at each of its writes in turn: it lands
// whole or not at all, whatever its caller does after the first error, and a guarded
// procedure tells the user once and stops.
#include "common/DbDump.h"
#include "common/ExpectedTexts.h"
#include "common/FullDisk.h"
#include "common/KillPoints.h"
#include "common/QStringPrint.h"
#include "common/TestSupport.h"
#include "platform/Guard.h"
#include "platform/db/Database.h"
#include "platform/errors.h"

#include <QTemporaryDir>

#include <optional>

using namespace vnt;
using namespace vnt::db;
using namespace vnt::test;

namespace {

class DiskFullTest : public ::testing::Test {
protected:
    DefaultLayerBack layerBack_;   // ends after the connection
    QTemporaryDir dir;
    QString file;
    ConnectionPtr cnn;

    void SetUp() override
    {
        FullDisk::install();
        file = dir.filePath(QStringLiteral("VANT.mdb"));
        fresh();
    }

    // The database as it was before any unit ran.
    void fresh()
    {
        cnn.reset();
        QFile::remove(file);
        QFile(file).open(QIODevice::WriteOnly);
        cnn = openDatabase(file);
        cnn->Execute(QStringLiteral("CREATE TABLE [U] ([ID] INTEGER, [X] TEXT);"
                                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<59) "
                                    "INSERT INTO [U] SELECT i, 'alt' FROM n;"));
    }

    QString contents() const { return dump(cnn, QStringLiteral("SELECT * FROM [U] ORDER BY [ID], [X]")); }

    // A unit as a caller writes it that goes on after each error (as OK in an error box does):
    // updates over many pages, a nested unit through a recordset, rows added, then the commit.
    // The errors it met, in order.
    std::vector<VbError> runUnitGoingOn()
    {
        std::vector<VbError> errors;
        auto attempt = [&](const std::function<void()> &f) {
            try {
                f();
            } catch (const VbError &e) {
                errors.push_back(e);
            }
        };
        std::optional<TransactionScope> unit;
        attempt([&] { unit.emplace(cnn); });
        for (int k = 0; k < 40; k += 4)
            attempt([&] { cnn->Execute(QStringLiteral("UPDATE [U] SET [X]=printf('%0900d', %1) WHERE [ID]=%1").arg(k)); });
        attempt([&] {
            TransactionScope inner(cnn);
            Recordset rs;
            rs.Open(QStringLiteral("SELECT * FROM [U] WHERE [ID]>=50"), cnn);
            for (; !rs.isEOF(); rs.MoveNext()) {
                rs.setField(1, Variant(QString(800, QLatin1Char('n'))));
                rs.Update();
            }
            inner.commit();
        });
        for (int k = 0; k < 5; ++k)
            attempt([&] { cnn->Execute(QStringLiteral("INSERT INTO [U] VALUES (%1, printf('%0700d', %1))").arg(100 + k)); });
        attempt([&] { unit->commit(); });
        return errors;
    }
};

} // namespace

TEST_F(DiskFullTest, AUnitLandsWholeOrNotAtAllAtEveryWriteThatFails)
{
    for (const DiskFault fault : {DiskFault::Full, DiskFault::IoError}) {
        SCOPED_TRACE(fault == DiskFault::Full ? "full" : "I/O error");
        fresh();
        const QString before = contents();
        long n = 1;
        for (; n < 500; ++n) {
            SCOPED_TRACE("write " + std::to_string(n));
            std::vector<VbError> errors;
            bool fired = false;
            {
                FullDisk disk(file, n, fault);
                errors = runUnitGoingOn();
                fired = disk.fired();
            }
            EXPECT_FALSE(cnn->inTransaction());
            if (!fired) {
                EXPECT_TRUE(errors.empty());
                break;
            }
            // Nothing of the unit stays: the writes after the failure did not commit alone.
            EXPECT_EQ(contents(), before);
            ASSERT_FALSE(errors.empty());
            // Every error from the failure on is that failure: one piece of work, one report.
            const VbError &first = errors.front();
            EXPECT_TRUE(first.failure);
            EXPECT_EQ(first.number, fault == DiskFault::Full ? err::DiskFull : err::DeviceIOError);
            EXPECT_TRUE(first.description.contains(file)) << first.description.toStdString();
            for (const VbError &e : errors)
                EXPECT_EQ(e.failure, first.failure) << e.description.toStdString();
        }
        EXPECT_GT(n, 10);   // the unit wrote to the disk that often before it could land
        ASSERT_LT(n, 500);
        const QString after = contents();
        EXPECT_NE(after, before);
        EXPECT_EQ(dump(cnn, QStringLiteral("SELECT count(*), sum(length([X])) FROM [U]")), "65;20620");
    }
}

// A guarded procedure with a procedure of its own in it (as the record save calls the column
// accessor): the first failed write shows one box naming the file, and the procedure ends.
TEST_F(DiskFullTest, AGuardedProcedureSaysItOnceAndStops)
{
    struct Case {
        DiskFault fault;
        QLocale::Language language;
        const char *title;
        const char *words;
    };
    for (const Case &c :
         {Case{DiskFault::Full, QLocale::German, texts::kDiskFullTitle, texts::kDiskFull},
          Case{DiskFault::Full, QLocale::English, "Disk full", "The disk is full"},
          Case{DiskFault::IoError, QLocale::German, "Schreibfehler", "Der Datenträger meldete einen Fehler"}}) {
        LocaleScope locale(c.language);
        fresh();
        const QString before = contents();
        Boxes boxes;
        boxes.answer(ui::vbOK);
        {
            FullDisk disk(file, 2, c.fault);
            Guard outer(QStringLiteral("VB-Fehler: "), QStringLiteral("OK"));
            std::optional<TransactionScope> unit;
            outer.step([&] { unit.emplace(cnn); });
            for (int k = 0; k < 40; k += 4) {
                Guard inner(QStringLiteral("Werte der Spalte X können nicht geschrieben werden!\nVB-Error: "),
                            QStringLiteral("Datenfehler"));
                inner.step([&] { cnn->Execute(QStringLiteral("UPDATE [U] SET [X]=printf('%0900d', %1) WHERE [ID]=%1").arg(k)); });
                outer.step([&] { cnn->Execute(QStringLiteral("UPDATE [U] SET [X]='z' WHERE [ID]=%1").arg(k + 1)); });
            }
            outer.step([&] { unit->commit(); });
            EXPECT_TRUE(outer.left());
            EXPECT_TRUE(unit->failed());
        }
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].title, QString::fromUtf8(c.title));
        EXPECT_TRUE(boxes.records()[0].text.contains(QString::fromUtf8(c.words))) << boxes.records()[0].text.toStdString();
        EXPECT_TRUE(boxes.records()[0].text.contains(file));
        EXPECT_EQ(boxes.records()[0].style, ui::vbOKOnly + ui::vbCritical);
        EXPECT_EQ(contents(), before);
    }
}

// A unit that leaves the file alone until its commit: one that changes nothing, over more pages
// than the cache holds, writes nothing at all, so that a full disk refuses nothing; one that
// changes rows (updated, added, deleted, set and set back) lands whole at its commit or, at each
// write that fails in turn, not at all. Until the commit the file keeps every byte, and after
// the unit the journal is on disk again for the units that follow.
TEST_F(DiskFullTest, AnUntouchedUnitWritesNothingBeforeItsCommitAndNothingAtAllForNoChange)
{
    const auto fileBytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const struct {
        const char *what;
        bool changes;
        const char *writes;
    } cases[] = {
        {"set and set back", false, "UPDATE [U] SET [X]=printf('%0900d', [ID]); UPDATE [U] SET [X]='alt'"},
        {"rows changed, added and deleted", true,
         "UPDATE [U] SET [X]=printf('%0900d', [ID]) WHERE [ID]<40; UPDATE [U] SET [X]='zz' WHERE [ID]=41;"
         " UPDATE [U] SET [X]='alt' WHERE [ID]=41; INSERT INTO [U] VALUES (100, 'neu');"
         " DELETE FROM [U] WHERE [ID] IN (3, 50)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        cnn->Execute(QStringLiteral("BEGIN; %1; COMMIT;").arg(QString::fromLatin1(c.writes)));
        const QString expected = contents();
        const bool changes = c.changes;
        long n = 1;
        for (; n < 200; ++n) {
            SCOPED_TRACE("write " + std::to_string(n));
            fresh();
            cnn->Execute(QStringLiteral("PRAGMA cache_size=5"));   // fewer pages than the unit changes
            const QString before = contents();
            const QByteArray bytes = fileBytes();
            bool fired = false;
            std::optional<VbError> error;
            {
                FullDisk disk(file, n);
                try {
                    TransactionScope unit(cnn, TransactionScope::Unchanged::Untouched);
                    cnn->Execute(QString::fromLatin1(c.writes));
                    EXPECT_TRUE(fileBytes() == bytes) << "the file before the commit";
                    EXPECT_FALSE(disk.fired());
                    unit.commit();
                } catch (const VbError &e) {
                    error = e;
                }
                fired = disk.fired();
            }
            EXPECT_FALSE(cnn->inTransaction());
            EXPECT_EQ(dump(cnn, QStringLiteral("PRAGMA journal_mode")), "delete");
            if (!fired) {
                EXPECT_FALSE(error) << error->description.toStdString();
                EXPECT_EQ(contents(), changes ? expected : before);
                if (!changes)
                    EXPECT_TRUE(fileBytes() == bytes);
                break;
            }
            ASSERT_TRUE(error);
            EXPECT_TRUE(error->failure);
            EXPECT_EQ(error->number, err::DiskFull);
            EXPECT_EQ(contents(), before);
        }
        EXPECT_EQ(n > 1, changes) << "runs that met the full disk";
        ASSERT_LT(n, 200);
        if (!changes)
            continue;
        // A kill at any moment of the commit leaves the rows as they were or as the unit left them:
        // the commit's journal is on disk before the file changes.
        DefaultLayerBack layerBack;
        KillPoints::install();
        fresh();
        KillPoints kills(file);
        {
            TransactionScope unit(cnn, TransactionScope::Unchanged::Untouched);
            cnn->Execute(QString::fromLatin1(c.writes));
            unit.commit();
        }
        const QString rows =
            QStringLiteral("SELECT group_concat([ID] || ':' || [X], '|') FROM (SELECT * FROM [U] ORDER BY [ID])");
        EXPECT_EQ(kills.seen(rows).size(), 2);
        EXPECT_EQ(contents(), expected);
    }
}

// What a unit that drops unchanged writes cannot compare row by row: rows the engine changes
// without telling which (every row deleted at once, a table without rowid) and the schema. A
// unit that may discard its writes commits them as any other; one that keeps its journal in
// memory cannot write them again at its commit and refuses them there, leaving the file as it was.
TEST_F(DiskFullTest, ChangesNotToldRowByRowAreKeptOrRefusedNeverDropped)
{
    const QString setBack =
        QStringLiteral("UPDATE [U] SET [X]='zz' WHERE [ID]=1; UPDATE [U] SET [X]='alt' WHERE [ID]=1");
    const struct {
        const char *what;
        QString writes;
    } cases[] = {
        {"every row deleted at once", QStringLiteral("DELETE FROM [U]")},
        {"a row of a table without rowid, values set back",
         QStringLiteral("INSERT INTO [W] VALUES (1, 'w'); ") + setBack},
        {"an index made and a row changed",
         QStringLiteral("CREATE INDEX [UX] ON [U] ([X]); UPDATE [U] SET [X]='neu' WHERE [ID]=2")},
        {"a table made, values set back", QStringLiteral("CREATE TABLE [N] ([A]); ") + setBack},
        {"a temporary table made, values set back", QStringLiteral("CREATE TEMP TABLE [T] ([A]); ") + setBack},
    };
    const auto state = [&] {
        return dump(cnn, QStringLiteral("SELECT [type], [name] FROM sqlite_master ORDER BY [name]")) + " / "
               + dump(cnn, QStringLiteral("SELECT [type], [name] FROM sqlite_temp_master ORDER BY [name]")) + " / "
               + contents() + " / " + dump(cnn, QStringLiteral("SELECT * FROM [W]"));
    };
    const auto start = [&] {
        fresh();
        cnn = openDatabase(file);   // no temporary table of the run before
        cnn->Execute(QStringLiteral("CREATE TABLE [W] ([K] PRIMARY KEY, [V]) WITHOUT ROWID"));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        start();
        cnn->Execute(QStringLiteral("BEGIN; %1; COMMIT;").arg(c.writes));
        const QString written = state();
        for (const auto mode : {TransactionScope::Unchanged::Discard, TransactionScope::Unchanged::Untouched}) {
            SCOPED_TRACE(mode == TransactionScope::Unchanged::Discard ? "Discard" : "Untouched");
            start();
            const QString before = state();
            int error = 0;
            try {
                TransactionScope unit(cnn, mode);
                cnn->Execute(c.writes);
                unit.commit();
            } catch (const VbError &e) {
                error = e.number;
            }
            EXPECT_FALSE(cnn->inTransaction());
            EXPECT_EQ(dump(cnn, QStringLiteral("PRAGMA journal_mode")), "delete");
            if (mode == TransactionScope::Unchanged::Discard) {
                EXPECT_EQ(error, 0);
                EXPECT_EQ(state(), written);
            } else {
                EXPECT_EQ(error, err::DatabaseError);
                EXPECT_EQ(state(), before);
            }
        }
    }
}
