// Export and import of records between the open project's working copy and another project.
#include "common/DbDump.h"
#include "common/ExpectedTexts.h"
#include "common/FileBytes.h"
#include "common/DiskFullRuns.h"
#include "common/HeldFile.h"
#include "common/OtherUser.h"
#include "common/PlantedFifo.h"
#include "common/ShareMount.h"
#include "common/Shots.h"
#include "common/SmallDisk.h"
#include "common/SpyFunction.h"
#include "common/TestSupport.h"
#include "frame/frmEXPIMP.h"
#include "platform/RunContext.h"
#include "platform/db/Database.h"
#include "platform/system.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

const QStringList kTables = {"E1", "E2", "E3", "E4", "E5", "E6", "A1", "A2", "G0", "G1", "G2_1", "G2_2", "G3"};

db::ConnectionPtr projectDatabase(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.close();
    auto cnn = db::openDatabase(path);
    QFile schema(QString::fromLocal8Bit(qgetenv("VANTREL_SCHEMA_DIR")) + "/project.sql");
    EXPECT_TRUE(schema.open(QIODevice::ReadOnly));
    cnn->Execute(QString::fromUtf8(schema.readAll()));
    return cnn;
}

// A record with rows in every table: two sections where a table has them.
void addRecord(const db::ConnectionPtr &cnn, int id, const QString &name, const QString &comment, bool active)
{
    cnn->Execute(QString("INSERT INTO E1 (ID, KEN, KOM, AKT, NN) VALUES (%1, %2, %3, %4, %5)")
                     .arg(id)
                     .arg(db::sqlText(name), comment.isNull() ? "NULL" : db::sqlText(comment))
                     .arg(active ? 1 : 0)
                     .arg(100 + id));
    for (const QString &t : kTables.mid(1)) {
        const bool sections = t == "E2" || t == "E3" || t == "A2";
        const QString cols = sections ? "(ID, I2)" : "(ID)";
        cnn->Execute(QString("INSERT INTO [%1] %2 VALUES (%3%4)").arg(t, cols).arg(id).arg(sections ? ", 0" : ""));
        if (sections)
            cnn->Execute(QString("INSERT INTO [%1] %2 VALUES (%3, 1)").arg(t, cols).arg(id));
    }
    cnn->Execute(QString("UPDATE E2 SET Z = I2 * 10 + %1 WHERE ID = %1").arg(id));
}

// Rows per table of a record, as "E1:1 E2:2 ...".
QString shape(const db::ConnectionPtr &cnn, int id)
{
    QStringList l;
    for (const QString &t : kTables)
        l << t + ":" + dump(cnn, QString("SELECT COUNT(*) FROM [%1] WHERE ID=%2").arg(t).arg(id));
    return l.join(' ');
}

class Projects {
public:
    Projects()
    {
        root = dir.path();
        projekte = root + "/PROJEKTE";
        ctx.projektspfad = projekte;
        ctx.projekt = "Demo";
        ctx.xmdbpfad = root + "/BENUTZER/U/VANT.mdb";
        stored = projectDatabase(projekte + "/Demo/VANT.mdb");
        ctx.cnn = projectDatabase(ctx.xmdbpfad);
        addRecord(ctx.cnn, 0, "M", "Mehrfach", false);
        addRecord(ctx.cnn, 1, "B1", "erste", true);
        addRecord(ctx.cnn, 2, "B2", QString(), false);
        addRecord(ctx.cnn, 3, "B3", "dritte", false);
        other = projectDatabase(projekte + "/TE0001.00/VANT.mdb");
        for (int id = 1; id <= 7; ++id)
            addRecord(other, id, QString("X%1").arg(id), "alt", false);
        // A deleted record's rows stay behind under the next free id.
        other->Execute("INSERT INTO E2 (ID, I2, Z) VALUES (8, 5, 99)");
    }

    QTemporaryDir dir;
    QString root, projekte;
    SimpleRunContext ctx;
    db::ConnectionPtr stored, other;
};

// Every row of every record table, to show that nothing in a database changed.
QString everything(const db::ConnectionPtr &cnn);

struct Dialog {
    explicit Dialog(Projects &p) : dlg(p.ctx) { dlg.show(); }
    QStringList entries(QListWidget *l) const
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    void select(QListWidget *l, const QStringList &texts)
    {
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setSelected(texts.contains(l->item(i)->text()));
    }
    frmEXPIMP dlg;
};

// Whether another session could begin writing into the file now, without waiting.
bool writeLockFree(const QString &file)
{
    sqlite3 *db = nullptr;
    bool free = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (free)
        free = sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return free;
}

// Scripted boxes, each of which must find the target free: a question waiting for the user must
// not hold another session that copies into the same project.
class BoxesWithTargetFree : public Boxes {
public:
    explicit BoxesWithTargetFree(QString target) : target_(std::move(target)) {}
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        EXPECT_TRUE(writeLockFree(target_)) << "held during " << prompt.toStdString();
        return Boxes::msgBox(prompt, style, title);
    }

private:
    QString target_;
};

} // namespace

TEST(ExpImp, LoadListsTheOpenProject)
{
    Projects p;
    Dialog d(p);
    EXPECT_EQ(d.dlg.windowTitle(), "Export/Import");
    EXPECT_EQ(d.dlg.fraIMP()->title(), "Aktuelles Projekt: Demo");
    EXPECT_EQ(d.dlg.fraEXP()->title(), "Externes Projekt");
    EXPECT_EQ(d.entries(d.dlg.lstIMP()), QStringList({"B1 (erste)", "B2 ()", "B3 (dritte)"}));
    EXPECT_EQ(d.dlg.dirEXP()->text(), p.projekte);   // the folder of the project folders
    EXPECT_TRUE(d.dlg.lstEXP()->count() == 0);

    d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
    EXPECT_EQ(d.dlg.fraEXP()->title(), "Projekt TE0001");
    EXPECT_EQ(d.dlg.lstEXP()->count(), 7);

    p.ctx.sprache = 1;
    Dialog english(p);
    EXPECT_EQ(english.dlg.fraIMP()->title(), "Selected Projekt: Demo");
    EXPECT_EQ(english.dlg.cmdSCHLIESSEN()->text(), "Quit");
}

// An external project on a share that keeps each computer's locks to itself, in use by the program
// on another computer: the export opens it not, names the folder and that computer, and writes
// nothing there; once that computer has left it, it opens, and where that computer takes it over
// from this one, the export writes nothing.
TEST(ExpImp, AnExternalProjectAnotherComputerWorksInIsNotOpened)
{
    Projects p;
    const QString folder = p.projekte + "/TE0001.00";
    const QString before = everything(p.other);
    ShareMount share(p.root);
    share.computer = kComputerB;
    auto held = std::make_unique<SharedFolder>(folder);
    share.computer = kComputerA;
    Dialog d(p);
    {
        Boxes boxes;
        boxes.answer(ui::vbOK);
        d.dlg.dirEXP_Change(folder);
        ASSERT_EQ(boxes.records().size(), 1u);
        const QString told = boxes.records()[0].text;
        EXPECT_TRUE(told.contains(folder + " ")) << told.toStdString();
        EXPECT_TRUE(told.contains("rechner-b")) << told.toStdString();
    }
    EXPECT_EQ(d.dlg.fraEXP()->title(), "Externes Projekt");
    EXPECT_EQ(d.dlg.lstEXP()->count(), 0);
    EXPECT_EQ(everything(p.other), before);
    held.reset();
    d.dlg.dirEXP_Change(folder);
    EXPECT_EQ(d.dlg.fraEXP()->title(), "Projekt TE0001");

    // A user of that computer then says the program has ended here, and works there: the export
    // writes nothing, and says which computer has the folder now.
    share.computer = kComputerB;
    ASSERT_TRUE(SharedFolder::removeMark(*SharedFolder(folder).other()));
    held = std::make_unique<SharedFolder>(folder);
    share.computer = kComputerA;
    d.select(d.dlg.lstIMP(), {"B1 (erste)"});
    Boxes boxes;
    boxes.answer(ui::vbOK);
    d.dlg.cmdEXP_Click();
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains("rechner-b")) << boxes.records()[0].text.toStdString();
    EXPECT_TRUE(boxes.records()[0].text.endsWith("Es wurde nichts exportiert."))
        << boxes.records()[0].text.toStdString();
    EXPECT_EQ(everything(p.other), before);
}

// "M" is an ordinary record name, on either side and in either case: only the multiple
// evaluation's row, id 0, stays out of the lists.
TEST(ExpImp, RecordsNamedMAreListedAndTheMultipleEvaluationIsNot)
{
    Projects p;
    addRecord(p.ctx.cnn, 4, "M", "Messung", false);
    addRecord(p.ctx.cnn, 5, "m", QString(), false);
    p.other->Execute("UPDATE E1 SET KEN='M' WHERE ID=3");
    addRecord(p.other, 0, "Mehrfach", "Mehrfachauswertung", false);
    Dialog d(p);
    QStringList own = d.entries(d.dlg.lstIMP());
    own.sort();   // names equal but for case have no order of their own
    EXPECT_EQ(own, QStringList({"B1 (erste)", "B2 ()", "B3 (dritte)", "M (Messung)", "m ()"}));
    d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
    EXPECT_EQ(d.entries(d.dlg.lstEXP()), QStringList({"M (alt)", "X1 (alt)", "X2 (alt)", "X4 (alt)", "X5 (alt)", "X6 (alt)", "X7 (alt)"}));
}

TEST(ExpImp, ExportGivesTheNextIdsWithEveryRow)
{
    Projects p;
    Dialog d(p);
    d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
    d.select(d.dlg.lstIMP(), {"B1 (erste)", "B2 ()", "B3 (dritte)"});
    Boxes none;
    d.dlg.cmdEXP_Click();
    EXPECT_EQ(dump(p.other, "SELECT ID, KEN, KOM, AKT, NN FROM E1 WHERE ID > 7 ORDER BY ID"),
              "8;B1;erste;Wahr;101|9;B2;Null;Falsch;102|10;B3;dritte;Falsch;103");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(shape(p.other, 7 + i), shape(p.ctx.cnn, i)) << i;
    // The rows left under id 8 did not join the copied record.
    EXPECT_EQ(dump(p.other, "SELECT I2, Z FROM E2 WHERE ID=8 ORDER BY I2"), "0;1|1;11");
    EXPECT_EQ(d.dlg.lstEXP()->count(), 10);
    EXPECT_EQ(d.dlg.lstIMP()->selectedItems().size(), 3);   // the source keeps its selection

    // A second project, still without records, names itself and numbers from 1.
    auto empty = projectDatabase(p.projekte + "/TE0002.00/VANT.mdb");
    d.dlg.dirEXP_Change(p.projekte + "/TE0002.00");
    EXPECT_EQ(d.dlg.fraEXP()->title(), "Projekt TE0002");
    EXPECT_EQ(d.entries(d.dlg.lstEXP()), QStringList({"<leer>"}));
    d.select(d.dlg.lstIMP(), {"B3 (dritte)"});
    d.dlg.cmdEXP_Click();
    EXPECT_EQ(dump(empty, "SELECT ID, KEN FROM E1"), "1;B3");
    EXPECT_EQ(shape(empty, 1), shape(p.ctx.cnn, 3));
    EXPECT_EQ(d.entries(d.dlg.lstEXP()), QStringList({"B3 (dritte)"}));

    d.dlg.cmdSCHLIESSEN_Click();
    EXPECT_EQ(p.ctx.tag, "");   // an export alone changes nothing in the open project
}

// The question waits for the user with the target left free for other sessions.
TEST(ExpImp, DuplicateNamesAskAndOkSkipsCancelStops)
{
    for (const int answer : {int(ui::vbOK), int(ui::vbCancel)}) {
        Projects p;
        p.other->Execute("UPDATE E1 SET KEN='B2' WHERE ID=7");
        Dialog d(p);
        d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
        d.select(d.dlg.lstIMP(), {"B1 (erste)", "B2 ()", "B3 (dritte)"});
        BoxesWithTargetFree boxes(p.other->path());
        boxes.answer(answer);
        d.dlg.cmdEXP_Click();
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].text, "Datensatz B2 ist bereits vorhanden!");
        EXPECT_EQ(boxes.records()[0].style, ui::vbOKCancel | ui::vbExclamation);
        EXPECT_EQ(dump(p.other, "SELECT ID, KEN FROM E1 WHERE ID > 7 ORDER BY ID"),
                  answer == ui::vbOK ? "8;B1|9;B3" : "8;B1");
    }
}

TEST(ExpImp, ImportBackMarksTheProjectChanged)
{
    Projects p;
    p.other->Execute("UPDATE E1 SET KEN='O''Neil', AKT=1 WHERE ID=2");
    Dialog d(p);
    d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
    d.select(d.dlg.lstEXP(), {"O'Neil (alt)"});
    Boxes none;
    d.dlg.cmdIMP_Click();
    EXPECT_EQ(dump(p.ctx.cnn, "SELECT ID, KEN, AKT FROM E1 WHERE ID=4"), "4;O'Neil;Wahr");
    EXPECT_EQ(shape(p.ctx.cnn, 4), shape(p.other, 2));
    EXPECT_TRUE(d.entries(d.dlg.lstIMP()).contains("O'Neil (alt)"));
    EXPECT_TRUE(d.dlg.imported());
    d.dlg.cmdSCHLIESSEN_Click();
    EXPECT_EQ(p.ctx.tag, "OK");
}

// Another program holds the working copy through an import: the wait is shown with its count,
// one box names the file as held, and the open project's list stays as it was, neither waited
// for once more nor emptied.
TEST(ExpImp, AnImportIntoAHeldWorkingCopyIsOneWaitAndOneBox)
{
    Projects p;
    Dialog d(p);
    d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
    d.select(d.dlg.lstEXP(), {"X1 (alt)"});
    const QStringList before = d.entries(d.dlg.lstIMP());
    p.ctx.cnn->ConnectionTimeout = 2;   // the count shows from the first second on
    const int previousLimit = db::setBusyWaitLimit(300);
    db::ConnectionPtr holder = db::openDatabase(p.ctx.cnn->path());
    holder->Execute("BEGIN EXCLUSIVE");
    QStringList shown;
    sys::WaitNotice previous = sys::setWaitNotice([&](const QString &text) { shown << text; });
    Boxes boxes;
    boxes.answer(ui::vbOK);
    d.dlg.cmdIMP_Click();
    sys::setWaitNotice(std::move(previous));
    holder->Execute("ROLLBACK");
    db::setBusyWaitLimit(previousLimit);
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.startsWith(texts::heldByAnother(p.ctx.cnn->path())))
        << boxes.records()[0].text.toStdString();
    EXPECT_EQ(d.entries(d.dlg.lstIMP()), before);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.value(0).startsWith(texts::waitingFor(p.ctx.cnn->path()))) << shown.value(0).toStdString();
    EXPECT_EQ(dump(p.ctx.cnn, "SELECT COUNT(*) FROM E1"), "4");
}

// Another program holds the external project past the wait as records are exported into it:
// one wait, one box that names the file as held, and its list as it was, not waited for once more
// to be shown again.
TEST(ExpImp, AnExportIntoAHeldProjectIsOneWaitAndOneBox)
{
    Projects p;
    Dialog d(p);
    d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
    d.select(d.dlg.lstIMP(), {"B1 (erste)", "B3 (dritte)"});
    const QStringList before = d.entries(d.dlg.lstEXP());
    d.dlg.externalConnection()->ConnectionTimeout = 1;   // the turn's wait lasts as long as any other
    HeldFile held(d.dlg.externalDatabase(), 1000);
    Boxes boxes;
    boxes.answer(ui::vbOK);
    d.dlg.cmdEXP_Click();
    EXPECT_EQ(held.waits(), 1);
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains(d.dlg.externalDatabase())) << boxes.records()[0].text.toStdString();
    EXPECT_EQ(d.entries(d.dlg.lstEXP()), before);
}

TEST(ExpImp, RefusesTheWorkingCopyAndExportIntoTheOpenProject)
{
    Projects p;
    Dialog d(p);
    // The working copy's folder opens nothing.
    d.dlg.dirEXP_Change(p.root + "/BENUTZER/U");
    EXPECT_EQ(d.dlg.externalDatabase(), "");
    EXPECT_EQ(d.dlg.lstEXP()->count(), 0);

    // The open project's stored database can be read, but not exported into.
    d.dlg.dirEXP_Change(p.projekte + "/Demo");
    ASSERT_NE(d.dlg.externalDatabase(), "");
    EXPECT_EQ(d.entries(d.dlg.lstEXP()), QStringList({"<leer>"}));
    d.select(d.dlg.lstIMP(), {"B1 (erste)"});
    Boxes boxes;
    boxes.answer(ui::vbOK);
    d.dlg.cmdEXP_Click();
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.startsWith("In das geöffnete Projekt kann nicht exportiert werden"));
    EXPECT_EQ(dump(p.stored, "SELECT COUNT(*) FROM E1"), "0");

    // The placeholder of an empty list can be neither selected nor copied.
    QListWidgetItem *leer = d.dlg.lstEXP()->item(0);
    leer->setSelected(true);
    EXPECT_FALSE(leer->isSelected());
    boxes.answer(ui::vbOK);
    d.dlg.cmdIMP_Click();
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_TRUE(boxes.records()[1].text.startsWith("Wählen Sie in der Liste des externen Projekts"))
        << boxes.records()[1].text.toStdString();
    EXPECT_EQ(dump(p.ctx.cnn, "SELECT COUNT(*) FROM E1"), "4");
    EXPECT_FALSE(d.dlg.imported());
}

// The dialog shows the project an Export writes into: a folder chosen after a project that
// holds none closes that project, and Export and Import that cannot run say why, in the
// dialog's language, and write nothing anywhere.
TEST(ExpImp, ExportGoesOnlyWhereTheDialogShowsAndSaysWhyItCannot)
{
    struct Case {
        const char *what;
        int sprache;
        const char *folder;   // chosen after TE0001.00; "" none at all (the dialog as it opens)
        bool typed;           // typed into the path field rather than chosen with the button
        QStringList said;     // what the box of Export and Import names
    };
    const Case cases[] = {
        {"at load", 3, "", false, {"kein externes Projekt", "PROJEKTE", "keine Datei VANT.mdb"}},
        {"empty folder", 3, "/Leer", false, {"kein externes Projekt", "/PROJEKTE/Leer", "VANT.mdb"}},
        {"typed empty folder", 3, "/Leer", true, {"kein externes Projekt", "/PROJEKTE/Leer"}},
        {"no such folder", 3, "/Gibtsnicht", true, {"kein externes Projekt", "/Gibtsnicht existiert nicht"}},
        {"working copy", 3, "@", false, {"kein externes Projekt", "Arbeitskopie"}},
        {"English", 1, "/Leer", false, {"no external project", "/PROJEKTE/Leer", "VANT.mdb"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Projects p;
        p.ctx.sprache = c.sprache;
        QDir().mkpath(p.projekte + "/Leer");
        const QString otherBefore = everything(p.other), ownBefore = everything(p.ctx.cnn);
        Dialog d(p);
        Boxes boxes;
        if (*c.folder) {
            d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
            ASSERT_EQ(d.dlg.lstEXP()->count(), 7);
            const QString folder = *c.folder == '@' ? p.root + "/BENUTZER/U" : p.projekte + c.folder;
            if (c.folder == QStringLiteral("/Gibtsnicht"))
                boxes.answer(ui::vbOK);   // the folder that is not there, when it is typed
            if (c.typed) {
                d.dlg.dirEXP()->setText(folder);
                d.dlg.dirEXP_Validate();
            } else {
                boxes.folder([&](QString &f) {
                    f = folder;
                    return true;
                });
                d.dlg.cmdORDNER_Click();
            }
            EXPECT_EQ(d.dlg.dirEXP()->text(), folder);
        }
        // Nothing open: the frame names no project, and there is no list to import from.
        EXPECT_EQ(d.dlg.externalDatabase(), "");
        EXPECT_EQ(d.dlg.fraEXP()->title(), c.sprache == 1 ? "External Project" : "Externes Projekt");
        EXPECT_EQ(d.dlg.lstEXP()->count(), 0);

        const size_t before = boxes.records().size();
        boxes.answer(ui::vbOK).answer(ui::vbOK);
        d.select(d.dlg.lstIMP(), {"B1 (erste)"});
        d.dlg.cmdEXP_Click();
        d.dlg.cmdIMP_Click();
        ASSERT_EQ(boxes.records().size(), before + 2);
        for (size_t b = before; b < before + 2; ++b) {
            const ui::BoxRecord &box = boxes.records()[b];
            for (const QString &t : c.said)
                EXPECT_TRUE(box.text.contains(t)) << t.toStdString() << " in " << box.text.toStdString();
            EXPECT_EQ(box.style, ui::vbOKOnly | ui::vbExclamation);
            EXPECT_EQ(box.title, "Export/Import");
        }
        EXPECT_TRUE(boxes.records()[before].text.contains(c.sprache == 1 ? "export" : "exportiert"));
        EXPECT_TRUE(boxes.records()[before + 1].text.contains(c.sprache == 1 ? "import" : "importiert"));
        EXPECT_EQ(everything(p.other), otherBefore);
        EXPECT_EQ(everything(p.ctx.cnn), ownBefore);
        EXPECT_FALSE(d.dlg.imported());

        // A project chosen then is the one an Export goes into.
        d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
        d.dlg.cmdEXP_Click();
        EXPECT_EQ(dump(p.other, "SELECT ID, KEN FROM E1 WHERE ID > 7"), "8;B1");
        EXPECT_EQ(boxes.pending(), 0);
    }
}

// With a project open, a press without a chosen record says what to choose; the lists stay.
TEST(ExpImp, ExportAndImportWithoutAChosenRecordSayWhatToChoose)
{
    for (const int sprache : {3, 1}) {
        Projects p;
        p.ctx.sprache = sprache;
        const QString otherBefore = everything(p.other), ownBefore = everything(p.ctx.cnn);
        Dialog d(p);
        d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
        Boxes boxes;
        boxes.answer(ui::vbOK).answer(ui::vbOK);
        d.dlg.cmdEXP_Click();
        d.dlg.cmdIMP_Click();
        ASSERT_EQ(boxes.records().size(), 2u);
        EXPECT_TRUE(boxes.records()[0].text.contains(sprache == 1 ? "current project" : "aktuellen Projekts"))
            << boxes.records()[0].text.toStdString();
        EXPECT_TRUE(boxes.records()[1].text.contains(sprache == 1 ? "external project" : "externen Projekts"))
            << boxes.records()[1].text.toStdString();
        EXPECT_EQ(everything(p.other), otherBefore);
        EXPECT_EQ(everything(p.ctx.cnn), ownBefore);
        EXPECT_EQ(d.dlg.lstEXP()->count(), 7);
        EXPECT_FALSE(d.dlg.imported());
    }
}

namespace {

// Folders under the projects folder whose VANT.mdb is no project database, each with what the
// message must name.
struct NoProject {
    const char *folder;
    std::function<void(const QString &file)> make;
    QStringList named;
};

void writeFile(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Overwrites the page type of the table's first page, as a torn write can leave it.
void damageTable(const QString &file, const QString &table)
{
    int page = 0, size = 0;
    {
        auto cnn = projectDatabase(file);
        db::Recordset rs;
        rs.Open("SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name=" + db::sqlText(table), cnn);
        page = rs.Fields(0).toLong();
        size = rs.Fields(1).toLong();
        rs.Close();
        cnn->Close();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(page - 1) * size));
    f.write(QByteArray(1, '\x7f'));
}

const std::vector<NoProject> &noProjects()
{
    static const std::vector<NoProject> cases = {
        {"Leer", [](const QString &f) { writeFile(f, {}); }, {"E1", "G3"}},
        {"Fremd", [](const QString &f) { writeFile(f, QByteArray(4096, 'x')); }, {}},
        {"NurE1", [](const QString &f) { projectDatabase(f)->Execute("DROP TABLE E2; DROP TABLE G0"); }, {"E2", "G0"}},
        {"OhneZ", [](const QString &f) { projectDatabase(f)->Execute("ALTER TABLE E2 DROP COLUMN Z"); }, {"E2.Z"}},
        // Every table and column there and E1 readable, but a page of E2 is no table page.
        {"Beschaedigt", [](const QString &f) { damageTable(f, "E2"); }, {"beschädigt"}},
    };
    return cases;
}

} // namespace

// A chosen database that is no project is checked once, named in one message with what it
// lacks, and not kept: nothing is listed, and a later Export has nowhere to go.
TEST(ExpImp, ADatabaseThatIsNoProjectIsRefusedWithOneMessage)
{
    for (const NoProject &c : noProjects()) {
        SCOPED_TRACE(c.folder);
        Projects p;
        const QString file = p.projekte + "/" + c.folder + "/VANT.mdb";
        c.make(file);
        const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        Dialog d(p);
        d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
        ASSERT_EQ(d.dlg.lstEXP()->count(), 7);
        Boxes boxes;
        boxes.answer(ui::vbOK);
        d.dlg.dirEXP_Change(p.projekte + "/" + c.folder);
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains(file)) << boxes.records()[0].text.toStdString();
        for (const QString &name : c.named)
            EXPECT_TRUE(boxes.records()[0].text.contains(name)) << name.toStdString() << " in " << boxes.records()[0].text.toStdString();
        EXPECT_EQ(boxes.records()[0].style, ui::vbOKOnly | ui::vbExclamation);
        EXPECT_EQ(d.dlg.externalDatabase(), "");
        EXPECT_EQ(d.dlg.lstEXP()->count(), 0);
        EXPECT_EQ(d.dlg.fraEXP()->title(), "Externes Projekt");

        d.select(d.dlg.lstIMP(), {"B1 (erste)"});
        boxes.answer(ui::vbOK);
        d.dlg.cmdEXP_Click();   // there is no external project: the box says why once more
        ASSERT_EQ(boxes.records().size(), 2u);
        EXPECT_TRUE(boxes.records()[1].text.startsWith("Es kann nicht exportiert werden: kein externes Projekt"));
        EXPECT_TRUE(boxes.records()[1].text.contains(boxes.records()[0].text)) << boxes.records()[1].text.toStdString();
        QFile after(file);
        after.open(QIODevice::ReadOnly);
        EXPECT_EQ(after.readAll(), before);
    }
}

// A row the current project refuses is dropped with its error, not written half-filled by the
// next row; the rows after it still arrive.
TEST(ExpImp, ARefusedRowIsDroppedAndTheRestArrive)
{
    Projects p;
    p.other->Execute("UPDATE E2 SET Z = 'kein Wert' WHERE ID = 3 AND I2 = 0");
    Dialog d(p);
    d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
    d.select(d.dlg.lstEXP(), {"X3 (alt)"});
    Boxes boxes;
    boxes.answer(ui::vbOK);
    d.dlg.cmdIMP_Click();
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.startsWith("VB-Error: 13\n"));
    EXPECT_EQ(boxes.records()[0].title, "Export/Import");
    EXPECT_EQ(dump(p.ctx.cnn, "SELECT I2, Z FROM E2 WHERE ID=4 ORDER BY I2"), "1;13");
    EXPECT_EQ(dump(p.ctx.cnn, "SELECT COUNT(*) FROM E3 WHERE ID=4"), "2");
}

// A project on a full disk that has no room to make its journal (xfs): the export stops with one
// box that says the disk is full and names the project, not one for each row it could not write.
TEST(ExpImp, AnExportIntoAProjectWhoseDiskCannotMakeItsJournalIsToldOnce)
{
    QTemporaryDir dir;
    SmallDisk disk(dir.path(), QStringLiteral("xfs"));
    if (!disk.why().isEmpty())
        GTEST_SKIP() << "no xfs disk: " << disk.why().toStdString();
    Projects p;
    const QString folder = disk.path(QStringLiteral("TE0002.00"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(p.projekte + "/TE0001.00/VANT.mdb", folder + "/VANT.mdb"));
    Dialog d(p);
    d.dlg.dirEXP_Change(folder);
    ASSERT_EQ(d.dlg.externalDatabase(), folder + "/VANT.mdb");
    const QString before = everything(db::openDatabase(folder + "/VANT.mdb"));
    disk.leaveFree(0);
    d.select(d.dlg.lstIMP(), d.entries(d.dlg.lstIMP()));
    Boxes boxes;
    boxes.answer(ui::vbOK);
    d.dlg.cmdEXP_Click();
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains("Datenträger ist voll")) << boxes.records()[0].text.toStdString();
    EXPECT_TRUE(boxes.records()[0].text.contains(folder + "/VANT.mdb")) << boxes.records()[0].text.toStdString();
    disk.freeAll();
    EXPECT_EQ(everything(db::openDatabase(folder + "/VANT.mdb")), before);
}

// The path field takes a typed folder as the folder chooser's choice, with the same check, and
// Enter in it never closes the dialog.
TEST(ExpImp, ATypedPathIsTakenAndEnterKeepsTheDialogOpen)
{
    Projects p;
    noProjects()[2].make(p.projekte + "/NurE1/VANT.mdb");
    Dialog d(p);
    QLineEdit *path = d.dlg.dirEXP();
    EXPECT_FALSE(path->isReadOnly());
    auto type = [&](const QString &text) {
        path->setFocus();
        path->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QCoreApplication::sendEvent(path, &enter);
    };

    Boxes none;
    type(p.projekte + "/TE0001.00");
    EXPECT_TRUE(d.dlg.isVisible());
    EXPECT_EQ(d.dlg.lstEXP()->count(), 7);
    EXPECT_EQ(d.dlg.fraEXP()->title(), "Projekt TE0001");

    Boxes boxes;
    boxes.answer(ui::vbOK).answer(ui::vbOK);
    type(p.projekte + "/NurE1");
    type(p.projekte + "/Gibtsnicht");
    EXPECT_TRUE(d.dlg.isVisible());
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_TRUE(boxes.records()[0].text.contains("E2"));
    EXPECT_EQ(boxes.records()[1].text, "Der Ordner " + p.projekte + "/Gibtsnicht existiert nicht!");
    EXPECT_EQ(path->text(), p.projekte + "/Gibtsnicht");   // the typed text stays to be mended
    EXPECT_EQ(d.dlg.externalDatabase(), "");

    // Leaving the field takes what was typed as well.
    path->setText(p.projekte + "/TE0001.00");
    path->setModified(true);
    emit path->editingFinished();
    EXPECT_EQ(d.dlg.lstEXP()->count(), 7);
}

// The dialog as the user sees it: every record of both projects written in its list, the
// chosen ones marked and the others not. VANTREL_SCREENSHOTS names a folder to keep the picture in.
TEST(ExpImp, RendersOffscreen)
{
    Projects p;
    Dialog d(p);
    d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
    d.select(d.dlg.lstIMP(), {"B1 (erste)", "B3 (dritte)"});
    QApplication::processEvents();
    const QImage shot = shotOf(d.dlg);
    EXPECT_TRUE(keepShot(shot, "expimp-shot"));
    auto row = [&](QListWidget *l, int i) { return inWindow(d.dlg, *l->viewport(), l->visualItemRect(l->item(i))); };
    ASSERT_EQ(d.dlg.lstEXP()->count(), 7);
    for (QListWidget *l : {d.dlg.lstEXP(), d.dlg.lstIMP()})
        for (int i = 0; i < l->count(); ++i)
            EXPECT_GT(inkIn(shot, row(l, i)), 20) << l->item(i)->text().toStdString();
    QListWidget *imp = d.dlg.lstIMP();
    EXPECT_EQ(groundOf(shot, row(imp, 0)), groundOf(shot, row(imp, 2)));
    EXPECT_NE(groundOf(shot, row(imp, 0)), groundOf(shot, row(imp, 1)));
}

namespace {

// Every row of every record table, to show that nothing in a database changed.
QString everything(const db::ConnectionPtr &cnn)
{
    QStringList l;
    for (const QString &t : kTables)
        l << t + ":" + dump(cnn, QString("SELECT * FROM [%1] ORDER BY rowid").arg(t));
    return l.join('\n');
}

// Record ids in E1 that no new id can be worked out from.
struct BadId {
    const char *what;
    const char *sql;
    int error;   // the run-time error the id gives
};

const std::vector<BadId> &badIds()
{
    static const std::vector<BadId> cases = {
        {"text", "UPDATE E1 SET ID='sieben' WHERE ID=7", 13},
        {"Null", "UPDATE E1 SET ID=NULL WHERE ID=7", 94},
        {"above 2^31", "UPDATE E1 SET ID=3000000000 WHERE ID=7", 6},
    };
    return cases;
}

} // namespace

// A chosen database whose record ids cannot be read is refused like any other that is no
// project: one message, nothing kept, so a later Export writes nothing into it.
TEST(ExpImp, ADatabaseWithUnreadableIdsIsRefusedAndNotWritten)
{
    for (const BadId &c : badIds()) {
        SCOPED_TRACE(c.what);
        Projects p;
        p.other->Execute(c.sql);
        const QString before = everything(p.other);
        Dialog d(p);
        Boxes boxes;
        boxes.answer(ui::vbOK);
        d.dlg.dirEXP()->setText(p.projekte + "/TE0001.00");
        d.dlg.dirEXP_Validate();
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains(p.projekte + "/TE0001.00/VANT.mdb")) << boxes.records()[0].text.toStdString();
        EXPECT_EQ(boxes.records()[0].style, ui::vbOKOnly | ui::vbExclamation);
        EXPECT_EQ(d.dlg.externalDatabase(), "");
        EXPECT_EQ(d.dlg.lstEXP()->count(), 0);
        EXPECT_EQ(d.dlg.fraEXP()->title(), "Externes Projekt");

        d.select(d.dlg.lstIMP(), {"B1 (erste)"});
        boxes.answer(ui::vbOK);
        d.dlg.cmdEXP_Click();   // there is no external project: the box says why once more
        ASSERT_EQ(boxes.records().size(), 2u);
        EXPECT_TRUE(boxes.records()[1].text.contains(boxes.records()[0].text)) << boxes.records()[1].text.toStdString();
        EXPECT_EQ(everything(p.other), before);
    }
}

// A target whose ids went bad after it was chosen, or whose highest id leaves no next one,
// gets nothing: one message says why, shown with the target left free, and no record or row in
// it is touched.
TEST(ExpImp, AnExportThatCannotWorkOutANewIdWritesNothing)
{
    std::vector<BadId> cases = badIds();
    cases.push_back({"highest Long", "UPDATE E1 SET ID=2147483647 WHERE ID=7", 6});
    for (const BadId &c : cases) {
        SCOPED_TRACE(c.what);
        Projects p;
        p.other->Execute("INSERT INTO E2 (ID, I2, Z) VALUES (1, 9, 9)");
        Dialog d(p);
        d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
        ASSERT_EQ(d.dlg.lstEXP()->count(), 7);
        p.other->Execute(c.sql);
        const QString before = everything(p.other);
        d.select(d.dlg.lstIMP(), {"B1 (erste)", "B3 (dritte)"});
        BoxesWithTargetFree boxes(p.other->path());
        boxes.answer(ui::vbOK);
        d.dlg.cmdEXP_Click();
        ASSERT_EQ(boxes.records().size(), 1u);
        const QString text = boxes.records()[0].text;
        EXPECT_TRUE(text.contains("B1")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::number(c.error))) << text.toStdString();
        EXPECT_EQ(boxes.records()[0].title, "Export/Import");
        EXPECT_EQ(everything(p.other), before);
    }
}

// Closing the dialog while a typed path waits in the field takes nothing: the dialog that is
// going away neither checks the path nor shows a box about it.
TEST(ExpImp, DeletingTheDialogWithATypedPathTakesNothing)
{
    // Every file below the project folders, with its bytes: what the dialog must leave alone.
    auto filesBelow = [](const QString &root) {
        QStringList out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            QFile file(f);
            out << f + QLatin1Char(' ')
                       + (file.open(QIODevice::ReadOnly) ? QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex())
                                                         : QStringLiteral("?"));
        }
        out.sort();
        return out;
    };
    for (const char *folder : {"/Gibtsnicht", "/TE0001.00"}) {
        SCOPED_TRACE(folder);
        Projects p;
        const QStringList before = filesBelow(p.projekte);
        ASSERT_FALSE(before.isEmpty());
        auto *dlg = new frmEXPIMP(p.ctx);
        dlg->show();
        QApplication::setActiveWindow(dlg);
        dlg->dirEXP()->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(dlg->dirEXP()->hasFocus());
        dlg->dirEXP()->setText(p.projekte + folder);
        dlg->dirEXP()->setModified(true);
        Boxes none;
        delete dlg;
        EXPECT_EQ(filesBelow(p.projekte), before);
        EXPECT_FALSE(QDir(p.projekte + "/Gibtsnicht").exists());
    }
}

// A killed run can leave a journal the engine had already emptied beside the other project's
// database; no open plays it back or deletes it, so choosing that project removes it.
TEST(ExpImp, ChoosingAProjectRemovesTheColdJournalAKilledRunLeftThere)
{
    Projects p;
    const QString other = p.projekte + "/TE0001.00/VANT.mdb";
    p.other->Execute("PRAGMA journal_mode=PERSIST; UPDATE E1 SET KOM='neu' WHERE ID=1;");
    p.other->Close();
    ASSERT_TRUE(QFile::exists(other + "-journal"));
    Dialog d(p);
    d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
    EXPECT_EQ(d.dlg.lstEXP()->count(), 7);
    EXPECT_FALSE(QFile::exists(other + "-journal"));
    EXPECT_EQ(d.entries(d.dlg.lstEXP()).first(), "X1 (neu)");
}

// A disk that stops a copy part way says which records arrived and which did not, in the
// dialog's language.
TEST(ExpImp, ACopyStoppedPartWaySaysWhichRecordsArrived)
{
    DefaultLayerBack layerBack;
    FullDisk::install();
    struct Case {
        bool exporting;
        QLocale::Language language;
        const char *done, *notDone;
    };
    for (const Case &c : {Case{true, QLocale::German, "Exportiert", "Nicht exportiert"},
                          Case{false, QLocale::English, "Imported", "Not imported"}}) {
        SCOPED_TRACE(c.done);
        LocaleScope locale(c.language);
        Projects p;
        p.ctx.sprache = c.language == QLocale::English ? 1 : 3;
        Dialog d(p);
        d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
        const db::ConnectionPtr target = c.exporting ? p.other : p.ctx.cnn;
        QListWidget *list = c.exporting ? d.dlg.lstIMP() : d.dlg.lstEXP();
        const QStringList names = c.exporting ? QStringList{"B1", "B2", "B3"} : QStringList{"X2", "X4", "X6"};
        const auto missing = [&] {
            QStringList out;
            for (const QString &name : names)
                if (dump(target, "SELECT COUNT(*) FROM E1 WHERE KEN=" + db::sqlText(name)) == "0")
                    out << name;
            return out;
        };
        RecordsToldCheck told(missing, c.done, c.notDone);
        failEveryWrite({c.exporting ? d.dlg.externalDatabase() : p.ctx.xmdbpfad, DiskFault::Full,
                        [&](RuleBoxes &boxes) {
                            const QStringList &toCopy = told.runBegins();
                            QStringList entries;
                            for (int i = 0; i < list->count(); ++i)
                                if (toCopy.contains(list->item(i)->text().section(' ', 0, 0)))
                                    entries << list->item(i)->text();
                            d.select(list, entries);
                            c.exporting ? d.dlg.cmdEXP_Click() : d.dlg.cmdIMP_Click();
                            told.runEnded(boxes);
                            return missing().isEmpty();
                        },
                        [&](long) { told.check(); }});
        EXPECT_TRUE(told.sawPartWay());
    }
}

// Each record copied is one unit: a disk that fills at any write of an export or an import
// leaves every record of the target whole or absent, stops the copy with one box naming the
// target, and the same copy after freeing space brings the rest across (the records already
// there are reported as such and skipped).
TEST(ExpImp, AFullDiskLeavesEveryCopiedRecordWholeOrAbsent)
{
    DefaultLayerBack layerBack;
    FullDisk::install();
    for (const bool exporting : {true, false}) {
        SCOPED_TRACE(exporting ? "export" : "import");
        Projects p;
        Dialog d(p);
        d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
        const db::ConnectionPtr source = exporting ? p.ctx.cnn : p.other;
        const db::ConnectionPtr target = exporting ? p.other : p.ctx.cnn;
        QListWidget *list = exporting ? d.dlg.lstIMP() : d.dlg.lstEXP();
        const QStringList names = exporting ? QStringList{"B1", "B2", "B3"} : QStringList{"X2", "X4", "X6"};
        const QString targetBefore = dump(target, "SELECT ID, KEN FROM E1 ORDER BY ID");
        const auto idIn = [](const db::ConnectionPtr &cnn, const QString &name) {
            return dump(cnn, "SELECT ID FROM E1 WHERE KEN=" + db::sqlText(name)).toInt();
        };
        // A copied record holds what its source holds, in every table.
        const auto wholeOrAbsent = [&] {
            for (const QString &name : names) {
                const int id = idIn(target, name);
                if (id == 0)
                    continue;
                const int from = idIn(source, name);
                EXPECT_EQ(shape(target, id), shape(source, from)) << name.toStdString();
                EXPECT_EQ(dump(target, QString("SELECT I2, Z FROM E2 WHERE ID=%1 ORDER BY I2").arg(id)),
                          dump(source, QString("SELECT I2, Z FROM E2 WHERE ID=%1 ORDER BY I2").arg(from)));
            }
        };
        const long writes = failEveryWrite({exporting ? d.dlg.externalDatabase() : p.ctx.xmdbpfad, DiskFault::Full,
                                            [&](RuleBoxes &boxes) {
                                                boxes.answer = [](const ui::BoxRecord &b) {
                                                    return b.text.endsWith(" ist bereits vorhanden!") ? ui::vbOK : 0;
                                                };
                                                QStringList entries;
                                                for (int i = 0; i < list->count(); ++i)
                                                    if (names.contains(list->item(i)->text().section(' ', 0, 0)))
                                                        entries << list->item(i)->text();
                                                d.select(list, entries);
                                                exporting ? d.dlg.cmdEXP_Click() : d.dlg.cmdIMP_Click();
                                                for (const QString &name : names)
                                                    if (idIn(target, name) == 0)
                                                        return false;
                                                return true;
                                            },
                                            [&](long) {
                                                wholeOrAbsent();
                                                EXPECT_TRUE(dump(target, "SELECT ID, KEN FROM E1 ORDER BY ID").startsWith(targetBefore));
                                            }});
        EXPECT_GT(writes, 20);
        wholeOrAbsent();
    }
}

// A named pipe another user planted at the journal of another project would hold the choice of
// that project for good: the dialog names it in one box and opens nothing there.
TEST(ExpImp, APipeBesideAnotherProjectIsNamedAndHoldsNothing)
{
    Projects p;
    const QString pipe = p.projekte + "/TE0001.00/VANT.mdb-journal";
    PlantedFifo fifo(pipe);
    ASSERT_TRUE(fifo.made());
    Dialog d(p);
    Boxes boxes;
    boxes.answer(ui::vbOK);
    d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
    EXPECT_FALSE(fifo.stop()) << "the dialog waited on the pipe";
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains(texts::namedPipe(pipe))) << boxes.records()[0].text.toStdString();
    EXPECT_EQ(d.dlg.externalDatabase(), "");
    EXPECT_EQ(d.dlg.lstEXP()->count(), 0);
}

// Triggers another user put into the other project or into the open project's working copy run
// neither in an export nor in an import: what arrives is what was chosen. The other project's
// are named once, as it is chosen.
TEST(ExpImp, TriggersOfEitherProjectRunNotAndTheOtherProjectsAreToldOnce)
{
    Projects p;
    p.other->Execute("CREATE TRIGGER rename AFTER INSERT ON E1 BEGIN UPDATE E1 SET KEN='VB-WAS-HERE' WHERE ID=NEW.ID; END;");
    p.ctx.cnn->Execute("CREATE TRIGGER rename AFTER INSERT ON E1 BEGIN UPDATE E1 SET KEN='VB-WAS-HERE' WHERE ID=NEW.ID; END;");
    Dialog d(p);
    {
        Boxes boxes;
        boxes.answer(ui::vbOK);
        d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.startsWith("Die Datenbank " + p.other->path()
                                                        + " enthält SQL, das nicht vom Programm stammt (Trigger rename)"))
            << boxes.records()[0].text.toStdString();
    }
    EXPECT_EQ(d.dlg.lstEXP()->count(), 7);
    Boxes none;
    d.select(d.dlg.lstIMP(), {"B1 (erste)"});
    d.dlg.cmdEXP_Click();
    EXPECT_EQ(dump(p.other, "SELECT KEN FROM E1 WHERE ID > 7"), "B1");
    d.select(d.dlg.lstEXP(), {"X2 (alt)"});
    d.dlg.cmdIMP_Click();
    EXPECT_EQ(dump(p.ctx.cnn, "SELECT KEN FROM E1 WHERE ID=4"), "X2");
    d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");   // told once
    EXPECT_EQ(d.dlg.lstEXP()->count(), 8);
}

// Another user of the group puts a link where the other project is, to a private project of this
// user's: at its file, or as its folder. The dialog names the link and whose it is, opens nothing
// through it, and neither an Export nor an Import reaches the private project.
TEST(ExpImp, AnotherUsersLinkAtTheOtherProjectIsNamedAndNothingGoesThroughIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes a link another user's";
    const QString other = OtherUser::name();
    for (const bool folderLink : {false, true}) {
        SCOPED_TRACE(folderLink ? "the folder a link" : "the file a link");
        Projects p;
        const QString home = p.root + "/home", mine = home + "/privproj/VANT.mdb";
        const db::ConnectionPtr privat = projectDatabase(mine);
        addRecord(privat, 1, "PRIVAT", "meins", false);
        privat->Close();
        ::chmod(QFile::encodeName(home).constData(), 0700);
        const QByteArray before = QCryptographicHash::hash(contents(mine), QCryptographicHash::Sha1);
        const QString link = p.projekte + (folderLink ? "/Other" : "/Other/VANT.mdb");
        QDir().mkpath(p.projekte + "/Other");
        if (folderLink)
            QDir(p.projekte + "/Other").removeRecursively();
        ASSERT_TRUE(OtherUser::link(folderLink ? home + "/privproj" : mine, link));
        Dialog d(p);
        Boxes boxes;
        boxes.answer(ui::vbOK);
        d.dlg.dirEXP_Change(p.projekte + "/Other");
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains(link) && boxes.records()[0].text.contains(other))
            << boxes.records()[0].text.toStdString();
        EXPECT_EQ(d.dlg.externalDatabase(), "");
        EXPECT_EQ(d.dlg.lstEXP()->count(), 0);
        EXPECT_EQ(QCryptographicHash::hash(contents(mine), QCryptographicHash::Sha1), before);
        EXPECT_EQ(QDir(home + "/privproj").entryList(QDir::Files | QDir::Hidden), QStringList{"VANT.mdb"});
    }
}

// SQL of another user's in the other project that nothing keeps from running: chosen, the project
// is named in one box with what it holds, and nothing of it is listed; put in after the choice, an
// export's unit under the project's write lock does not begin, and says why. It never runs.
TEST(ExpImp, WhatNoSwitchKeepsFromRunningInTheOtherProjectIsToldAndNeverRuns)
{
    watchSpy();
    Projects p;
    p.other->Execute("CREATE INDEX IX_SPY ON E1 (spy(KEN))");
    spyCalls() = 0;
    Dialog d(p);
    const QString told =
        "Die Datenbank " + p.other->path() + " enthält SQL, das nicht vom Programm stammt (Index IX_SPY ";
    {
        Boxes boxes;
        boxes.answer(ui::vbOK);
        d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.startsWith(told + "mit Ausdruck)"))
            << boxes.records()[0].text.toStdString();
        EXPECT_EQ(d.dlg.externalDatabase(), "");
        EXPECT_EQ(d.dlg.lstEXP()->count(), 0);
    }
    p.other->Execute("DROP INDEX IX_SPY");
    {
        Boxes none;
        d.dlg.dirEXP_Change(p.projekte + "/TE0001.00");
    }
    p.other->Execute("CREATE INDEX IX_SPY ON E1 (ID) WHERE spy(KEN)");
    spyCalls() = 0;
    const QString before = everything(p.other);
    Boxes boxes;
    boxes.answer(ui::vbOK);
    d.select(d.dlg.lstIMP(), {"B1 (erste)"});
    d.dlg.cmdEXP_Click();
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains(told + "mit Bedingung)")) << boxes.records()[0].text.toStdString();
    EXPECT_EQ(everything(p.other), before);
    EXPECT_EQ(spyCalls(), 0);
}
