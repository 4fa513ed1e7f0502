// Two sessions of the program, two users each with a working copy of their own, export records
// into one other project at one instant. Each session runs in a process of its own (this
// executable once more, in ExpImpSessions.DISABLED_Session), so that they really act at once.
#include "common/ChildSession.h"
#include "common/DbDump.h"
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
#include <iostream>
#include <memory>
#include <optional>
#include <string>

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
