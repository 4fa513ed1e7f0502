// The main window's commands that open the export and import dialog and the preset editor.
#include "FrameFixture.h"
#include "common/HeldKey.h"
#include "frame/frmEXPIMP.h"
#include "input/frmVVORGABEN.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace vnt;
using namespace vnt::test;

namespace {

// An installation whose preset database holds every preset table.
void fullPresets(const Installation &inst)
{
    QFile schema(QString::fromLocal8Bit(qgetenv("VANTREL_SCHEMA_DIR")) + "/presets.sql");
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    sql(inst.daten + "/VORGABE.mdb", "DROP TABLE VANT_V11;" + QString::fromUtf8(schema.readAll())
                                          + "INSERT INTO VANT_V11 VALUES (0,'LB 20','Bohrgerät',120);");
}

} // namespace

TEST(ExpImpMenu, PresetEditorMarksTheProjectChangedOnlyWhenSaved)
{
    for (const bool save : {true, false}) {
        Installation inst;
        fullPresets(inst);
        frmMAIN frm;
        {
            Boxes none;
            ASSERT_TRUE(frm.MDIForm_Load(inst.program));
        }
        frm.setTag("OK");   // left over from an earlier dialog
        Boxes boxes;
        boxes.modal([&](QDialog &d) {
            auto &editor = dynamic_cast<frmVVORGABEN &>(d);
            EXPECT_EQ(editor.msgFLX(0)->TextMatrix(1, 1), "LB 20");
            editor.msgFLX(0)->setTextMatrix(1, 1, "LB 22");
            (save ? editor.cmdOK() : editor.cmdABBRECHEN())->click();
            return d.result();
        });
        frm.menuItem("mnuVVORGABEN")->trigger();
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].text, "frmVVORGABEN");
        EXPECT_EQ(frm.GEAENDERT(), save);
        EXPECT_EQ(scalar(inst.daten + "/VORGABE.mdb", "SELECT KENT FROM VANT_V11"), save ? "LB 22" : "LB 20");
    }
}

// Another program holds the presets past the wait: the command says so once and opens no window
// that could write what it did not read; once the file is free, the window opens.
TEST(ExpImpMenu, PresetsHeldAreToldOnceAndOpenNoWindow)
{
    Installation inst;
    fullPresets(inst);
    frmMAIN frm;
    {
        Boxes none;
        ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    }
    const int previousLimit = db::setBusyWaitLimit(100);
    db::ConnectionPtr holder = db::openDatabase(inst.daten + "/VORGABE.mdb");
    holder->Execute("BEGIN EXCLUSIVE");
    {
        Boxes boxes;
        boxes.answer(ui::vbOK);
        frm.menuItem("mnuVVORGABEN")->trigger();
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(
            boxes.records()[0].text.endsWith("Die Vorgabewerte werden nicht geöffnet; es wurde nichts geändert."))
            << boxes.records()[0].text.toStdString();
    }
    holder->Execute("ROLLBACK");
    db::setBusyWaitLimit(previousLimit);
    EXPECT_FALSE(frm.GEAENDERT());
    Boxes boxes;
    boxes.modal([&](QDialog &d) {
        EXPECT_EQ(dynamic_cast<frmVVORGABEN &>(d).msgFLX(0)->TextMatrix(1, 1), "LB 20");
        return 0;
    });
    frm.menuItem("mnuVVORGABEN")->trigger();
}

TEST(ExpImpMenu, ExportImportDisablesTheMenusWhileOpen)
{
    Installation inst;
    frmMAIN frm;
    {
        Boxes none;
        ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    }
    frm.setTag("OK");
    Boxes boxes;
    boxes.modal([&](QDialog &d) {
        EXPECT_NE(dynamic_cast<frmEXPIMP *>(&d), nullptr);
        for (const char *m : {"mnuDATEI", "mnuAUSWERTEN", "mnuEXTRAS"})
            EXPECT_FALSE(frm.menuItem(m)->isEnabled()) << m;
        d.reject();
        return d.result();
    });
    frm.menuItem("mnuEXPIMP")->trigger();
    EXPECT_FALSE(frm.GEAENDERT());   // nothing was imported
    for (const char *m : {"mnuDATEI", "mnuAUSWERTEN", "mnuEXTRAS"})
        EXPECT_TRUE(frm.menuItem(m)->isEnabled()) << m;
}

// Return on the focused "..." button opens the folder chooser and keeps the dialog open; it is
// no push button, and the dialog's default button Schließen would otherwise take the key.
TEST(ExpImpMenu, ReturnOnTheFocusedFolderButtonChoosesAFolder)
{
    Installation inst;
    frmMAIN frm;
    {
        Boxes none;
        ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    }
    Boxes boxes;
    bool open = false;
    boxes
        .modal([&](QDialog &d) {
            d.show();
            auto *folder = d.findChild<QToolButton *>("cmdORDNER");
            folder->setFocus();
            typeKey(folder, Qt::Key_Return);
            open = d.isVisible();
            d.reject();
            return d.result();
        })
        .folder([](QString &) { return false; });
    frm.menuItem("mnuEXPIMP")->trigger();
    EXPECT_TRUE(open);
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_EQ(boxes.records()[1].kind, "folder");
}

// Alt+Q in the preset editor asks before it drops what was typed, whether the grid took it or
// its cell editor still holds it; Abbrechen keeps the program, the editor and the edit. An
// editor nothing was typed into asks nothing.
TEST(ExpImpMenu, PresetEditorsQuitKeyAsksBeforeTypedEditsAreLost)
{
    enum Typed { Nothing, InCell, InCellEditor };
    const struct { const char *what; Typed typed; int answer; } cases[] = {
        {"cell, Abbrechen", InCell, ui::vbCancel},
        {"cell editor, Abbrechen", InCellEditor, ui::vbCancel},
        {"cell, OK", InCell, ui::vbOK},
        {"nothing typed", Nothing, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        fullPresets(inst);
        frmMAIN frm;
        {
            Boxes none;
            ASSERT_TRUE(frm.MDIForm_Load(inst.program));
        }
        Boxes boxes;
        boxes.modal([&](QDialog &d) {
            auto &editor = dynamic_cast<frmVVORGABEN &>(d);
            GridControl *grid = editor.msgFLX(0);
            if (c.typed == InCell)
                grid->setTextMatrix(1, 3, "99,5");
            if (c.typed == InCellEditor) {
                grid->setRow(1);
                grid->setCol(3);
                QKeyEvent digit(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
                QCoreApplication::sendEvent(grid, &digit);
                EXPECT_FALSE(editor.txtFLX(0)->isHidden());
            }
            QKeyEvent quit(QEvent::KeyPress, Qt::Key_Q, Qt::AltModifier);
            QCoreApplication::sendEvent(grid, &quit);
            if (c.answer == ui::vbCancel) {
                EXPECT_FALSE(frm.ended());
                EXPECT_EQ(c.typed == InCell ? grid->TextMatrix(1, 3) : editor.txtFLX(0)->text(),
                          c.typed == InCell ? "99,5" : "7");
                editor.cmdABBRECHEN()->click();
            }
            return d.result();
        });
        if (c.answer)
            boxes.answer(c.answer);
        frm.menuItem("mnuVVORGABEN")->trigger();
        ASSERT_EQ(boxes.records().size(), c.answer ? 2u : 1u);
        if (c.answer) {
            EXPECT_EQ(boxes.records()[1].text, QString::fromUtf8("Die Eingaben im Fenster Vorgabewerte sind nicht gespeichert und gehen verloren!"));
            EXPECT_EQ(boxes.records()[1].style, ui::vbOKCancel | ui::vbExclamation);
        }
        EXPECT_EQ(frm.ended(), c.answer != ui::vbCancel);
        EXPECT_EQ(scalar(inst.daten + "/VORGABE.mdb", "SELECT COUNT(*) FROM VANT_V11 WHERE EKT = 120"), "1");
    }
}
