// A Save killed on its way: a project in a journal mode stamped by one Save of the installation's
// run, then a run in a process of its own (this test executable once more, running one DISABLED_
// test that calls runKilledSave) that adds K7 and is killed by its Save, before the project held
// the write or right after its commit, before the working copy recorded it.
#pragma once

#include "common/HookedFiles.h"
#include "frame/SaveSupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <functional>

namespace vnt::test {

// The parent's side: the stamped project, then the child test childTest, told the installation
// and what follows it (request) in the environment variable variable. leftInProject: the records
// the project holds once the child was killed.
inline void killASave(Installation &inst, const char *mode, const char *variable, const QString &request,
                      const char *childTest, const QString &leftInProject)
{
    fullProject(inst.projectDb());
    sql(inst.projectDb(), QStringLiteral("PRAGMA journal_mode=%1; INSERT INTO E1 (ID, KEN, AKT) VALUES (1,'P1',0);")
                              .arg(QLatin1String(mode)));
    {
        Boxes none;
        frmMAIN first;
        ASSERT_TRUE(first.MDIForm_Load(inst.program));
        addRecord(first, 2, QStringLiteral("P2"));
        ASSERT_TRUE(first.mnuSPEICHERN_Click());
        first.endRun(1);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(variable), inst.root + QLatin1Char('|') + request);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + QLatin1String(childTest)});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    ASSERT_EQ(names(inst.projectDb()), leftInProject);
}

// The child's run: a Save of the installation at root killed at its first write into the project
// (beforeCommit), or at its first write into the working copy once the project holds the write.
// meanwhile: what happens after K7 is added, before the Save (the boxes the run shows answered).
inline void runKilledSave(const QString &root, bool beforeCommit,
                          const std::function<void(Boxes &)> &meanwhile = {})
{
    registry::setSettingsFile(root + QStringLiteral("/settings.ini"));
    const QByteArray project = QFile::encodeName(root + QStringLiteral("/PROJEKTE/Demo/VANT.mdb"));
    QByteArray working;
    bool saving = false, projectWritten = false;
    // Before the run opens its working copy, so that its writes pass the layer too.
    installHookedFiles({.beforeWrite = [&](const FileWrite &w) {
                           const QByteArray name = w.name ? QByteArray(w.name) : QByteArray();
                           if (!saving)
                               return SQLITE_OK;
                           if (name.startsWith(project)) {
                               if (beforeCommit)
                                   ::raise(SIGKILL);
                               projectWritten = true;
                           } else if (projectWritten && name.startsWith(working)) {
                               ::raise(SIGKILL);
                           }
                           return SQLITE_OK;
                       }},
                       true);
    Boxes boxes;
    frmMAIN run;
    ASSERT_TRUE(run.MDIForm_Load(root + QStringLiteral("/VANT")));
    addRecord(run, 7, QStringLiteral("K7"));
    if (meanwhile)
        meanwhile(boxes);
    working = QFile::encodeName(run.XMDBPFAD());
    saving = true;
    run.mnuSPEICHERN_Click();
    std::printf("the Save ended before its kill\n");
}

} // namespace vnt::test
