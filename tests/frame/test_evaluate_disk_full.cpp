// The evaluate commands on a disk that fills at each of their writes in turn, on the demo
// installation: a command stores each of its units whole or not at all, and the user reads of
// the full disk once, however many of its units the disk refuses (the page's load, its drawing
// again at the size it is shown, the marks after it).
#include "DemoInstallation.h"
#include "FrameFixture.h"
#include "common/DbDump.h"
#include "common/DiskFullRuns.h"
#include "test_pagecmds_support.h"

#include "pages/multiple/frmMVORGABEN.h"

#include <QAction>
#include <QPushButton>

#include <algorithm>

using namespace vnt;
using namespace vnt::test;

namespace {

struct EvaluateCase {
    const char *menu;
    const char *active;    // the records made active
    const char *written;   // what the command writes
    const char *undo;      // takes it back, so that the command writes it again
    const char *whole;     // 1 while each unit of the work is whole or absent
};

const EvaluateCase kEvaluateCases[] = {
    {"mnuBERECHNEN", "ID = 1", "SELECT * FROM G0 WHERE ID = 1 ORDER BY IDOBJEKT", "DELETE FROM G0 WHERE ID = 1",
     "SELECT COUNT(DISTINCT IDOBJEKT) IN (0, 7) FROM G0 WHERE ID = 1"},
    {"mnuNEUBERECHNEN", "ID = 1",
     "SELECT * FROM A2 WHERE ID = 1 ORDER BY I2; SELECT * FROM G0 WHERE ID = 1 ORDER BY IDOBJEKT;"
     " SELECT BONEU FROM A1 WHERE ID = 1",
     "DELETE FROM A2 WHERE ID = 1; DELETE FROM G0 WHERE ID = 1",
     "SELECT COUNT(DISTINCT IDOBJEKT) IN (0, 7) AND (SELECT COUNT(*) FROM A2 WHERE ID = 1) IN (0, "
     "(SELECT COUNT(*) FROM E2 WHERE ID = 1)) FROM G0 WHERE ID = 1"},
    {"mnuMBERECHNEN", "ID IN (1, 5, 6)",
     "SELECT * FROM M3 NATURAL JOIN M4 ORDER BY I1; SELECT * FROM G0 WHERE ID = 0 ORDER BY IDOBJEKT;"
     " SELECT BONEU FROM A1 WHERE ID = 0",
     "DELETE FROM M3; DELETE FROM M4; DELETE FROM G0 WHERE ID = 0; UPDATE A1 SET BONEU = 1 WHERE ID = 0",
     "SELECT (SELECT COUNT(*) FROM M3) = (SELECT COUNT(*) FROM M4)"
     " AND (SELECT COUNT(*) FROM M3) IN (0, (SELECT MAX(I1) + 1 FROM M2))"},
};

} // namespace

TEST(EvaluateOnAFullDisk, EachCommandTellsTheFullDiskOnce)
{
    DefaultLayerBack layerBack;
    FullDisk::install();   // before the program opens its databases
    for (const EvaluateCase &c : kEvaluateCases) {
        SCOPED_TRACE(c.menu);
        DemoInstallation inst;
        ASSERT_TRUE(inst.ok) << inst.output.toStdString();
        sql(inst.project(), QStringLiteral("UPDATE E1 SET AKT = (%1);"
                                           "INSERT INTO M1 (IDM, KOM, VZ) VALUES (1, 'Vergleich', 0);")
                                .arg(QLatin1String(c.active)));
        frmMAIN frm;
        frm.showMaximized();
        settle();
        {
            Boxes none;
            ASSERT_TRUE(frm.MDIForm_Load(inst.program()));
            frm.mnuAUSWERTEN_Click();   // the multiple evaluation's own rows
        }
        settle();
        const db::ConnectionPtr cnn = frm.cnnX();
        const auto written = [&] {
            QString all;
            for (const QString &q : QString::fromLatin1(c.written).split(';'))
                all += dump(cnn, q) + "#";
            return all;
        };
        const auto run = [&](RuleBoxes &boxes) {
            boxes.modal = [](QDialog &d) {
                static_cast<frmMVORGABEN &>(d).cmdOK()->click();
                return d.result();
            };
            frm.menuItem(QString::fromLatin1(c.menu))->trigger();
            settle();
            frm.stbMAIN_PanelClick(15);
            settle();
        };
        {
            RuleBoxes boxes;
            run(boxes);
        }
        const QString done = written();
        cnn->Execute(QString::fromLatin1(c.undo));
        const long writes = failEveryWrite({frm.XMDBPFAD(), DiskFault::Full,
                                            [&](RuleBoxes &boxes) {
                                                run(boxes);
                                                // A drawing again at the shown size that changes
                                                // nothing may still meet the disk: it says so.
                                                return written() == done && boxes.diskBoxes() == 0;
                                            },
                                            [&](long) { EXPECT_EQ(dump(cnn, c.whole), "1"); }});
        EXPECT_GT(writes, 10);
        frm.setGEAENDERT(false);
    }
}

// The project's first multiple evaluation on a disk that fills (or fails) at each of its writes in
// turn: the evaluation's row (M1), its sums (M3, M4), the frames of its pages and the mark that
// says they are current are stored together or not at all, and a run that stored nothing leaves
// no page behind. The next MBerechnen, once the disk has room, is a first run again: it asks for
// the comment, shows the combinations and stores the whole.
TEST(EvaluateOnAFullDisk, MBerechnenStoresItsRowSumsAndMarkTogether)
{
    DefaultLayerBack layerBack;
    FullDisk::install();
    DemoInstallation inst;
    ASSERT_TRUE(inst.ok) << inst.output.toStdString();
    sql(inst.project(), QStringLiteral("UPDATE E1 SET AKT = (ID IN (1, 5, 6)); DELETE FROM M1;"));
    frmMAIN frm;
    frm.showMaximized();
    settle();
    {
        Boxes none;
        ASSERT_TRUE(frm.MDIForm_Load(inst.program()));
        frm.mnuAUSWERTEN_Click();
    }
    settle();
    const db::ConnectionPtr cnn = frm.cnnX();
    const auto stored = [&] {
        QString all;
        for (const char *q :
             {"SELECT IDM, KOM FROM M1", "SELECT BONEU FROM A1 WHERE ID = 0",
              "SELECT * FROM M3 NATURAL JOIN M4 ORDER BY I1", "SELECT COUNT(DISTINCT IDOBJEKT) FROM G0 WHERE ID = 0"})
            all += dump(cnn, QString::fromLatin1(q)) + "#";
        return all;
    };
    const auto asked = [](const RuleBoxes &boxes, const char *kind) {
        return std::count_if(boxes.records.begin(), boxes.records.end(),
                             [&](const ui::BoxRecord &r) { return r.kind == QLatin1String(kind); });
    };
    const auto run = [&](RuleBoxes &boxes) {
        boxes.input = [](const ui::BoxRecord &) { return QStringLiteral("Vergleich"); };
        boxes.modal = [](QDialog &d) {
            static_cast<frmMVORGABEN &>(d).cmdOK()->click();
            return d.result();
        };
        frm.menuItem(QStringLiteral("mnuMBERECHNEN"))->trigger();
        settle();
    };
    const QString before = stored();
    {
        RuleBoxes boxes;
        run(boxes);
    }
    const QString done = stored();
    ASSERT_NE(done, before);
    for (const DiskFault fault : {DiskFault::Full, DiskFault::IoError}) {
        SCOPED_TRACE(fault == DiskFault::Full ? "disk full" : "I/O error");
        frm.stbMAIN_PanelClick(15);
        settle();
        cnn->Execute(QStringLiteral("DELETE FROM M1; DELETE FROM M3; DELETE FROM M4; DELETE FROM G0 WHERE ID = 0;"
                                    " UPDATE A1 SET BONEU = 1 WHERE ID = 0"));
        ASSERT_EQ(stored().toStdString(), before.toStdString());
        const long writes = failEveryWrite({frm.XMDBPFAD(), fault,
                                            [&](RuleBoxes &boxes) {
                                                const bool nothingStored = stored() == before;
                                                run(boxes);
                                                if (boxes.diskBoxes() > 0)
                                                    return false;
                                                // The disk has room again: a first run.
                                                EXPECT_EQ(asked(boxes, "input"), nothingStored ? 1 : 0);
                                                EXPECT_EQ(asked(boxes, "modal"), nothingStored ? 1 : 0);
                                                return stored() == done;
                                            },
                                            [&](long) {
                                                const QString now = stored();
                                                EXPECT_TRUE(now == before || now == done) << now.toStdString();
                                                // A run that stored nothing leaves no page of it.
                                                if (now == before)
                                                    EXPECT_EQ(windowNames(frm), QStringList{"mdiAUTOSTART"});
                                            }});
        EXPECT_GT(writes, 5);
        EXPECT_EQ(stored().toStdString(), done.toStdString());
    }
    frm.setGEAENDERT(false);
}
