// Start-up of the program on an installation in a temporary folder: the context, the window's
// texts in both languages, the failures that end the run, the interrupted run, development mode.
#include "FrameFixture.h"
#include "common/AddressSpace.h"
#include "common/EngineMemory.h"
#include "common/ExpectedTexts.h"
#include "frame/FrameRules.h"
#include "frame/mdiAUTOSTART.h"
#include "platform/threads.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

TEST(Startup, NormalStartFillsContextWindowAndPanels)
{
    Installation inst;
    Boxes boxes;
    frmMAIN frm;
    ASSERT_TRUE(frm.MDIForm_Load(inst.program));

    EXPECT_EQ(frm.SPRACHE(), 3);
    EXPECT_EQ(frm.DEZIMALPUNKT(), sys::locale().decimalPoint());
    EXPECT_EQ(frm.PROJEKT(), QStringLiteral("Demo"));
    EXPECT_EQ(frm.PROJEKTSPFAD(), inst.projekte);
    EXPECT_EQ(frm.BEARBEITER(), QStringLiteral("Erika Muster"));
    EXPECT_EQ(frm.XMDBPFAD(), inst.working());
    EXPECT_EQ(frm.EBOINF(), 0);
    EXPECT_FALSE(frm.GEAENDERT());
    ASSERT_TRUE(frm.cnnX() && frm.cnnX()->isOpen());
    ASSERT_TRUE(frm.cnnX_V() && frm.cnnX_V()->isOpen());
    EXPECT_TRUE(QFile::exists(inst.working()));
    EXPECT_EQ(inst.prog(), QStringLiteral("VANT"));

    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Korvane"));
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(frm.panel(1)->text(), shortenedProjectPath(inst.projekte) + QStringLiteral("/"));
    EXPECT_EQ(frm.panel(1)->toolTip(), inst.projekte);
    EXPECT_EQ(frm.panel(2)->toolTip(), QStringLiteral("Erika Muster"));
    EXPECT_EQ(frm.panel(4)->text(), QStringLiteral("VANT"));
    EXPECT_EQ(frm.panel(4)->toolTip(), QStringLiteral("Vantrel"));
    EXPECT_EQ(frm.panel(6)->text(), QStringLiteral("-"));
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(frm.panel(i)->isVisibleTo(&frm), i <= 7) << "panel " << i;

    const struct { const char *name; bool enabled; } states[] = {
        {"mnuNEU", true}, {"mnuEXPINF", false}, {"mnuEINGABEGRAFIK", false}, {"mnuMBERECHNEN", false},
        {"mnuFBERECHNEN", false}, {"mnuNEUBERECHNEN", true}, {"mnuVEVORGABEN", false}, {"mnuWERKZEUGE", false},
        {"mnuKOMPRIMIEREN", true}, {"mnuINFO", true},
    };
    for (const auto &s : states)
        EXPECT_EQ(frm.menuItem(QString::fromLatin1(s.name))->isEnabled(), s.enabled) << s.name;

    mdiAUTOSTART *start = frm.startWindow();
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->isVisible());
    EXPECT_FALSE(start->pgbBERECHNEN()->isVisible());
    EXPECT_EQ(start->lblTITEL()->text(), QStringLiteral("Vantrel"));
    EXPECT_EQ(start->lblUNTERTITEL()->text(), QString());
    EXPECT_EQ(start->lblVERSION()->text(), QString::fromUtf8("Version Jänner 2002"));
    EXPECT_TRUE(start->lblKOPF(3)->text().startsWith(QStringLiteral("Telefon: ")));
    start->parentWidget()->close();   // the start window stays for the whole run
    EXPECT_TRUE(frm.startWindow() && frm.startWindow()->isVisible());
    frm.setProgress(40);
    EXPECT_EQ(frm.progress(), 40);
}

TEST(Startup, EnglishLocaleSetsEnglishTextsAndKeepsTheUnchangedOnes)
{
    LocaleScope english(QLocale::English);
    Installation inst;
    Boxes boxes;
    frmMAIN frm;
    ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    EXPECT_EQ(frm.SPRACHE(), 1);
    EXPECT_EQ(frm.DEZIMALPUNKT(), QStringLiteral("."));

    const struct { const char *name, *caption; } captions[] = {
        {"mnuDATEI", "&File"}, {"mnuSCHLIESSEN", "&Done"}, {"mnuNEUBERECHNEN", "Calculate &First"},
        {"mnuEXTRAS", "Tools"}, {"mnuWERKZEUGE", "Grafic Tools"}, {"mnuHILFE", "Help"},
        {"mnuEXPIMP", "&Export-Import"}, {"mnuREADME", "&ReadMe"}, {"mnuHINWEISE", "Hin&weise"},
        {"mnuINFO", "&Info"}, {"mnuFRAGEZEICHEN", "&?"},
    };
    for (const auto &c : captions)
        EXPECT_EQ(frm.menuItem(QString::fromLatin1(c.name))->text(), QString::fromUtf8(c.caption)) << c.name;

    const struct { int index; const char *text, *tip; } panels[] = {
        {8, "OK", "Save input-data"}, {9, "Cancel", "Discard input-data"}, {13, "Word", "Send current page to word"},
        {14, "AutoCAD", "Send current page to AutoCAD"}, {15, "Close", "Back to the front window"},
    };
    for (const auto &p : panels) {
        EXPECT_EQ(frm.panel(p.index)->text(), QString::fromLatin1(p.text));
        EXPECT_EQ(frm.panel(p.index)->toolTip(), QString::fromLatin1(p.tip));
    }
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Korvane"));
    EXPECT_EQ(frm.startWindow()->lblVERSION()->text(), QStringLiteral("Version January 2002"));
    EXPECT_TRUE(frm.startWindow()->lblKOPF(3)->text().startsWith(QStringLiteral("Phone: ")));
}

// Each failure says why, ends the run and shows no window; a missing folder is named with the
// path it was looked for at ({folder}).
TEST(Startup, FailuresEndTheRunWithTheirMessage)
{
    const struct {
        const char *what;
        void (*breakIt)(const Installation &);
        const char *german, *english, *progAfter;
    } cases[] = {
        {"no ADMIN row", [](const Installation &i) { sql(i.archive(), QStringLiteral("DELETE FROM ADMIN;")); },
         "Programm VANT kann nur über das Rahmenprogramm ausgeführt werden!\nDas Archiv {archive} hat keine Zeile für den "
         "Benutzer {user}.\nTreten Sie der Installation bei, indem Sie als dieser Benutzer\n    vantrel-demo --root {root}\n"
         "ausführen, und starten Sie das Programm dann neu.",
         "Program VANT can used only via the frame program!\nThe archive {archive} has no row for the user {user}.\nJoin "
         "the installation by running, as this user,\n    vantrel-demo --root {root}\nthen start the program again.",
         "<none>"},
        {"missing project folder", [](const Installation &i) { QDir(i.projectFolder).removeRecursively(); },
         "Projektsverzeichnis Demo existiert nicht!\n{folder}", "Project directory Demo dosn't exist!\n{folder}",
         "VANT"},
        {"missing template", [](const Installation &i) { QFile::remove(i.program + QStringLiteral("/VANT.mdb")); },
         "Die leere Datenbank VANT.mdb existiert nicht!\nKorvane muß neu installiert werden!",
         "The empty database VANT.mdb dosn't exist!\nKorvane has to be installed again!", "VANT"},
        {"missing preset template",
         [](const Installation &i) { QFile::remove(i.program + QStringLiteral("/VORGABE.mdb")); },
         "Die leere Datenbank VORGABE.mdb existiert nicht!\nKorvane muß neu installiert werden!",
         "The empty database VORGABE.mdb dosn't exist!\nKorvane has to be installed again!", "KORVANE"},
    };
    for (const auto &c : cases) {
        for (bool english : {false, true}) {
            LocaleScope lang(english ? QLocale::English : QLocale::German);
            Installation inst;
            c.breakIt(inst);
            Boxes boxes;
            boxes.answer(ui::vbOK);
            frmMAIN frm;
            EXPECT_FALSE(frm.MDIForm_Load(inst.program)) << c.what;
            ASSERT_EQ(boxes.records().size(), 1u) << c.what;
            EXPECT_EQ(boxes.records()[0].text, QString::fromUtf8(english ? c.english : c.german)
                                                   .replace(QStringLiteral("{folder}"), inst.projectFolder)
                                                   .replace(QStringLiteral("{archive}"), inst.archive())
                                                   .replace(QStringLiteral("{user}"), inst.user)
                                                   .replace(QStringLiteral("{root}"), inst.root))
                << c.what;
            EXPECT_EQ(boxes.records()[0].title, QStringLiteral("VANT"));
            EXPECT_EQ(boxes.records()[0].style, ui::vbOKOnly | ui::vbExclamation);
            EXPECT_FALSE(frm.isVisible()) << c.what;
            EXPECT_FALSE(frm.cnnX()) << c.what;
            EXPECT_FALSE(QFile::exists(inst.working())) << c.what;
            EXPECT_EQ(inst.prog(), QString::fromLatin1(c.progAfter)) << c.what;
        }
    }
}

// An installation the settings file does not lead to is told in one box that names the file and
// how to join the installation: the one the program belongs to where it is one, else ROOT to fill
// in. Nothing is opened or written.
TEST(Startup, AnInstallationNotThereIsToldInOneBoxNamingTheSettingsFile)
{
    const struct {
        const char *what;
        void (*breakIt)(const Installation &);
        const char *german, *english;
        bool programsOwn;   // the program's own installation is named as the one to join
    } cases[] = {
        {"no settings file", [](const Installation &) { QFile::remove(registry::settingsFile()); },
         "die Einstellungsdatei {settings} gibt es nicht.", "the settings file {settings} does not exist.", true},
        {"no value",
         [](const Installation &) {
             QFile f(registry::settingsFile());
             f.open(QIODevice::WriteOnly);
             f.write("[Extras]\n");
         },
         "die Einstellungsdatei {settings} nennt keinen Datenbankordner (Abschnitt Extras, Wert Datenbankpfad).",
         "the settings file {settings} names no database folder (section Extras, value Datenbankpfad).", true},
        {"a folder without archive",
         [](const Installation &i) {
             registry::SaveSetting(QStringLiteral("KORVANE"), QStringLiteral("Extras"), QStringLiteral("Datenbankpfad"),
                                   i.root + QStringLiteral("/nowhere"));
         },
         "die Einstellungsdatei {settings} führt zum Datenbankordner {root}/nowhere, dort liegt aber keine Datei ARCHIV.mdb. "
         "Wurde die Installation verschoben oder entfernt?",
         "the settings file {settings} leads to the database folder {root}/nowhere, but there is no file ARCHIV.mdb there. "
         "Was the installation moved or removed?",
         true},
        {"the installation gone", [](const Installation &i) { QDir(i.daten).removeRecursively(); },
         "die Einstellungsdatei {settings} führt zum Datenbankordner {root}/DATEN, dort liegt aber keine Datei ARCHIV.mdb. "
         "Wurde die Installation verschoben oder entfernt?",
         "the settings file {settings} leads to the database folder {root}/DATEN, but there is no file ARCHIV.mdb there. "
         "Was the installation moved or removed?",
         false},
    };
    for (const auto &c : cases) {
        for (const bool english : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (english ? " en" : " de"));
            LocaleScope lang(english ? QLocale::English : QLocale::German);
            Installation inst;
            c.breakIt(inst);
            const QString root = c.programsOwn ? inst.root : QStringLiteral("ROOT");
            const QString expected =
                english
                    ? QStringLiteral("The program finds no installation: ") + QString::fromUtf8(c.english)
                          + QStringLiteral(
                              "\nJoin the installation by running, as this user,\n    vantrel-demo --root ")
                          + root
                          + (c.programsOwn
                                 ? QString()
                                 : QStringLiteral("\n(ROOT: the installation's folder, which holds VANT and DATEN)"))
                          + QStringLiteral("\nthen start the program again.")
                    : QStringLiteral("Das Programm findet keine Installation: ") + QString::fromUtf8(c.german)
                          + QStringLiteral(
                              "\nTreten Sie der Installation bei, indem Sie als dieser Benutzer\n    vantrel-demo --root ")
                          + root
                          + (c.programsOwn ? QString()
                                           : QStringLiteral(
                                               "\n(ROOT: der Ordner der Installation, in dem VANT und DATEN liegen)"))
                          + QString::fromUtf8("\nausführen, und starten Sie das Programm dann neu.");
            Boxes boxes;
            boxes.answer(ui::vbOK);
            frmMAIN frm;
            EXPECT_FALSE(frm.MDIForm_Load(inst.program));
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_EQ(boxes.records()[0].text, QString(expected)
                                                   .replace(QStringLiteral("{settings}"), registry::settingsFile())
                                                   .replace(QStringLiteral("{root}"), inst.root));
            EXPECT_EQ(boxes.records()[0].style, ui::vbOKOnly | ui::vbExclamation);
            EXPECT_FALSE(frm.isVisible());
            EXPECT_FALSE(QFile::exists(inst.working()));
            if (QFile::exists(inst.archive()))
                EXPECT_EQ(inst.prog(), QStringLiteral("KORVANE"));
        }
    }
}

// An archive that cannot be opened is told as what keeps it, and the start ends there: whether the
// user has a row in it is not known, so neither the connection's refusal nor the missing row follow.
TEST(Startup, AnArchiveThatCannotBeOpenedIsNotCalledOneWithoutTheUsersRow)
{
    Installation inst;
    QFile::remove(inst.archive());
    QDir().mkpath(inst.archive());   // no file the engine can open
    Boxes boxes;
    boxes.answer(ui::vbOK);
    frmMAIN frm;
    EXPECT_FALSE(frm.MDIForm_Load(inst.program));
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains(inst.archive())) << boxes.records()[0].text.toStdString();
    EXPECT_FALSE(frm.isVisible());
}

// The owner's private installation and a shared one: the settings file leads the shared program to
// the private databases. The program asks once, naming both installations, the settings file and
// where the working copy would go; No ends the start with nothing written, Yes works as led. A
// program whose folder lies in no installation of its own (the family's program apart from its
// data) asks nothing.
TEST(Startup, AProgramLedToAnotherInstallationAsksBeforeItWorksAcrossThem)
{
    for (const int answer : {ui::vbNo, ui::vbYes}) {
        SCOPED_TRACE(answer == ui::vbYes ? "Yes" : "No");
        Installation shared;
        Installation own;   // the settings file is this one's and leads to its databases
        Boxes boxes;
        boxes.answer(answer);
        frmMAIN frm;
        EXPECT_EQ(frm.MDIForm_Load(shared.program), answer == ui::vbYes);
        ASSERT_EQ(boxes.records().size(), 1u);
        const ui::BoxRecord &box = boxes.records()[0];
        for (const QString &named : {shared.root + QLatin1Char(' '), own.root + QLatin1Char(' '), own.daten,
                                     registry::settingsFile(), shared.root + QStringLiteral("/BENUTZER/") + shared.user,
                                     QStringLiteral("vantrel-demo --root ") + shared.root + QLatin1Char('\n')})
            EXPECT_TRUE(box.text.contains(named)) << named.toStdString() << "\n" << box.text.toStdString();
        EXPECT_EQ(box.style, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2);
        EXPECT_EQ(QFile::exists(shared.working()), answer == ui::vbYes);
        EXPECT_EQ(own.prog(), answer == ui::vbYes ? QStringLiteral("VANT") : QStringLiteral("KORVANE"));
        if (answer == ui::vbYes)
            EXPECT_EQ(frm.PROJEKTSPFAD(), own.projekte);
    }
    Installation apart;
    Installation data;
    QDir(apart.daten).removeRecursively();
    Boxes boxes;
    frmMAIN frm;
    EXPECT_TRUE(frm.MDIForm_Load(apart.program));
    EXPECT_EQ(frm.PROJEKTSPFAD(), data.projekte);
}

TEST(Startup, CancelInAnErrorBoxEndsTheRunCleanly)
{
    Installation inst;
    sql(inst.archive(), QStringLiteral("UPDATE ADMIN SET PROJEKT=NULL;"));
    Boxes boxes;
    boxes.answer(ui::vbCancel);
    frmMAIN frm;
    EXPECT_FALSE(frm.MDIForm_Load(inst.program));
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.startsWith(QStringLiteral("VB-Error: 94\n")));
    EXPECT_FALSE(frm.isVisible());
    EXPECT_FALSE(frm.cnnX());
    EXPECT_FALSE(frm.cnnX_V());
}

TEST(Startup, InterruptedRunQuestion)
{
    const struct { const char *what; bool leftOver; int answer; const char *panel6; } cases[] = {
        {"none", false, 0, "P1"},
        {"Yes keeps the changes", true, ui::vbYes, "ALT"},
        {"No takes the project", true, ui::vbNo, "P1"},
    };
    for (const auto &c : cases) {
        Installation inst;
        sql(inst.projectDb(), QStringLiteral("INSERT INTO E1 VALUES (1,'P1',NULL,1);"));
        if (c.leftOver) {
            QDir().mkpath(QFileInfo(inst.working()).path());
            sql(inst.working(), Installation::kProjectSchema + QStringLiteral("INSERT INTO E1 VALUES (1,'ALT',NULL,1);"));
        }
        Boxes boxes;
        if (c.answer)
            boxes.answer(c.answer);
        frmMAIN frm;
        ASSERT_TRUE(frm.MDIForm_Load(inst.program)) << c.what;
        if (c.answer) {
            EXPECT_EQ(boxes.records()[0].text,
                      QString::fromUtf8(texts::kInterrupted)
                          + QString::fromUtf8("\nSoll die bis zum Abbruch vorhandenen Daten gepeichert werden?"));
            EXPECT_EQ(boxes.records()[0].style, ui::vbYesNo | ui::vbQuestion);
        }
        EXPECT_EQ(frm.panel(6)->text(), QString::fromLatin1(c.panel6)) << c.what;
        // kept changes are not yet in the project: the end of the run must offer to save them
        EXPECT_EQ(frm.GEAENDERT(), c.answer == ui::vbYes) << c.what;
    }
}

TEST(Startup, DevelopmentModeRunsWithoutArchiveAndPresets)
{
    for (const char *folder : {"Source/VANT", "Resources/VANT"}) {
        Installation inst(QString::fromLatin1(folder));
        // the registry points nowhere: the development mode must not need it
        registry::SaveSetting(QStringLiteral("KORVANE"), QStringLiteral("Extras"), QStringLiteral("Datenbankpfad"), QString());
        const QString parent = QFileInfo(inst.program).path();
        QDir().mkpath(parent + QStringLiteral("/TE0000.00"));
        sql(parent + QStringLiteral("/TE0000.00/VANT.mdb"), Installation::kProjectSchema + QStringLiteral("INSERT INTO E1 VALUES (3,'T3','Test',1);"));
        Boxes boxes;
        frmMAIN frm;
        ASSERT_TRUE(frm.MDIForm_Load(inst.program)) << folder;
        EXPECT_TRUE(frm.developmentMode());
        EXPECT_EQ(frm.PROJEKTSPFAD(), parent);
        EXPECT_EQ(frm.PROJEKT(), QStringLiteral("TE0000.00"));
        EXPECT_EQ(frm.BEARBEITER(), frm.BENUTZER());
        EXPECT_FALSE(frm.cnnX_V());
        EXPECT_EQ(frm.panel(6)->text(), QStringLiteral("T3"));
        EXPECT_EQ(frm.panel(6)->toolTip(), QStringLiteral("Test"));
        EXPECT_EQ(inst.prog(), QStringLiteral("KORVANE"));   // the user table is not touched
    }
}

TEST(Startup, ActiveRecordPanel)
{
    const struct { const char *rows, *text, *tip; } cases[] = {
        {"INSERT INTO E1 VALUES (1,'P9',NULL,0);", "-", ""},
        {"INSERT INTO E1 VALUES (1,'P1',NULL,1);", "P1", ""},
        {"INSERT INTO E1 VALUES (1,'B2','b',1),(2,'A1','a',1),(3,'C3',NULL,1),(4,'D4',NULL,0);", "A1,...", "A1, B2, C3"},
    };
    for (const auto &c : cases) {
        Installation inst;
        sql(inst.projectDb(), QString::fromLatin1(c.rows));
        Boxes boxes;
        frmMAIN frm;
        ASSERT_TRUE(frm.MDIForm_Load(inst.program));
        EXPECT_EQ(frm.panel(6)->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(frm.panel(6)->toolTip(), QString::fromLatin1(c.tip));
    }
}

// Thousands of active records: the tooltip names as many as the pages' headers would, then cuts.
TEST(Startup, ActiveRecordPanelOfManyRecordsKeepsItsTooltipShort)
{
    Installation inst;
    sql(inst.projectDb(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                         "INSERT INTO E1 SELECT i, printf('R%04d', i), NULL, 1 FROM n;"));
    Boxes boxes;
    frmMAIN frm;
    ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    EXPECT_EQ(frm.panel(6)->text(), QStringLiteral("R0001,..."));
    const QString tip = frm.panel(6)->toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("R0001, R0002, R0003, "))) << tip.left(40).toStdString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral(", ... (insgesamt 5000)"))) << tip.right(40).toStdString();
    EXPECT_LE(tip.size(), 200);
}

namespace {
// How the engine would run the query on the file: the first step of its plan.
QString queryPlan(const QString &file, const QString &query)
{
    sqlite3 *db = nullptr;
    QString out;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = "EXPLAIN QUERY PLAN " + query.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}
} // namespace

// A project made before the record table had its indexes of the active marks and the names gets
// them in its working copy, its rows unchanged; the project file itself is left as it is, and
// the first active record and a record by its name are then found through them instead of
// reading the whole table.
TEST(Startup, AnOlderProjectGetsTheIndexesOfTheRecordTableInItsWorkingCopy)
{
    Installation inst;
    sql(inst.projectDb(), QStringLiteral("INSERT INTO E1 VALUES (3,'B',NULL,0),(1,'A','a',1),(2,'C',NULL,1);"));
    const QString rows = QStringLiteral("SELECT group_concat(ID || KEN || ifnull(KOM, '-') || AKT, '|') FROM (SELECT * FROM E1 ORDER BY rowid)");
    const QString index = QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='E1' "
                                         "AND (sql LIKE '%(AKT)' OR sql LIKE '%(KEN)')");
    const QByteArray projectBefore = [&] {
        QFile f(inst.projectDb());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    Boxes boxes;
    frmMAIN frm;
    ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    EXPECT_EQ(scalar(inst.working(), index), QStringLiteral("2"));
    EXPECT_EQ(scalar(inst.working(), rows), scalar(inst.projectDb(), rows));
    for (const char *query : {"SELECT [ID] FROM [E1] WHERE [AKT]=true", "SELECT * FROM [E1] WHERE [KEN]='A' AND [ID]<>0"})
        EXPECT_TRUE(queryPlan(inst.working(), QString::fromLatin1(query)).startsWith(QStringLiteral("SEARCH"))) << query;
    EXPECT_EQ(scalar(inst.projectDb(), index), QStringLiteral("0"));
    QFile project(inst.projectDb());
    ASSERT_TRUE(project.open(QIODevice::ReadOnly));
    EXPECT_TRUE(project.readAll() == projectBefore) << "the project file was written";
}

namespace {
class QuotedUserMain : public frmMAIN {
public:
    QString BENUTZER() const override { return QStringLiteral("O'NEIL"); }
};
} // namespace

// A user name with an apostrophe neither breaks the user-table queries nor widens them.
TEST(Startup, UserNameIsQuotedInTheUserTableQueries)
{
    Installation inst;
    sql(inst.archive(), QStringLiteral("UPDATE ADMIN SET BENUTZER='X'' OR ''1''=''1';"
                                       "INSERT INTO ADMIN VALUES ('O''NEIL','KORVANE','%1','Demo','O. Neil');"
                                       "INSERT INTO ADMIN VALUES ('O''NEIL','KORVANE','%1','Zweit','O. Neil');").arg(inst.projekte));
    Boxes boxes;
    QuotedUserMain frm;
    ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    EXPECT_EQ(frm.BEARBEITER(), QStringLiteral("O. Neil"));
    EXPECT_EQ(frm.PROJEKT(), QStringLiteral("Demo"));   // the first row of several
    auto progs = [&] {
        return scalar(inst.archive(), QStringLiteral("SELECT group_concat(PROG, '|') FROM (SELECT PROG FROM ADMIN ORDER BY rowid)"));
    };
    EXPECT_EQ(progs(), QStringLiteral("KORVANE|VANT|KORVANE"));
    EXPECT_TRUE(frm.XMDBPFAD().endsWith(QStringLiteral("/BENUTZER/O'NEIL/VANT.mdb")));
    frm.mnuBEENDEN_Click();
    EXPECT_EQ(progs(), QStringLiteral("KORVANE|KORVANE|KORVANE"));
}

// One run per user: a second start while the first runs says so in one message and ends,
// touching neither the working copy nor the first run's changes.
TEST(Startup, SecondStartWhileARunIsOpenTouchesNothing)
{
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english);
        std::optional<LocaleScope> locale;
        if (english)
            locale.emplace(QLocale::English);
        Installation inst;
        auto first = std::make_unique<frmMAIN>();
        {
            Boxes none;
            ASSERT_TRUE(first->MDIForm_Load(inst.program));
        }
        first->cnnX()->Execute(QStringLiteral("INSERT INTO E1 VALUES (7,'NEU',NULL,1);"));
        first->setGEAENDERT(true);

        Boxes boxes;
        boxes.answer(ui::vbOK);
        {
            frmMAIN second;
            EXPECT_FALSE(second.MDIForm_Load(inst.program));
            EXPECT_FALSE(second.isVisible());
        }
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].text,
                  english ? QStringLiteral("Project Demo is already open in another run of the program!")
                          : QString::fromUtf8(texts::kProjectOpenElsewhere));
        EXPECT_EQ(boxes.records()[0].style, ui::vbOKOnly | ui::vbExclamation);
        EXPECT_EQ(boxes.records()[0].title, QStringLiteral("VANT"));
        EXPECT_EQ(scalar(inst.working(), QStringLiteral("SELECT KEN FROM E1 WHERE ID=7")), QStringLiteral("NEU"));

        // the first run saves and ends as if nothing had happened; then a start is free again
        EXPECT_TRUE(first->mnuSPEICHERN_Click());
        EXPECT_EQ(scalar(inst.projectDb(), QStringLiteral("SELECT KEN FROM E1 WHERE ID=7")), QStringLiteral("NEU"));
        first->mnuBEENDEN_Click();
        ASSERT_TRUE(first->ended());
        first.reset();
        frmMAIN third;
        EXPECT_TRUE(third.MDIForm_Load(inst.program));
        EXPECT_EQ(boxes.records().size(), 1u) << "no message and no interrupted-run question";
    }
}

// A run that was killed leaves its lock behind; the next start is not blocked by it and asks
// the interrupted-run question for the working copy the killed run left.
TEST(Startup, LockOfAKilledRunDoesNotBlockTheNextStart)
{
    Installation inst;
    QDir().mkpath(QFileInfo(inst.working()).path());
    sql(inst.working(), Installation::kProjectSchema + QStringLiteral("INSERT INTO E1 VALUES (7,'NEU',NULL,1);"));
    const QString lock = runLockPath(inst.working());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile held(lock);
        _exit(held.tryLock(0) ? 0 : 1);   // killed: the lock is never released
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(lock));

    Boxes boxes;
    boxes.answer(ui::vbYes);
    frmMAIN frm;
    ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.startsWith(QString::fromUtf8(texts::kInterrupted)));
    EXPECT_EQ(frm.panel(6)->text(), QStringLiteral("NEU"));
}

// The start window is drawn where no new thread can be started any more (near the process's
// memory limit, as while a large project is opened): its fills and pictures are shared out to
// the drawing's threads, which the run started while there was room for them. Drawn in a
// process of its own, whose memory can be limited.
TEST(StartWindow, IsDrawnWhereNoThreadCanBeStarted)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
#endif
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StartWindow.DISABLED_DrawnWithoutNewThreads"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the drawing waits for good";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

TEST(StartWindow, DISABLED_DrawnWithoutNewThreads)
{
    sys::keepDrawingThreads();
    // From here on every new thread asks for more address space than the process may have.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(1) << 31);
    ASSERT_EQ(pthread_setattr_default_np(&attr), 0);
    pthread_attr_destroy(&attr);
    ASSERT_TRUE(limitAddressSpace(qint64(512) << 20));
    std::thread probe;
    ASSERT_FALSE(sys::startThread(probe, [] {}));

    mdiAUTOSTART start;
    start.resize(1600, 1200);
    start.imgDIA()->resize(900, 1100);
    start.imgLOGO()->resize(500, 500);
    const QImage shot = start.grab().toImage();
    // The pictures are there, scaled to their labels: the rig's picture is not one colour.
    const QImage rig = shot.copy(start.imgDIA()->geometry());
    QSet<QRgb> colours;
    for (int y = 0; y < rig.height(); y += 25)
        for (int x = 0; x < rig.width(); x += 25)
            colours.insert(rig.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
    // The test run ends as any other, its temporary folders removed.
    unlimitAddressSpace();
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(8) << 20);
    pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
}

// A start-up whose engine runs out of memory from one of its allocations on, for a range of them
// (the archive and the presets in WAL mode, whose reads map their shared memory): it starts, or
// tells the shortage once and ends. It never calls a database damaged for want of memory, nor
// says that the program was started without the frame program, whatever was answered: each
// error box is answered OK, which goes on with the next step. Each run in a process of its own,
// whose engine takes the failing allocator.
TEST(Startup, AShortageOfTheEnginesMemoryIsToldOnceAndEndsTheStartUp)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Startup.DISABLED_StartUpsShortOfMemory"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(300000)) << "a start-up hangs";
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    ASSERT_TRUE(out.contains(QLatin1String("RUNS: "))) << out.toStdString();
    int started = 0, ended = 0;
    for (const QString &run : out.split(QStringLiteral("RUN "), Qt::SkipEmptyParts)) {
        if (!run.contains(QLatin1String("LOADED: ")))
            continue;
        SCOPED_TRACE(run.toStdString());
        const QStringList boxes = run.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^BOX: ")));
        for (const QString &box : boxes)
            for (const char *wrong : {"beschädigt", "Rahmenprogramm", "disk I/O error"})
                EXPECT_FALSE(box.contains(QString::fromUtf8(wrong))) << box.toStdString();
        if (run.contains(QLatin1String("LOADED: 1"))) {
            ++started;
            continue;
        }
        ++ended;
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(QString::fromUtf8("Nicht genug Arbeitsspeicher"))) << boxes[0].toStdString();
    }
    EXPECT_GT(ended, 0) << "no start-up ran short";
    EXPECT_GT(started, 0) << "no start-up had memory enough";
}

// Run by the test above as a process of its own.
TEST(Startup, DISABLED_StartUpsShortOfMemory)
{
    ASSERT_TRUE(EngineMemory::install());
    const auto startUp = [](long failFrom) {
        Installation inst;
        for (const QString &file : {inst.archive(), inst.daten + QStringLiteral("/VORGABE.mdb")})
            sql(file, QStringLiteral("PRAGMA journal_mode=WAL;"));
        ui::ScriptedBoxes boxes;
        boxes.onUnexpected = [](const QString &) {};
        for (int i = 0; i < 12; ++i)
            boxes.answer(ui::vbOK);
        bool loaded = false;
        long allocations = 0;
        {
            frmMAIN frm;
            EngineMemory::failFrom(failFrom);
            loaded = frm.MDIForm_Load(inst.program);
            allocations = EngineMemory::allocations();
            EngineMemory::failFrom(0);
            if (loaded) {
                frm.setGEAENDERT(false);
                frm.endRun(1);
            }
        }
        std::printf("RUN %ld\nLOADED: %d\n", failFrom, loaded ? 1 : 0);
        for (const ui::BoxRecord &box : boxes.records())
            std::printf("BOX: %s\n",
                        QString(box.text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
        return allocations;
    };
    // Every one of the first allocations, where the archive and the presets are read, then a
    // spread over the rest of the start-up.
    const long all = startUp(0);
    int runs = 0;
    for (long n = 1; n < all; n += n < 400 ? 1 + n / 40 : all / 60, ++runs)
        startUp(n);
    std::printf("RUNS: %d of %ld allocations\n", runs, all);
    std::fflush(stdout);
}
