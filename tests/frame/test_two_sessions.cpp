// Two sessions of the program, two users of one installation each with a working copy of their
// own, write the files the page commands name into the folders they share, at one instant:
// printouts and word processor documents into one documents folder, screen copies into the
// project's picture folder. Each session runs in a process of its own (this executable once
// more, in TwoSessions.DISABLED_Session), so that they really act at once.
#include "test_pagecmds_support.h"

#include "common/ChildSession.h"
#include "common/QStringPrint.h"
#include "platform/WholeFile.h"
#include "platform/printer.h"

#include <QBuffer>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMap>
#include <QPrinterInfo>
#include <QProcess>

#include <array>
#include <csignal>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

const char *const kSession = "VANTREL_SESSION";           // the session's mark, S1 or S2
const char *const kSharedHome = "VANTREL_SESSION_HOME";   // the home both users' documents lie in
const char *const kSharedProjects = "VANTREL_SESSION_PROJECTS";

struct Command {
    const char *name;
    int panel;
};
const Command kCommands[] = {{"print", 11}, {"word", 13}, {"copy", 12}};

QByteArray hashOf(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(); }

QByteArray fileHash(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? hashOf(f.readAll()) : QByteArray("<none>");
}

// A user in a session: the print dialog and the box that names the printout are confirmed; a
// screen copy is named for the round, and where a file stands under that name the user keeps it
// (Nein) and takes a name of the session's own. Any other box is an error the session reports.
class SessionUser : public ui::BoxSink {
public:
    QString session;
    int round = 0;
    int declined = 0;
    QString copyName;
    QStringList told, errors;

    int msgBox(const QString &prompt, int, const QString &) override
    {
        if (prompt.contains(QString::fromUtf8("existiert bereits")) || prompt.contains("already exists")) {
            ++declined;
            return ui::vbNo;
        }
        (prompt.contains(".pdf") ? told : errors) << prompt;
        return ui::vbOK;
    }
    QString inputBox(const QString &, const QString &, const QString &) override
    {
        copyName = declined == 0   ? QString("Bild%1").arg(round)
                   : declined == 1 ? QString("Bild%1-%2").arg(round).arg(session)
                                   : QString();
        return copyName;
    }
    int showModal(QDialog &dlg) override
    {
        errors << "window " + dlg.objectName();
        return 0;
    }
    bool printDialog(ui::PrintRequest &, const QString &) override { return true; }
    bool colorDialog(QColor &, const QString &) override { return false; }
    bool folderDialog(QString &, const QString &) override { return false; }
};

// One session's process, commanded a line at a time; it answers each command with a line
// "@<file>\t<hash of what the session wrote>" or "@error\t<text>".
class Session : public ChildSession {
public:
    Session(const QString &mark, const QString &home, const QString &projects)
        : ChildSession(QStringLiteral("TwoSessions.DISABLED_Session"), environment(mark, home, projects))
    {}

private:
    static QProcessEnvironment environment(const QString &mark, const QString &home, const QString &projects)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kSession, mark);
        env.insert(kSharedHome, home);
        env.insert(kSharedProjects, projects);
        env.remove("VANTREL_SETTINGS");   // each session's own, as each user's
        return env;
    }
};

}   // namespace

// A session (not run on its own): a main window with six result pages on an installation of
// its own whose project lies in the shared projects folder, writing into the shared home. Every
// file it names itself takes the same clock, so that both sessions' printouts meet one name.
// A command line "<command> <round> <start instant, ns> [<kill point>]" starts the command at
// that instant; with a kill point the session kills itself there.
TEST(TwoSessions, DISABLED_Session)
{
    const QString mark = qEnvironmentVariable(kSession);
    ASSERT_FALSE(mark.isEmpty()) << "started by TwoSessions.FilesWrittenAtOneInstantKeepEachSessionsOwn";
    EnvScope env;
    env.set("HOME", qgetenv(kSharedHome));
    env.set("XDG_CONFIG_HOME", qgetenv(kSharedHome) + "/.config");
    env.set("VANTREL_PRINT_PDF", std::nullopt);
    Printer &printer = Printer::instance();
    printer.reset();
    printer.setClock([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0)); });
    SixPages w(qEnvironmentVariable(kSharedProjects));
    w.frm->setRecordPanel("Sitzung " + mark, {});   // the screen copies tell the sessions apart
    SessionUser user;
    user.session = mark;
    ui::setSink(&user);
    std::cout << "@ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        const QStringList words = QString::fromStdString(line).split(' ');
        if (words.value(0) == "quit")
            break;
        const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                          [&](const Command &c) { return words.value(0) == c.name; });
        ASSERT_NE(command, std::end(kCommands)) << line;
        user.round = words.value(1).toInt();
        user.declined = 0;
        user.told.clear();
        user.errors.clear();
        const int killAt = words.value(3).toInt();
        int points = 0;
        const KillPoint previous = setKillPoint([&] {
            if (++points == killAt)
                ::kill(::getpid(), SIGKILL);
        });
        const int opened = recorder().opened.size();
        sleepUntil(words.value(2).toLongLong());
        w.frm->stbMAIN_PanelClick(command->panel);
        setKillPoint(previous);
        QString file;
        QByteArray hash;
        if (command->panel == 11 && user.told.size() == 1)
            file = user.told[0].section('\n', 1);
        if (command->panel == 13 && recorder().opened.size() == opened + 1)
            file = recorder().opened.last();
        if (command->panel == 12 && !user.copyName.isEmpty()) {
            file = w.frm->PROJEKTSPFAD() + "/" + w.frm->panelCaption(2) + "/JPG/" + user.copyName + ".bmp";
            QByteArray bitmap;
            QBuffer buffer(&bitmap);
            buffer.open(QIODevice::WriteOnly);
            QGuiApplication::clipboard()->image().save(&buffer, "BMP");
            hash = hashOf(bitmap);
        } else {
            hash = fileHash(file);
        }
        const QString answer = !user.errors.isEmpty() || file.isEmpty()
                                   ? "error\t" + user.errors.join(" | ").replace('\n', ' ') + " " + user.told.join(' ')
                                   : file + "\t" + QString::fromLatin1(hash);
        std::cout << "@" << answer.toStdString() << std::endl;
    }
    ui::setSink(nullptr);
    printer.reset();
    printer.setClock({});
}

// Both sessions give the same command at one instant, round after round: two printouts, two
// documents, two screen copies of one name. Each session's box names a file of its own, which
// holds what that session wrote, and stays so; no file replaces another. A session killed at a
// point of its write leaves the other's file as it is, and its scratch file is cleared by the
// next write into the folder. The screen copy that finds its name taken by the other's asks
// again, and the user keeps the other's file.
TEST(TwoSessions, FilesWrittenAtOneInstantKeepEachSessionsOwn)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a system printer";
    constexpr int kSessions = 2;
    QTemporaryDir shared;
    const QString home = shared.filePath("home"), projects = shared.filePath("PROJEKTE");
    ASSERT_TRUE(QDir().mkpath(home + "/Documents") && QDir().mkpath(projects + "/Demo/JPG"));
    sql(projects + "/Demo/VANT.mdb", Installation::kProjectSchema + PageWindow::kPageTables);
    std::array<std::unique_ptr<Session>, kSessions> sessions;
    for (int s = 0; s < kSessions; ++s) {
        sessions[s] = std::make_unique<Session>(QString("S%1").arg(s + 1), home, projects);
        ASSERT_TRUE(sessions[s]->start()) << "session " << s + 1 << " does not start";
    }
    constexpr int kRounds = 10;
    QMap<QString, QByteArray> kept;   // every file a box named: what its session wrote
    for (const Command &command : kCommands) {
        for (int round = 1; round <= kRounds; ++round) {
            // Every third round one session is killed, at each point of its write in turn.
            const int victim = round % 3 == 0 ? round / 3 % 2 : -1;
            const int killAt = round / 3;
            SCOPED_TRACE(
                QString("%1, round %2%3")
                    .arg(command.name)
                    .arg(round)
                    .arg(victim < 0 ? QString() : QString(", S%1 killed at point %2").arg(victim + 1).arg(killAt))
                    .toStdString());
            const QString start = QString("%1 %2 %3").arg(command.name).arg(round).arg(epochNsIn(150));
            for (int s = 0; s < kSessions; ++s)
                sessions[s]->send(s == victim ? start + QString(" %1").arg(killAt) : start);
            QStringList named;
            for (int s = 0; s < kSessions; ++s) {
                if (s == victim) {
                    EXPECT_TRUE(sessions[s]->killed(60000));
                    continue;
                }
                const std::optional<QString> report = sessions[s]->report(60000);
                ASSERT_TRUE(report) << "session " << s + 1 << " does not answer";
                const QString file = report->section('\t', 0, 0), hash = report->section('\t', 1);
                ASSERT_NE(file, "error") << hash.toStdString();
                EXPECT_TRUE(wholeUserFile(file)) << file.toStdString();
                EXPECT_EQ(fileHash(file).toStdString(), hash.toStdString())
                    << file.toStdString() << " holds what session " << s + 1 << " wrote";
                kept[file] = hash.toLatin1();
                named << file;
            }
            EXPECT_EQ(named.removeDuplicates(), 0) << "both boxes name " << named.value(0).toStdString();
            if (victim >= 0) {
                sessions[victim] = std::make_unique<Session>(QString("S%1").arg(victim + 1), home, projects);
                ASSERT_TRUE(sessions[victim]->start());
            }
        }
    }
    for (auto &session : sessions)
        EXPECT_EQ(session->quit(), 0);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        EXPECT_EQ(fileHash(it.key()).toStdString(), it.value().toStdString())
            << it.key().toStdString() << " is no longer what its session wrote";
    // Whatever else lies in the folders is what a killed session had put in place: whole. The
    // scratch files of killed writes were cleared by the writes after them.
    for (const QString &folder : {home + "/Documents", projects + "/Demo/JPG"})
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            EXPECT_TRUE(!name.contains(".vnt-") && wholeUserFile(folder + "/" + name)) << name.toStdString();
}
