// Two users' preset editors at once, each in a process of its own as two runs of the program
// are: OK pressed at one instant, on tables of their own and on one table, and one user's OK
// killed while it holds the preset database, in rollback and in WAL mode.
#include "common/DbDump.h"
#include "common/SchemaDb.h"
#include "common/TestSupport.h"
#include "input/frmVVORGABEN.h"
#include "platform/RunContext.h"
#include "platform/db/Database.h"
#include "platform/ui.h"

#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

constexpr char kOtherUser[] = "VANTREL_PRESETS_OTHER_USER";   // the preset database the other user opens

// A run's context on the preset database at `file`, with a working database of its own.
struct Session {
    explicit Session(const QString &file)
    {
        ctx.cnnV = db::openDatabase(file);
        ctx.cnn = makeEmptyDatabase(dir.filePath("VANT.mdb"));
        ctx.cnn->Execute("CREATE TABLE E1 (ID INTEGER, KEN TEXT, KOM TEXT, AKT BOOLEAN)");
    }
    QTemporaryDir dir;
    SimpleRunContext ctx;
};

QString makePresets(const QTemporaryDir &dir, bool wal)
{
    const QString file = dir.filePath("VORGABE.mdb");
    db::ConnectionPtr cnn = makePresetDatabase(file);
    if (wal)
        cnn->Execute("PRAGMA journal_mode=WAL");
    cnn->Execute("INSERT INTO VANT_V11 VALUES (0,'LB 20','Drehbohrgerät',120.5),(1,'LB 28',NULL,150);"
                 "INSERT INTO VANT_V2 VALUES (0,'GR','Granit',150,100,200,30,20,40,4.5,4,5);"
                 "INSERT INTO VANT_V3 VALUES (0,'K1','Standard',45,0,1,1.1,1.2);");
    return file;
}

// The other user: this test program run again as PresetsSession.OtherUser below, told line by
// line what to do; its answers are the lines of its output that begin with '@'.
class OtherUser {
public:
    explicit OtherUser(const QString &file)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kOtherUser), file);
        env.remove(QStringLiteral("VANTREL_SETTINGS"));   // a settings file of its own, as another run has
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PresetsSession.OtherUser"});
        process.waitForStarted();
    }
    ~OtherUser()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(30000))
            process.kill();
        process.waitForFinished();
    }
    void send(const QByteArray &line)
    {
        process.write(line + '\n');
        process.waitForBytesWritten();
    }
    QByteArray answer()
    {
        for (;;) {
            while (!process.canReadLine())
                if (!process.waitForReadyRead(60000))
                    return "<no answer>";
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith('@'))
                return line;
        }
    }
    QProcess process;
};

// One user's editor with one cell changed.
struct Editor {
    Editor(SimpleRunContext &ctx, int tab, int row, int col, const QString &text) : dlg(ctx)
    {
        dlg.show();
        dlg.msgFLX(tab)->setTextMatrix(row, col, text);
    }
    frmVVORGABEN dlg;
};

// Every box shown, answered No (Cancel for a box without No): a user who keeps their input.
struct KeepingBoxes : ui::ScriptedBoxes {
    KeepingBoxes()
    {
        onUnexpected = [](const QString &) {};
    }
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        ScriptedBoxes::msgBox(prompt, style, title);
        return (style & 7) == ui::vbYesNo ? ui::vbNo : ui::vbCancel;
    }
};

// Waits in the middle of a write until the test kills the process.
void holdTheFile(void *, int, const char *, const char *, sqlite3_int64)
{
    std::fputs("@holding\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

}   // namespace

// The other user's run, started by the tests below. Lines it reads:
//   open <tab> <row> <col> <text>   opens the editor and types text into that cell
//   ok                              presses OK; answers @saved, or @kept and the boxes it saw
//   hold                            presses OK and stops in its first write, holding the file
TEST(PresetsSession, OtherUser)
{
    const QString file = qEnvironmentVariable(kOtherUser);
    if (file.isEmpty())
        GTEST_SKIP() << "run by the two-sessions tests as the other user";
    Session run(file);
    KeepingBoxes boxes;
    std::unique_ptr<Editor> editor;
    for (std::string line; std::getline(std::cin, line);) {
        const QStringList words = QString::fromStdString(line).split(' ');
        if (words[0] == "open") {
            editor = std::make_unique<Editor>(run.ctx, words[1].toInt(), words[2].toInt(), words[3].toInt(),
                                              words.mid(4).join(' '));
            std::cout << "@ready" << std::endl;
        } else if (words[0] == "ok" || words[0] == "hold") {
            if (words[0] == "hold")
                sqlite3_update_hook(run.ctx.cnnV->handle(), &holdTheFile, nullptr);
            const size_t seen = boxes.records().size();
            editor->dlg.cmdOK()->click();
            QStringList texts;
            for (size_t k = seen; k < boxes.records().size(); ++k)
                texts << boxes.records()[k].text.simplified();
            const bool saved = editor->dlg.result() == QDialog::Accepted && texts.isEmpty();
            std::cout << (saved ? "@saved" : "@kept " + texts.join(" | ").toStdString()) << std::endl;
        }
    }
}

// The users press OK at one instant, many rounds. Three on tables of their own: none sees a box
// or fails, all three changes are in the file. Two on one table: the later OK asks, and its
// user's No leaves the earlier one's change in the file.
TEST(PresetsSessions, OKsAtOneInstant)
{
    constexpr int kRounds = 12;
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback");
        QTemporaryDir dir;
        const QString file = makePresets(dir, wal);
        Session mine(file);
        OtherUser other(file), third(file);
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            const QString a = QStringLiteral("A%1").arg(round), b = QStringLiteral("B%1").arg(round),
                          c = QStringLiteral("C%1").arg(round);
            other.send("open 4 1 2 " + b.toUtf8());   // rocks
            third.send("open 5 1 2 " + c.toUtf8());   // unit costs
            ASSERT_EQ(other.answer(), "@ready");
            ASSERT_EQ(third.answer(), "@ready");
            Editor editor(mine.ctx, 0, 1, 1, a);   // rigs
            Boxes none;
            other.send("ok");
            third.send("ok");
            editor.dlg.cmdOK()->click();
            EXPECT_EQ(other.answer(), "@saved");
            EXPECT_EQ(third.answer(), "@saved");
            EXPECT_EQ(editor.dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dump(mine.ctx.cnnV, "SELECT KENT FROM VANT_V11 WHERE IDT=0"), a);
            EXPECT_EQ(dump(mine.ctx.cnnV, "SELECT KOMG FROM VANT_V2"), b);
            EXPECT_EQ(dump(mine.ctx.cnnV, "SELECT KOMK FROM VANT_V3"), c);
        }
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            const QString a = QStringLiteral("A%1").arg(round), b = QStringLiteral("B%1").arg(round);
            other.send("open 0 2 2 " + b.toUtf8());   // rigs, second row
            ASSERT_EQ(other.answer(), "@ready");
            Editor editor(mine.ctx, 0, 1, 2, a);   // rigs, first row
            KeepingBoxes boxes;
            other.send("ok");
            editor.dlg.cmdOK()->click();
            const QByteArray theirs = other.answer();
            const bool mineSaved = editor.dlg.result() == QDialog::Accepted;
            // Exactly one was saved; the other was asked, named the table, and kept its input.
            EXPECT_NE(mineSaved, theirs == "@saved") << theirs.toStdString();
            if (mineSaved) {
                EXPECT_TRUE(boxes.records().empty());
                EXPECT_TRUE(theirs.contains("Trägergeräte")) << theirs.toStdString();
            } else {
                ASSERT_EQ(boxes.records().size(), 1u);
                EXPECT_TRUE(boxes.records()[0].text.contains("Trägergeräte"));
            }
            EXPECT_EQ(dump(mine.ctx.cnnV, "SELECT KOMT FROM VANT_V11 ORDER BY IDT"),
                      mineSaved ? a + "|Null" : "Drehbohrgerät|" + b);
            // Back to the rows both began with, for the next round.
            mine.ctx.cnnV->Execute("UPDATE VANT_V11 SET KOMT=CASE IDT WHEN 0 THEN 'Drehbohrgerät' END");
        }
    }
}

// The other user's OK killed while it holds the preset database, in the middle of its writes:
// this user's OK saves, and nothing of the killed one is in the file.
TEST(PresetsSessions, AnOKKilledWhileItHoldsTheFileLeavesTheOtherAbleToSave)
{
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback");
        QTemporaryDir dir;
        const QString file = makePresets(dir, wal);
        Session mine(file);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            const QString a = QStringLiteral("A%1").arg(round);
            OtherUser other(file);
            other.send("open 4 1 2 verloren");
            ASSERT_EQ(other.answer(), "@ready");
            Editor editor(mine.ctx, 0, 1, 1, a);
            other.send("hold");
            ASSERT_EQ(other.answer(), "@holding");
            other.process.kill();
            other.process.waitForFinished();
            Boxes none;
            editor.dlg.cmdOK()->click();
            EXPECT_EQ(editor.dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dump(mine.ctx.cnnV, "SELECT KENT FROM VANT_V11 WHERE IDT=0"), a);
            EXPECT_EQ(dump(mine.ctx.cnnV, "SELECT KOMG FROM VANT_V2"), "Granit");
            EXPECT_EQ(dump(mine.ctx.cnnV, "PRAGMA quick_check"), "ok");
        }
    }
}
