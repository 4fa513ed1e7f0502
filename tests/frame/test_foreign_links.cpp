// Another user of the installation's group puts links, folders and second names where this
// user's run writes: the run names what is in the way and whose it is, and writes nothing there,
// neither at its start nor at Save, the compaction, the end of the run or a screen copy. The
// user's own links keep working.
#include "SaveSupport.h"
#include "common/HookedFiles.h"
#include "common/OtherUser.h"
#include "common/QStringPrint.h"
#include "test_pagecmds_support.h"

#include <QDirIterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

// A private folder of the user's elsewhere (a home), where another user's links lead.
struct Home {
    QString path;
    explicit Home(const Installation &inst) : path(inst.root + "/home")
    {
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 0700);
    }
    QStringList entries() const
    {
        QStringList all;
        for (QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();)
            all << it.next().mid(path.size() + 1);
        all.sort();
        return all;
    }
};

QString userFolder(const Installation &inst) { return QFileInfo(inst.working()).path(); }

bool runsAsRoot() { return ::geteuid() == 0; }

// A run under way, with a record typed that is not saved yet.
struct Running {
    Installation inst;
    frmMAIN frm;
    Running()
    {
        Boxes none;
        EXPECT_TRUE(frm.MDIForm_Load(inst.program));
        addRecord(frm, 7, QStringLiteral("A7"));
    }
};

} // namespace

// Whatever stands in the way at the start, the run says once what it is and whose, and ends:
// nothing is made through it, no question about an interrupted run is asked over it, and the
// private file a link leads to stays as it was.
TEST(ForeignLinks, TheStartRefusesWhatAnotherUserPutInTheWay)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "only root makes a link another user's";
    struct Case {
        const char *what;
        std::function<void(const Installation &, const Home &)> lay;
        std::function<QString(const Installation &)> named;   // the name the box tells
        bool ownerIsOther;
    };
    const auto atWorking = [](const Installation &i) { return i.working(); };
    const auto atFolder = [](const Installation &i) { return userFolder(i); };
    const Case cases[] = {
        {"a link at the working copy to a missing file",
         [](auto &i, auto &h) { ASSERT_TRUE(OtherUser::link(h.path + "/VANT.mdb", i.working())); }, atWorking, true},
        {"a link at the working copy to an existing file",
         [](auto &i, auto &h) {
             sql(h.path + "/mine.mdb", Installation::kProjectSchema);
             ASSERT_TRUE(OtherUser::link(h.path + "/mine.mdb", i.working()));
         },
         atWorking, true},
        {"the user folder a link to the home",
         [](auto &i, auto &h) {
             sql(h.path + "/VANT.mdb", Installation::kProjectSchema);
             ASSERT_TRUE(OtherUser::link(h.path, userFolder(i)));
         },
         atFolder, true},
        {"the user folder another user's",
         [](auto &i, auto &) {
             QDir().mkpath(userFolder(i));
             ASSERT_TRUE(OtherUser::giveAway(userFolder(i)));
         },
         atFolder, true},
        {"the user folder the user's, which the group may write",
         [](auto &i, auto &) {
             QDir().mkpath(userFolder(i));
             ::chmod(QFile::encodeName(userFolder(i)).constData(), 02775);
         },
         atFolder, false},
        {"a link at the compaction file",
         [](auto &i, auto &h) {
             ASSERT_TRUE(OtherUser::link(h.path + "/VANTTEMP.mdb", userFolder(i) + "/VANTTEMP.mdb"));
         },
         [](auto &i) { return userFolder(i) + "/VANTTEMP.mdb"; }, true},
        {"the folder of all users one where another may rename the user's folder",
         [](auto &i, auto &) {
             const QString users = i.root + "/BENUTZER";
             QDir().mkpath(users);
             ::chmod(QFile::encodeName(users).constData(), 0777);
             ASSERT_TRUE(OtherUser::giveAway(users));
         },
         [](auto &i) { return i.root + "/BENUTZER"; }, true},
        {"the project a link to a file of the user's",
         [](auto &i, auto &h) {
             QFile::rename(i.projectDb(), h.path + "/mine.mdb");
             ASSERT_TRUE(OtherUser::link(h.path + "/mine.mdb", i.projectDb()));
         },
         [](auto &i) { return i.projectDb(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        const Home home(inst);
        c.lay(inst, home);
        const QStringList before = home.entries();
        Boxes boxes;
        boxes.answer(ui::vbOK);
        frmMAIN frm;
        EXPECT_FALSE(frm.MDIForm_Load(inst.program));
        ASSERT_EQ(boxes.records().size(), 1u);
        const QString told = boxes.records()[0].text;
        EXPECT_TRUE(told.contains(c.named(inst))) << told.toStdString();
        EXPECT_EQ(told.contains(OtherUser::name()), c.ownerIsOther) << told.toStdString();
        EXPECT_EQ(boxes.records()[0].style, ui::vbOKOnly | ui::vbExclamation);
        EXPECT_EQ(home.entries(), before);
        EXPECT_FALSE(frm.cnnX());
    }
}

// A project that is a second name of the user's working copy is told as that, at the start and
// at Save, and neither is written.
TEST(ForeignLinks, AProjectThatIsTheWorkingCopyUnderASecondNameIsToldAsThat)
{
    const auto second = [](const Installation &inst) {
        QFile::remove(inst.projectDb());
        return ::link(QFile::encodeName(inst.working()).constData(), QFile::encodeName(inst.projectDb()).constData()) == 0;
    };
    {
        Installation inst;
        QDir().mkpath(userFolder(inst));
        sql(inst.working(), Installation::kProjectSchema);
        ASSERT_TRUE(second(inst));
        Boxes boxes;
        boxes.answer(ui::vbOK);
        frmMAIN frm;
        EXPECT_FALSE(frm.MDIForm_Load(inst.program));
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains("harter Verweis")) << boxes.records()[0].text.toStdString();
        EXPECT_TRUE(boxes.records()[0].text.contains(inst.projectDb())) << boxes.records()[0].text.toStdString();
    }
    Running run;
    ASSERT_TRUE(second(run.inst));
    Boxes boxes;
    boxes.answer(ui::vbOK);
    EXPECT_FALSE(run.frm.mnuSPEICHERN_Click());
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains("harter Verweis")) << boxes.records()[0].text.toStdString();
    EXPECT_TRUE(boxes.records()[0].text.contains("nicht gespeichert")) << boxes.records()[0].text.toStdString();
}

// What another user puts in the way while the run goes on: the project swapped for a link, a
// link planted at the compaction file, the user folder put aside and a link in its place. Save,
// the compaction and the end of the run name it once and write, make and remove nothing through
// it; once it is gone, Save writes into the project again.
TEST(ForeignLinks, WhatIsPutInTheWayDuringTheRunIsNeitherWrittenNorRemoved)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "only root makes a link another user's";
    {
        SCOPED_TRACE("project swapped for a link");
        Running run;
        const Home home(run.inst);
        const QString aside = run.inst.projectDb() + ".aside";
        ASSERT_TRUE(QFile::rename(run.inst.projectDb(), aside));
        ASSERT_TRUE(OtherUser::link(home.path + "/VANT.mdb", run.inst.projectDb()));
        Boxes boxes;
        boxes.answer(ui::vbOK);
        EXPECT_FALSE(run.frm.mnuSPEICHERN_Click());
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains(run.inst.projectDb())
                    && boxes.records()[0].text.contains(OtherUser::name()))
            << boxes.records()[0].text.toStdString();
        EXPECT_EQ(home.entries(), QStringList());
        QFile::remove(run.inst.projectDb());
        ASSERT_TRUE(QFile::rename(aside, run.inst.projectDb()));
        Boxes none;
        EXPECT_TRUE(run.frm.mnuSPEICHERN_Click());
        EXPECT_EQ(names(run.inst.projectDb()), QStringLiteral("A7"));
    }
    {
        SCOPED_TRACE("a link planted at the compaction file");
        Running run;
        const Home home(run.inst);
        ASSERT_TRUE(OtherUser::link(home.path + "/VANTTEMP.mdb", userFolder(run.inst) + "/VANTTEMP.mdb"));
        Boxes boxes;
        boxes.answer(ui::vbOK);
        run.frm.mnuKOMPRIMIEREN_Click();
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains(userFolder(run.inst) + "/VANTTEMP.mdb")) << boxes.records()[0].text.toStdString();
        EXPECT_FALSE(boxes.records()[0].text.contains("komprimiert")) << boxes.records()[0].text.toStdString();
        EXPECT_EQ(home.entries(), QStringList());
        ASSERT_TRUE(run.frm.cnnX() && run.frm.cnnX()->isOpen());
        EXPECT_EQ(names(run.inst.working()), QStringLiteral("A7"));
    }
    {
        SCOPED_TRACE("the user folder put aside, a link in its place");
        Running run;
        const Home home(run.inst);
        sql(home.path + "/VANT.mdb", Installation::kProjectSchema + "INSERT INTO E1 VALUES (1,'PRIVAT',NULL,1);");
        ASSERT_TRUE(QFile::rename(userFolder(run.inst), userFolder(run.inst) + ".aside"));
        ASSERT_TRUE(OtherUser::link(home.path, userFolder(run.inst)));
        Boxes boxes;
        boxes.answer(ui::vbOK);
        EXPECT_FALSE(run.frm.mnuSPEICHERN_Click());
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains(userFolder(run.inst))) << boxes.records()[0].text.toStdString();
        EXPECT_EQ(names(run.inst.projectDb()), QString());
        EXPECT_EQ(names(home.path + "/VANT.mdb"), QStringLiteral("PRIVAT"));
    }
    {
        SCOPED_TRACE("the user folder swapped before the end of the run");
        Running run;
        const Home home(run.inst);
        sql(home.path + "/VANT.mdb", Installation::kProjectSchema + "INSERT INTO E1 VALUES (1,'PRIVAT',NULL,1);");
        ASSERT_TRUE(QFile::rename(userFolder(run.inst), userFolder(run.inst) + ".aside"));
        ASSERT_TRUE(OtherUser::link(home.path, userFolder(run.inst)));
        run.frm.setGEAENDERT(false);
        Boxes boxes;
        boxes.answer(ui::vbOK);
        run.frm.endRun(1);
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains(userFolder(run.inst))) << boxes.records()[0].text.toStdString();
        EXPECT_EQ(names(home.path + "/VANT.mdb"), QStringLiteral("PRIVAT"));
    }
}

// A project folder the user linked elsewhere keeps working, and so does the user's own folder
// when the folder of all users is the group's: the program makes it the user's alone.
TEST(ForeignLinks, TheUsersOwnLinksAndFolderKeepWorking)
{
    Installation inst;
    const QString elsewhere = inst.root + "/elsewhere/Demo";
    QDir().mkpath(inst.root + "/elsewhere");
    ASSERT_TRUE(QFile::rename(inst.projectFolder, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, inst.projectFolder));
    const QString users = inst.root + "/BENUTZER";
    QDir().mkpath(users);
    ::chmod(QFile::encodeName(users).constData(), 02777);
    frmMAIN frm;
    {
        Boxes none;
        ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(userFolder(inst)).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u);
    addRecord(frm, 7, QStringLiteral("A7"));
    Boxes none;
    EXPECT_TRUE(frm.mnuSPEICHERN_Click());
    EXPECT_EQ(names(elsewhere + "/VANT.mdb"), QStringLiteral("A7"));
    EXPECT_TRUE(QFileInfo(inst.projectFolder).isSymLink());
}

// The screen copy goes nowhere another user's link leads: neither through a link in the place
// of the picture folder nor through one under the name chosen. The box names it before any
// question about replacing a file.
TEST(ForeignLinks, TheScreenCopyFollowsNoLinkOfAnotherUser)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "only root makes a link another user's";
    {
        SixPages w;
        const Home home(w.inst);
        const QString jpg = w.inst.projekte + "/Demo/JPG";
        ASSERT_TRUE(OtherUser::link(home.path, jpg));
        Boxes boxes;
        boxes.answer(ui::vbOK);
        w.frm->stbMAIN_PanelClick(12);
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains(jpg) && boxes.records()[0].text.contains(OtherUser::name()))
            << boxes.records()[0].text.toStdString();
        EXPECT_EQ(home.entries(), QStringList());
    }
    {
        SixPages w;
        const Home home(w.inst);
        const QString file = w.inst.projekte + "/Demo/JPG/KOPIE.bmp";
        QFile mine(home.path + "/bild.bmp");
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
        mine.close();
        ASSERT_TRUE(OtherUser::link(home.path + "/bild.bmp", file));
        Boxes boxes;
        boxes.input("KOPIE").answer(ui::vbOK);
        w.frm->stbMAIN_PanelClick(12);
        ASSERT_EQ(boxes.records().size(), 2u);
        EXPECT_TRUE(boxes.records()[1].text.contains(file)) << boxes.records()[1].text.toStdString();
        EXPECT_EQ(home.entries(), QStringList{"bild.bmp"});
        ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
        EXPECT_EQ(mine.readAll(), "mine");
    }
    // The picture folder another user of the group made first is that user's: their link in it
    // is no more followed than anywhere else, and is named before any question about replacing.
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "a link to a missing name" : "a link to a file of the user's");
        SixPages w;
        const Home home(w.inst);
        const QString jpg = w.inst.projekte + "/Demo/JPG", file = jpg + "/KOPIE.bmp";
        QDir().mkpath(jpg);
        ASSERT_TRUE(OtherUser::giveAway(jpg));
        QFile mine(home.path + "/.bashrc");
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
        mine.close();
        ASSERT_TRUE(OtherUser::link(home.path + (missing ? "/new.bmp" : "/.bashrc"), file));
        Boxes boxes;
        boxes.input("KOPIE").answer(ui::vbOK);
        w.frm->stbMAIN_PanelClick(12);
        ASSERT_EQ(boxes.records().size(), 2u);
        EXPECT_TRUE(boxes.records()[1].text.contains(file) && boxes.records()[1].text.contains(OtherUser::name()))
            << boxes.records()[1].text.toStdString();
        EXPECT_EQ(home.entries(), QStringList{".bashrc"});
        ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
        EXPECT_EQ(mine.readAll(), "mine");
    }
}

// Another user swaps the project's name with a link to a private project of this user's at the
// instant the Save's write opens it, after every look before: the Save writes nothing through the
// link, names it, and the private project stays as it was.
TEST(ForeignLinks, AProjectSwappedForALinkAsTheSaveOpensItIsNotWrittenThrough)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "only root makes a link another user's";
    Running run;
    const Home home(run.inst);
    const QString project = run.inst.projectDb(), link = project + ".swap";
    sql(home.path + "/VANT.mdb", Installation::kProjectSchema + "INSERT INTO E1 VALUES (1,'PRIVAT',NULL,1);");
    ASSERT_TRUE(OtherUser::link(home.path + "/VANT.mdb", link));
    // The moment: the last time a Save finds the project by its name, which a Save of the same
    // run without the swap counts.
    int finds = 0, swapAt = -1;
    installHookedFiles({.beforeFind =
                            [&](const char *name) {
                                if (QFile::decodeName(name) != project || ++finds != swapAt)
                                    return;
                                ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(link).constData(), AT_FDCWD,
                                                      QFile::encodeName(project).constData(), RENAME_EXCHANGE),
                                          0);
                            }},
                       true);
    {
        Boxes none;
        ASSERT_TRUE(run.frm.mnuSPEICHERN_Click());
    }
    swapAt = finds;
    finds = 0;
    addRecord(run.frm, 8, QStringLiteral("A8"));
    Boxes boxes;
    boxes.answer(ui::vbOK);
    EXPECT_FALSE(run.frm.mnuSPEICHERN_Click());
    installHookedFiles({}, true);
    EXPECT_EQ(finds, swapAt) << "no swap";
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains(project) && boxes.records()[0].text.contains(OtherUser::name()))
        << boxes.records()[0].text.toStdString();
    EXPECT_EQ(names(home.path + "/VANT.mdb"), QStringLiteral("PRIVAT"));
    EXPECT_EQ(home.entries(), QStringList{"VANT.mdb"});
    EXPECT_EQ(names(link), QStringLiteral("A7"));   // the project, put aside by the swap
}

// Another user swaps this user's folder for a link to the user's home while a Save writes its
// stamp into the working copy, and the write fails: the Save tells it in one box, ends no run
// (the refusal to name that folder again is no exception left to nothing), and writes nothing
// into the home, not even the working copy's journal.
TEST(ForeignLinks, AUserFolderSwappedDuringTheSaveEndsNoRun)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "only root makes a link another user's";
    Installation inst;
    const Home home(inst);
    sql(home.path + "/VANT.mdb", Installation::kProjectSchema + "INSERT INTO E1 VALUES (1,'PRIVAT',NULL,1);");
    QByteArray working;
    bool swapped = false;
    installHookedFiles({.beforeWrite =
                            [&](const FileWrite &w) {
                                if (swapped || working.isEmpty() || !w.name || QByteArray(w.name) != working)
                                    return SQLITE_OK;
                                swapped = true;
                                EXPECT_TRUE(QFile::rename(userFolder(inst), userFolder(inst) + ".aside"));
                                EXPECT_TRUE(OtherUser::link(home.path, userFolder(inst)));
                                return SQLITE_FULL;
                            }},
                       true);
    frmMAIN frm;
    {
        Boxes none;
        ASSERT_TRUE(frm.MDIForm_Load(inst.program));
        addRecord(frm, 7, QStringLiteral("A7"));
    }
    working = QFile::encodeName(frm.XMDBPFAD());
    Boxes boxes;
    boxes.answer(ui::vbOK);
    bool saved = true;
    EXPECT_NO_THROW(saved = frm.mnuSPEICHERN_Click());
    installHookedFiles({}, true);
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(saved);
    EXPECT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(home.entries(), QStringList{"VANT.mdb"});
    EXPECT_EQ(names(home.path + "/VANT.mdb"), QStringLiteral("PRIVAT"));
    QFile::remove(userFolder(inst));
    QFile::rename(userFolder(inst) + ".aside", userFolder(inst));
    frm.setGEAENDERT(false);
    frm.endRun(2);
}
