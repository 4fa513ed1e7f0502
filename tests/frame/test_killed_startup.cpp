// A start-up killed after its new working copy took its name, before the copy recorded which
// state of the project it was made from: right after the rename, or at the record's first write.
// The next start keeps the copy (Ja); its Save asks before it replaces what another program wrote
// into the project meanwhile (Nein leaves that), and asks nothing where nobody wrote the project.
#include "SaveSupport.h"
#include "common/ExpectedTexts.h"
#include "common/FileCalls.h"
#include "common/HookedFiles.h"
#include "platform/system.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <fcntl.h>

using namespace vnt;
using namespace vnt::test;

namespace {

const char *const kModes[] = {"DELETE", "WAL"};

// The installation's start-up, in a process of its own (the child test below), killed at `at`.
void killAStartUp(const Installation &inst, const char *at)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTREL_KILLED_STARTUP"), inst.root + QLatin1Char('|') + QLatin1String(at));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_also_run_disabled_tests"),
                                                          QStringLiteral("--gtest_filter=KilledStartUp.DISABLED_Run")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    ASSERT_TRUE(QFile::exists(inst.working()));
}

}   // namespace

TEST(KilledStartUp, ACopyThatNeverRecordedItsProjectsStateAsksBeforeItReplacesAnotherProgramsChange)
{
    for (const char *mode : kModes)
        for (const char *at : {"rename", "record"})
            for (const bool changed : {true, false}) {
                SCOPED_TRACE(std::string(mode) + ", killed at the " + at
                             + (changed ? ", another program changed the project" : ""));
                Installation inst;
                fullProject(inst.projectDb());
                sql(inst.projectDb(),
                    QStringLiteral("PRAGMA journal_mode=%1; INSERT INTO E1 (ID, KEN, AKT) VALUES (1,'P1',0);")
                        .arg(QLatin1String(mode)));
                killAStartUp(inst, at);
                if (HasFatalFailure())
                    return;
                if (changed)
                    sql(inst.projectDb(), QStringLiteral("UPDATE E1 SET KOM='von Hand' WHERE ID=1;"));

                Boxes boxes;
                boxes.answer(ui::vbYes);   // keep the interrupted run's copy
                frmMAIN again;
                ASSERT_TRUE(again.MDIForm_Load(inst.program));
                ASSERT_EQ(boxes.records().size(), 1u);
                addRecord(again, 7, QStringLiteral("K7"));
                if (changed)
                    boxes.answer(ui::vbNo);
                EXPECT_EQ(again.mnuSPEICHERN_Click(), !changed);
                if (changed) {
                    ASSERT_EQ(boxes.records().size(), 2u);
                    EXPECT_TRUE(boxes.records()[1].text.contains(QString::fromUtf8(texts::kOverwriteAnyway)))
                        << boxes.records()[1].text.toStdString();
                    EXPECT_EQ(scalar(inst.projectDb(), QStringLiteral("SELECT KOM FROM E1 WHERE ID=1")),
                              QStringLiteral("von Hand"));
                    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1"));
                } else {
                    EXPECT_EQ(boxes.records().size(), 1u);
                    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,K7"));
                }
                again.setGEAENDERT(false);
                again.endRun(1);
            }
}

// Run by the test above as a process of its own: the start-up of the installation at root, killed
// once the new working copy took its name, or at the first write into it after that.
TEST(KilledStartUp, DISABLED_Run)
{
    const QList<QByteArray> parts = qgetenv("VANTREL_KILLED_STARTUP").split('|');
    ASSERT_EQ(parts.size(), 2);
    const QString root = QFile::decodeName(parts[0]);
    registry::setSettingsFile(root + QStringLiteral("/settings.ini"));
    const QByteArray working = QFile::encodeName(root + QStringLiteral("/BENUTZER/") + sys::userName().toUpper()
                                                 + QStringLiteral("/VANT.mdb"));
    const bool atRename = parts[1] == "rename";
    const FileCallsScope calls({.rename = [&](const char *from, const char *to, unsigned flags) {
        const int rc = flags ? ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags) : ::rename(from, to);
        if (rc == 0 && atRename && working == to)
            ::raise(SIGKILL);
        return rc;
    }});
    if (!atRename)
        installHookedFiles({.beforeWrite =
                                [&](const FileWrite &w) {
                                    const QByteArray name = w.name ? QByteArray(w.name) : QByteArray();
                                    if (name == working || name == working + "-wal" || name == working + "-journal")
                                        ::raise(SIGKILL);
                                    return SQLITE_OK;
                                }},
                           true);
    Boxes boxes;
    frmMAIN run;
    run.MDIForm_Load(root + QStringLiteral("/VANT"));
    std::printf("the start-up ended before its kill\n");
}
