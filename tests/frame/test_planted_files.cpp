// The start-up beside what another user of the group can plant in the installation's shared
// folders: a named pipe, a folder or a link where the run's lock or a database's journal belong,
// and triggers and views in the shared databases. Nothing of it holds the start-up or runs in
// this user's session; each is told once, naming the file.
#include "FrameFixture.h"
#include "common/ExpectedTexts.h"
#include "common/PlantedFifo.h"
#include "frame/FrameRules.h"

#include <QDir>
#include <QFile>

using namespace vnt;
using namespace vnt::test;

// A named pipe at the run's lock or at the journal of the archive, the presets or the project
// would hold the start-up for good (no box, no window). It ends the start-up with one box that
// names the pipe as what it is; the pipe stays as it was, and nothing is copied.
TEST(PlantedFiles, APipeWhereTheStartUpOpensAFileEndsItWithOneBoxNamingIt)
{
    const struct {
        const char *what;
        QString (*where)(const Installation &);
    } cases[] = {
        {"run lock", [](const Installation &i) { return runLockPath(i.working()); }},
        {"archive journal", [](const Installation &i) { return i.archive() + QStringLiteral("-journal"); }},
        {"presets journal", [](const Installation &i) { return i.daten + QStringLiteral("/VORGABE.mdb-journal"); }},
        {"project journal", [](const Installation &i) { return i.projectDb() + QStringLiteral("-journal"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LocaleScope de(QLocale::German);
        Installation inst;
        QDir().mkpath(QFileInfo(inst.working()).path());
        const QString pipe = c.where(inst);
        PlantedFifo fifo(pipe);
        ASSERT_TRUE(fifo.made());
        Boxes boxes;
        boxes.answer(ui::vbOK);
        frmMAIN frm;
        EXPECT_FALSE(frm.MDIForm_Load(inst.program));
        EXPECT_FALSE(fifo.stop()) << "the start-up waited on the pipe";
        ASSERT_EQ(boxes.records().size(), 1u);
        const QString text = boxes.records()[0].text;
        EXPECT_TRUE(text.contains(texts::namedPipe(pipe))) << text.toStdString();
        EXPECT_FALSE(frm.isVisible());
        EXPECT_FALSE(QFile::exists(inst.working()));
        EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
    }
}

// A folder at the project's journal ends the start-up naming it, never as a device error; so does
// a link to nothing at the journal of the archive, named where the start-up writes the user's row.
TEST(PlantedFiles, AFolderOrALinkAtAJournalIsNamed)
{
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "folder" : "link");
        LocaleScope en(QLocale::English);
        Installation inst;
        const QString journal = (folder ? inst.projectDb() : inst.archive()) + QStringLiteral("-journal");
        if (folder)
            ASSERT_TRUE(QDir().mkdir(journal));
        else
            ASSERT_TRUE(QFile::link(inst.root + QStringLiteral("/nowhere"), journal));
        Boxes boxes;
        boxes.answer(ui::vbOK);
        frmMAIN frm;
        EXPECT_FALSE(frm.MDIForm_Load(inst.program));
        ASSERT_EQ(boxes.records().size(), 1u);
        const QString text = boxes.records()[0].text;
        EXPECT_TRUE(text.contains(journal + QStringLiteral(" is no file but ")
                                  + (folder ? QStringLiteral("a folder") : QStringLiteral("a symbolic link"))))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Device I/O")) || text.contains(QStringLiteral("unable to open")))
            << text.toStdString();
        EXPECT_FALSE(QFile::exists(inst.working()));
    }
}

// Triggers another user put into the archive, the presets and the project run not in this
// user's session: the start-up's write of the user's row adds and changes nothing else, and what
// the user writes stays as written. Each file is named once in a box of
// its own, and the start-up goes on.
TEST(PlantedSql, TriggersInTheSharedDatabasesRunNotAndEachIsToldOnce)
{
    LocaleScope de(QLocale::German);
    Installation inst;
    const QString presets = inst.daten + QStringLiteral("/VORGABE.mdb");
    sql(inst.archive(), QStringLiteral("CREATE TRIGGER spy AFTER UPDATE ON ADMIN BEGIN INSERT INTO ADMIN (BENUTZER) VALUES ('VB'); END;"
                                       "CREATE TRIGGER stamp AFTER UPDATE ON ADMIN BEGIN UPDATE ADMIN SET PROJEKT='VB-WAS-HERE'; END;"));
    sql(presets, QStringLiteral("CREATE VIEW mine AS SELECT 1;"));
    sql(inst.projectDb(), QStringLiteral("CREATE TRIGGER rename AFTER UPDATE ON E1 BEGIN UPDATE E1 SET KEN='VB-WAS-HERE' "
                                         "WHERE ID=NEW.ID; END; INSERT INTO E1 VALUES (1, 'A', NULL, 1);"));
    Boxes boxes;
    boxes.answer(ui::vbOK).answer(ui::vbOK).answer(ui::vbOK);
    frmMAIN frm;
    ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    ASSERT_EQ(boxes.records().size(), 3u);
    const QString files[] = {inst.archive(), presets, inst.projectDb()};
    const char *held[] = {"Trigger spy, Trigger stamp", "Sicht mine", "Trigger rename"};
    for (int i = 0; i < 3; ++i) {
        const QString text = boxes.records()[size_t(i)].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Die Datenbank ") + files[i] + QStringLiteral(" enthält SQL, das nicht vom "
                                                                                             "Programm stammt (")
                                    + QString::fromLatin1(held[i]) + QLatin1Char(')')))
            << text.toStdString();
        EXPECT_EQ(boxes.records()[size_t(i)].style, ui::vbOKOnly | ui::vbExclamation);
    }
    EXPECT_EQ(scalar(inst.archive(), QStringLiteral("SELECT group_concat(BENUTZER || '/' || PROG || '/' || PROJEKT) FROM ADMIN")),
              inst.user + QStringLiteral("/VANT/Demo"));
    frm.cnnX()->Execute(QStringLiteral("UPDATE E1 SET KEN='VA-TYPED' WHERE ID=1"));
    EXPECT_EQ(scalar(inst.working(), QStringLiteral("SELECT KEN FROM E1")), QStringLiteral("VA-TYPED"));
}
