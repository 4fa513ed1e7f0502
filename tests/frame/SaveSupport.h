// What the tests of Save share: a project with every table, records added to a run's working
// copy, the names a database holds, and another session or program acting while a box is open.
#pragma once

#include "FrameFixture.h"
#include "platform/db/BusyWait.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <utility>

namespace vnt::test {

// A project with every table of a project, so that another run can export records into it.
inline void fullProject(const QString &database)
{
    QFile schema(schemaSqlFile(QStringLiteral("project.sql")));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    QDir().mkpath(QFileInfo(database).path());
    QFile::remove(database);
    sql(database, QStringLiteral("BEGIN;") + QString::fromUtf8(schema.readAll()) + QStringLiteral("COMMIT;"));
}

// The waits of a test for a file another session holds, two seconds instead of half a minute.
struct ShortWaits {
    int previous;
    explicit ShortWaits(int ms = 2000) : previous(db::setBusyWaitLimit(ms)) {}
    ~ShortWaits() { db::setBusyWaitLimit(previous); }
};

inline void addRecord(frmMAIN &run, int id, const QString &name)
{
    run.cnnX()->Execute(
        QStringLiteral("INSERT INTO E1 (ID, KEN, KOM, AKT) VALUES (%1,'%2',NULL,1);").arg(id).arg(name));
    run.setGEAENDERT(true);
}

inline QString names(const QString &database)
{
    return scalar(database, QStringLiteral("SELECT group_concat(KEN, ',') FROM (SELECT KEN FROM E1 ORDER BY ID)"));
}

// A box sink put in front of the installed one for its lifetime, which hands it every box a
// subclass does not answer itself.
class SinkInFront : public ui::BoxSink {
public:
    SinkInFront() : inner_(ui::sink()) { ui::setSink(this); }
    ~SinkInFront() override { ui::setSink(&inner_); }
    SinkInFront(const SinkInFront &) = delete;
    SinkInFront &operator=(const SinkInFront &) = delete;
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        return inner_.msgBox(prompt, style, title);
    }
    QString inputBox(const QString &prompt, const QString &title, const QString &def) override
    {
        return inner_.inputBox(prompt, title, def);
    }
    int showModal(QDialog &dlg) override { return inner_.showModal(dlg); }
    bool printDialog(ui::PrintRequest &req, const QString &title) override { return inner_.printDialog(req, title); }
    bool colorDialog(QColor &color, const QString &title) override { return inner_.colorDialog(color, title); }
    bool folderDialog(QString &folder, const QString &title) override { return inner_.folderDialog(folder, title); }

private:
    ui::BoxSink &inner_;
};

// Runs `meanwhile` when a box whose text holds `text` is shown, then lets the boxes that were
// installed before answer it: what another session or program does while this one waits there.
class WhileABoxIsOpen : public SinkInFront {
public:
    WhileABoxIsOpen(QString text, std::function<void()> meanwhile) : text_(std::move(text)), meanwhile_(std::move(meanwhile))
    {}
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        if (meanwhile_ && prompt.contains(text_))
            std::exchange(meanwhile_, {})();
        return SinkInFront::msgBox(prompt, style, title);
    }

private:
    QString text_;
    std::function<void()> meanwhile_;
};

// Makes the project larger than the size at which Save offers to compact the working copy, so
// that every Save stops at that question between its look at the project and its write.
inline void paddedProject(const QString &database, const char *mode)
{
    sql(database, QStringLiteral("PRAGMA journal_mode=%1; CREATE TABLE PAD (B BLOB);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 11000)"
                                 " INSERT INTO PAD SELECT randomblob(1000) FROM n;")
                      .arg(QLatin1String(mode)));
}

inline const QString kCompactionOffer = QStringLiteral("Soll die Datei komprimiert werden?");

// Two users, each with a working copy of his own, on the project of the first installation.
struct TwoRuns {
    Installation a;
    std::unique_ptr<frmMAIN> runA;
    std::unique_ptr<Installation> b;
    std::unique_ptr<frmMAIN> runB;
    // paddedIn: the project padded past the compaction offer, in that journal mode; mode: the
    // project in that journal mode without padding.
    explicit TwoRuns(const char *paddedIn = nullptr, const char *mode = nullptr)
    {
        fullProject(a.projectDb());
        if (paddedIn)
            paddedProject(a.projectDb(), paddedIn);
        else if (mode)
            sql(a.projectDb(), QStringLiteral("PRAGMA journal_mode=%1;").arg(QLatin1String(mode)));
        Boxes none;
        runA = std::make_unique<frmMAIN>();
        EXPECT_TRUE(runA->MDIForm_Load(a.program));
        // The second installation's settings are the ones read while its run starts.
        b = std::make_unique<Installation>();
        sql(b->archive(),
            QStringLiteral("UPDATE ADMIN SET PROJEKTSPFAD='%1', BEARBEITER='Max Beispiel';").arg(a.projekte));
        runB = std::make_unique<frmMAIN>();
        EXPECT_TRUE(runB->MDIForm_Load(b->program));
    }
    ~TwoRuns()
    {
        Boxes none;
        for (frmMAIN *run : {runB.get(), runA.get()}) {
            run->setGEAENDERT(false);
            run->endRun(1);
        }
    }
    QString project() const { return a.projectDb(); }
};

} // namespace vnt::test
