// Two sessions of the program, two users each with a working copy of their own, export records
// into one other project at one instant. Each session runs in a process of its own (this
// executable once more, in ExpImpSessions.DISABLED_Session), so that they really act at once.
#include "common/ChildSession.h"
#include "common/DbDump.h"
#include "common/RawSql.h"
#include "common/SchemaDb.h"
#include "common/TestSupport.h"
#include "frame/frmEXPIMP.h"
#include "platform/RunContext.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <thread>

using namespace vnt;
using namespace vnt::test;

namespace {

const char *const kSession = "VANTREL_EXPORT_SESSION";       // the session's mark, S1 or S2
const char *const kWorkingCopy = "VANTREL_EXPORT_WORKING";   // the session's working copy

const QStringList kTables = {"E1", "E2", "E3", "E4", "E5", "E6", "A1", "A2", "G0", "G1", "G2_1", "G2_2", "G3"};
constexpr int kRounds = 16;

// The name both sessions hold a record of in a round, and the names only one session holds.
QString sharedName(int round) { return QString("R%1").arg(round, 2, 10, QLatin1Char('0')); }
QString ownName(int round, const QString &mark, char which) { return sharedName(round) + "-" + mark + which; }

// What a session exports in a round: in odd rounds names of its own only, so that the two
// sessions race for the next ids; in even rounds also the name the other session exports too.
QStringList exported(int round, const QString &mark)
{
    if (round % 2)
        return {ownName(round, mark, 'a'), ownName(round, mark, 'b')};
    return {sharedName(round), ownName(round, mark, 'a')};
}

// A session's working copy: every record it can export, with rows in every table whose values
// tell the session and the record apart.
void makeWorkingCopy(const QString &file, const QString &mark)
{
    QDir().mkpath(QFileInfo(file).path());
    const db::ConnectionPtr cnn = makeProjectDatabase(file);
    const int session = mark.mid(1).toInt();
    int id = 0;
    db::TransactionScope unit(*cnn);
    for (int round = 1; round <= kRounds; ++round) {
        for (const QString &name : {sharedName(round), ownName(round, mark, 'a'), ownName(round, mark, 'b')}) {
            ++id;
            const int value = session * 10000 + id * 10;
            cnn->Execute(QString("INSERT INTO E1 (ID, KEN, KOM, AKT, NN) VALUES (%1, %2, %3, 0, %4)")
                             .arg(id)
                             .arg(db::sqlText(name), db::sqlText(mark + " " + name))
                             .arg(value));
            for (const QString &t : kTables.mid(1)) {
                const bool sections = t == "E2" || t == "E3" || t == "A2";
                for (int i = 0; i < (sections ? 8 : 1); ++i)
                    cnn->Execute(sections ? QString("INSERT INTO [%1] (ID, I2) VALUES (%2, %3)").arg(t).arg(id).arg(i)
                                          : QString("INSERT INTO [%1] (ID) VALUES (%2)").arg(t).arg(id));
            }
            cnn->Execute(QString("UPDATE E2 SET Z = I2 + %1 WHERE ID = %2").arg(value).arg(id));
        }
    }
    unit.commit();
    cnn->Close();
}

// Every row a record has in every table, without its id: what a copy of it must hold too.
QString record(const db::ConnectionPtr &cnn, const QString &name)
{
    const QString id = dump(cnn, "SELECT ID FROM E1 WHERE KEN=" + db::sqlText(name));
    if (id.isEmpty() || id.contains('|'))
        return "ids of " + name + ": " + id;
    QStringList out;
    for (const QString &t : kTables) {
        QStringList rows = dump(cnn, QString("SELECT * FROM [%1] WHERE ID=%2 ORDER BY rowid").arg(t, id)).split('|');
        for (QString &row : rows)
            row = row.section(';', 1);
        out << t + ":" + rows.join('|');
    }
    return out.join('\n');
}

// A user in a session: the question about a record already there is answered OK (skip it);
// any other box is an error the session reports, and Cancel stops what showed it.
class ExportingUser : public ui::BoxSink {
public:
    QStringList asked, errors;

    int msgBox(const QString &prompt, int, const QString &) override
    {
        static const QRegularExpression question("^Datensatz (\\S+) ist bereits vorhanden!$");
        const QRegularExpressionMatch m = question.match(prompt);
        if (m.hasMatch()) {
            asked << m.captured(1);
            return ui::vbOK;
        }
        errors << prompt;
        return ui::vbCancel;
    }
    QString inputBox(const QString &prompt, const QString &, const QString &) override
    {
        errors << "input box " + prompt;
        return {};
    }
    int showModal(QDialog &dlg) override
    {
        errors << "window " + dlg.objectName();
        return 0;
    }
    bool printDialog(ui::PrintRequest &, const QString &) override { return false; }
    bool colorDialog(QColor &, const QString &) override { return false; }
    bool folderDialog(QString &, const QString &) override { return false; }
};

// One session's process, commanded a line at a time; it answers each export with a line
// "@ok\t<names copied>\t<names it was asked about>" or "@error\t<text>".
std::unique_ptr<ChildSession> newSession(const QString &mark, const QString &workingCopy)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSession, mark);
    env.insert(kWorkingCopy, workingCopy);
    return std::make_unique<ChildSession>(QStringLiteral("ExpImpSessions.DISABLED_Session"), env);
}

} // namespace

// A session (not run on its own): the export dialog over the session's working copy. A command
// line "export <round> <start instant, ns> <folder of the other project>" opens that project,
// chooses the round's records and presses Export at that instant.
TEST(ExpImpSessions, DISABLED_Session)
{
    const QString mark = qEnvironmentVariable(kSession);
    ASSERT_FALSE(mark.isEmpty()) << "started by ExpImpSessions.ExportsAtOneInstantIntoOneProjectKeepEveryRecord";
    QTemporaryDir own;
    SimpleRunContext ctx;
    ctx.projektspfad = own.filePath("PROJEKTE");   // the session's own project is not the target
    ctx.projekt = "Demo";
    ctx.xmdbpfad = qEnvironmentVariable(kWorkingCopy);
    ctx.cnn = db::openDatabase(ctx.xmdbpfad);
    ExportingUser user;
    ui::setSink(&user);
    std::cout << "@ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        const QStringList words = QString::fromStdString(line).split(' ');
        if (words.value(0) == "quit")
            break;
        ASSERT_EQ(words.value(0), "export") << line;
        const QStringList names = exported(words.value(1).toInt(), mark);
        user.asked.clear();
        user.errors.clear();
        QStringList copied;
        {
            frmEXPIMP dlg(ctx);
            dlg.dirEXP_Change(words.value(3));
            QListWidget *list = dlg.lstIMP();
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setSelected(names.contains(list->item(i)->text().section(' ', 0, 0)));
            if (list->selectedItems().size() != names.size())
                user.errors << "not listed: " + names.join(',');
            sleepUntil(words.value(2).toLongLong());
            dlg.cmdEXP_Click();
            for (const QString &name : names)
                if (!user.asked.contains(name))
                    copied << name;
        }
        const QString answer = user.errors.isEmpty() ? "ok\t" + copied.join(',') + "\t" + user.asked.join(',')
                                                     : "error\t" + user.errors.join(" | ").replace('\n', ' ');
        std::cout << "@" << answer.toStdString() << std::endl;
    }
    ui::setSink(nullptr);
    ctx.cnn->Close();
}

// Both sessions export at one instant into one project, round after round, with its database in
// rollback and in WAL journal mode. The later session waits for the earlier and then sees its
// records: names of their own both land under ids of their own, and of a name both export one
// lands and the other session is asked about it. Every record a session was told it copied is in
// the target whole, no name and no id stands twice, and no row is left without its record.
TEST(ExpImpSessions, ExportsAtOneInstantIntoOneProjectKeepEveryRecord)
{
    QTemporaryDir dir;
    const QStringList marks = {"S1", "S2"};
    std::array<std::unique_ptr<ChildSession>, 2> sessions;
    for (int s = 0; s < 2; ++s) {
        const QString copy = dir.filePath("BENUTZER/" + marks[s] + "/VANT.mdb");
        makeWorkingCopy(copy, marks[s]);
        sessions[s] = newSession(marks[s], copy);
        ASSERT_TRUE(sessions[s]->start()) << "session " << s + 1 << " does not start";
    }
    for (const char *mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        const QString folder = dir.filePath(QString("PROJEKTE/%1").arg(mode));
        QDir().mkpath(folder);
        {
            const db::ConnectionPtr target = makeProjectDatabase(folder + "/VANT.mdb");
            target->Execute(QString("PRAGMA journal_mode=%1").arg(mode));
            target->Execute("INSERT INTO E1 (ID, KEN) VALUES (1, 'X1'), (2, 'X2')");
            target->Close();
        }
        QStringList told[2];   // the records each session was told it copied
        for (int round = 1; round <= kRounds; ++round) {
            SCOPED_TRACE(QString("round %1").arg(round).toStdString());
            const QString command = QString("export %1 %2 %3").arg(round).arg(epochNsIn(300)).arg(folder);
            for (auto &session : sessions)
                session->send(command);
            QStringList copied[2], asked[2];
            for (int s = 0; s < 2; ++s) {
                const std::optional<QString> report = sessions[s]->report(60000);
                ASSERT_TRUE(report) << "session " << s + 1 << " does not answer";
                ASSERT_EQ(report->section('\t', 0, 0), "ok") << report->section('\t', 1).toStdString();
                copied[s] = report->section('\t', 1, 1).split(',', Qt::SkipEmptyParts);
                asked[s] = report->section('\t', 2, 2).split(',', Qt::SkipEmptyParts);
                told[s] << copied[s];
            }
            if (round % 2) {
                EXPECT_EQ(asked[0], QStringList());
                EXPECT_EQ(asked[1], QStringList());
            } else {
                // One session copied the name both export; the other was asked about it.
                EXPECT_EQ(copied[0].contains(sharedName(round)) + copied[1].contains(sharedName(round)), 1);
                EXPECT_EQ(asked[0] + asked[1], QStringList{sharedName(round)});
            }
        }
        const db::ConnectionPtr target = db::openDatabase(folder + "/VANT.mdb");
        EXPECT_EQ(dump(target, "SELECT KEN FROM E1 GROUP BY KEN HAVING COUNT(*) > 1"), "");
        EXPECT_EQ(dump(target, "SELECT ID FROM E1 GROUP BY ID HAVING COUNT(*) > 1"), "");
        EXPECT_EQ(dump(target, "SELECT COUNT(*) FROM E1").toInt(), 2 + told[0].size() + told[1].size());
        for (const QString &t : kTables.mid(1))
            EXPECT_EQ(dump(target, QString("SELECT COUNT(*) FROM [%1] WHERE ID NOT IN (SELECT ID FROM E1)").arg(t)), "0")
                << t.toStdString();
        for (int s = 0; s < 2; ++s) {
            const db::ConnectionPtr source = db::openDatabase(dir.filePath("BENUTZER/" + marks[s] + "/VANT.mdb"));
            for (const QString &name : told[s])
                EXPECT_EQ(record(target, name).toStdString(), record(source, name).toStdString())
                    << marks[s].toStdString() << " was told it copied " << name.toStdString();
            source->Close();
        }
        target->Close();
    }
    for (auto &session : sessions)
        EXPECT_EQ(session->quit(), 0);
}

namespace {

// Another session writing into the project unit after unit, each holding the write lock for a
// while and taking it again at once after its commit, for as long as the object lives; or one
// that holds the lock and commits nothing (stuck).
class OtherWriter {
public:
    OtherWriter(const QString &file, bool stuck, std::chrono::milliseconds lasting)
        : thread_([=, this] {
              sqlite3 *db = nullptr;
              sqlite3_open(QFile::encodeName(file).constData(), &db);
              sqlite3_busy_timeout(db, 30000);
              const auto end = std::chrono::steady_clock::now() + lasting;
              for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
                  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                  began_ = true;
                  if (stuck) {
                      std::this_thread::sleep_until(end);
                      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                      break;
                  }
                  sqlite3_exec(db,
                               QString("INSERT INTO E1 (ID, KEN) VALUES ((SELECT MAX(ID) + 1 FROM E1), 'O%1')")
                                   .arg(n)
                                   .toUtf8()
                                   .constData(),
                               nullptr, nullptr, nullptr);
                  std::this_thread::sleep_for(std::chrono::milliseconds(40));
                  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
              }
              sqlite3_close(db);
          })
    {
        while (!began_)
            std::this_thread::yield();
    }
    ~OtherWriter() { thread_.join(); }

private:
    std::atomic<bool> began_{false};
    std::thread thread_;
};

}   // namespace

// Another session writes into the project unit after unit for longer than the connection's
// timeout, taking the lock again at each commit: the export waits its turn, says so in its title,
// and copies every record. One that holds the lock without committing anything for the whole
// timeout is said to be writing the project, plainly, with what was and was not exported; once it
// is gone, the same export copies the records.
TEST(ExpImpSessions, AnExportWaitsItsTurnBesideAnotherWritingUnitAfterUnit)
{
    LocaleScope german(QLocale::German);
    for (const bool stuck : {false, true}) {
        SCOPED_TRACE(stuck ? "a session that holds the lock" : "a session writing unit after unit");
        QTemporaryDir dir;
        const QString working = dir.filePath("BENUTZER/S1/VANT.mdb"), folder = dir.filePath("PROJEKTE/X");
        makeWorkingCopy(working, "S1");
        QDir().mkpath(folder);
        {
            const db::ConnectionPtr target = makeProjectDatabase(folder + "/VANT.mdb");
            target->Execute("INSERT INTO E1 (ID, KEN) VALUES (1, 'X1')");
            target->Close();
        }
        SimpleRunContext ctx;
        ctx.projektspfad = dir.filePath("PROJEKTE");
        ctx.projekt = "Demo";
        ctx.xmdbpfad = working;
        ctx.cnn = db::openDatabase(working);
        const QStringList names = {sharedName(1), ownName(1, "S1", 'a'), ownName(2, "S1", 'a')};
        Boxes boxes;
        if (stuck)
            boxes.answer(ui::vbOK);
        {
            frmEXPIMP dlg(ctx);
            dlg.dirEXP_Change(folder);
            // The session's timeout, for the engine too: a second rather than half a minute.
            dlg.externalConnection()->ConnectionTimeout = 1;
            sqlite3_busy_timeout(dlg.externalConnection()->handle(), 1000);
            QListWidget *list = dlg.lstIMP();
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setSelected(names.contains(list->item(i)->text().section(' ', 0, 0)));
            QStringList titles;
            QObject::connect(&dlg, &QWidget::windowTitleChanged, [&](const QString &t) { titles << t; });
            {
                OtherWriter other(folder + "/VANT.mdb", stuck, std::chrono::milliseconds(2500));
                dlg.cmdEXP_Click();
            }
            EXPECT_TRUE(titles.value(0).contains("wartet auf eine andere Sitzung")) << titles.join('|').toStdString();
            EXPECT_EQ(dlg.windowTitle(), "Export/Import");
            if (stuck) {
                ASSERT_EQ(boxes.records().size(), 1u);
                EXPECT_EQ(
                    boxes.records()[0].text,
                    QString(
                        "Die Datenbank %1/VANT.mdb wird von einer anderen Sitzung oder einem anderen Programm "
                        "geschrieben: sie blieb 1 Sekunden lang gesperrt, ohne dass dort etwas gespeichert "
                        "wurde. Versuchen Sie es später noch einmal.\n\nExportiert: kein Datensatz\nNicht exportiert: "
                        "3 Datensätze (%2)")
                        .arg(folder, names.join(", ")));
                dlg.cmdEXP_Click();   // the other session is gone
            }
        }
        const db::ConnectionPtr target = db::openDatabase(folder + "/VANT.mdb");
        for (const QString &name : names)
            EXPECT_EQ(record(target, name), record(ctx.cnn, name)) << name.toStdString();
        EXPECT_EQ(dump(target, "SELECT ID FROM E1 GROUP BY ID HAVING COUNT(*) > 1"), "");
        target->Close();
        ctx.cnn->Close();
    }
}
