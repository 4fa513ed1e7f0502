// The record commands on a disk that fills up at each of their writes in turn: a record saved
// (new, or over a saved one after a logger import), records deleted and the active marks set
// stay whole in their old or their new state, the user is told once, and what was typed stays
// in the window to be saved once there is room.
#include "InputFixture.h"
#include "common/DiskFullRuns.h"
#include "frame/frmAUSWAHL.h"
#include "grid/GridControl.h"
#include "grid/LoggerImport.h"
#include "grid/clsFLX.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>

using namespace vnt;
using namespace vnt::test;

namespace {

class DiskFullRecordTest : public InputTest {
protected:
    // Before the fixture opens its databases, so that they go through the failing layer.
    DiskFullRecordTest() { FullDisk::install(); }
    DefaultLayerBack layerBack_;   // the layer the tests after this one expect

    void SetUp() override
    {
        InputTest::SetUp();
        exec(QStringLiteral("INSERT INTO E1 (ID, KEN, KOM, AKT) VALUES (1, 'C', 'drei', 1), (2, 'A', NULL, 0), "
                            "(3, 'b', 'zwei', 1)"));
        for (int id : {1, 3}) {
            exec(QStringLiteral("INSERT INTO E2 (ID, I2, Z) VALUES (%1, 0, 0), (%1, 1, 4), (%1, 2, 9)").arg(id));
            exec(QStringLiteral("INSERT INTO E3 (ID, I2, D, KENT, PER) VALUES (%1, 1, 0.3, 'T1', 2), (%1, 2, 0.3, 'T2', 2)").arg(id));
            exec(QStringLiteral("INSERT INTO E4 (ID, I2, KENG) VALUES (%1, 1, 'S'), (%1, 2, 'KI')").arg(id));
            exec(QStringLiteral("INSERT INTO E5 (ID, I2, BRZ, NTZ) VALUES (%1, 1, 8, 5), (%1, 2, 7, 4)").arg(id));
            exec(QStringLiteral("INSERT INTO E6 (ID, KENK, K, ZAUF) VALUES (%1, 'K1', 0, 0)").arg(id));
            exec(QStringLiteral("INSERT INTO A1 (ID, BONEU) VALUES (%1, 0)").arg(id));
        }
    }

    // Every row of a record's tables, or of all records.
    QString record(int id) const
    {
        QString s;
        for (const char *t : {"E1", "E2", "E3", "E4", "E5", "E6", "A1"})
            s += rows(QStringLiteral("SELECT * FROM %1 WHERE ID=%2 ORDER BY 2, 3").arg(QString::fromLatin1(t)).arg(id)) + "#";
        return s;
    }
    QString everything() const
    {
        QString s;
        for (const char *t : {"E1", "E2", "E3", "E4", "E5", "E6", "A1"})
            s += rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(QString::fromLatin1(t))) + "#";
        return s;
    }
    QString file() const { return cnn->path(); }

    TestHost host{ctx};
};

int overwriteYes(const ui::BoxRecord &b)
{
    return b.text.startsWith(QStringLiteral("Soll der vorhandene Datensatz")) ? ui::vbYes : 0;
}

} // namespace

TEST_F(DiskFullRecordTest, ANewRecordIsSavedWholeOrNotAtAll)
{
    for (const auto &[fault, name] : {std::pair(DiskFault::Full, "Neu"), std::pair(DiskFault::IoError, "Neu2")}) {
        SCOPED_TRACE(name);
        mnuNEU_Click(host);
        mdiEINGABE *w = inputWindow(host.area);
        ASSERT_NE(w, nullptr);
        w->txtKEN->setText(QString::fromLatin1(name));
        w->txtKOM->setText(QStringLiteral("vom Bohrgerät"));
        for (int g : {0, 1, 2, 3})
            w->msgFLX[size_t(g)]->setRows(4);
        for (int r = 1; r <= 3; ++r) {
            w->msgFLX[0]->setTextMatrix(r, 1, QString::number(5 * r));
            w->msgFLX[0]->setTextMatrix(r, 8, QStringLiteral("3"));
            w->msgFLX[1]->setTextMatrix(r, 1, QString::number(10 + r));
            w->msgFLX[1]->setTextMatrix(r, 2, QString::number(6 + r));
        }
        const QString before = everything();
        const long writes = failEveryWrite({file(), fault, [&](RuleBoxes &) { return panelOK(host); }, [&](long) {
                                                EXPECT_EQ(everything(), before);
                                                // Still there to be saved again, with what was typed.
                                                mdiEINGABE *still = inputWindow(host.area);
                                                ASSERT_NE(still, nullptr);
                                                EXPECT_EQ(still->txtKEN->text(), QString::fromLatin1(name));
                                                EXPECT_EQ(still->msgFLX[1]->TextMatrix(3, 2), "9");
                                                EXPECT_TRUE(host.inputState);
                                            }});
        EXPECT_GT(writes, 10);
        EXPECT_EQ(inputWindow(host.area), nullptr);
        const QString id = rows(QStringLiteral("SELECT ID FROM E1 WHERE KEN='%1'").arg(QString::fromLatin1(name)));
        EXPECT_EQ(rows(QStringLiteral("SELECT group_concat(Z) FROM E2 WHERE ID=") + id), "5.0,10.0,15.0");
        EXPECT_EQ(rows(QStringLiteral("SELECT group_concat(NTZ) FROM E5 WHERE ID=") + id), "7.0,8.0,9.0");
        EXPECT_EQ(rows(QStringLiteral("SELECT KOM FROM E1 WHERE ID=") + id), "vom Bohrgerät");
    }
}

// A saved record opened, its times grid filled from a logger file, and saved over itself.
TEST_F(DiskFullRecordTest, ALoggerImportIntoASavedRecordIsSavedWholeOrNotAtAll)
{
    cnnV->Execute(QStringLiteral("INSERT INTO VANT_VE1 VALUES (2, 'TAB', 2, NULL, NULL, NULL, 'Zyklen', '<TAB>', NULL);"
                                 "INSERT INTO VANT_VE2 VALUES (2, 0, 'BRZ', 0, NULL, NULL, 1, NULL), "
                                 "(2, 1, 'NTZ', 1, NULL, NULL, 1, NULL);"));
    const QString log = dir.filePath(QStringLiteral("zyklen.log"));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Zyklen\r\n12\t7\t*\r\n11\t6\t*\r\n");
    f.close();
    {
        Boxes b;
        b.modal([](QDialog &d) {
            auto &a = dynamic_cast<frmAUSWAHL &>(d);
            a.lstKEN->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);   // "C" alone
            a.cmdOK_Click();
            return int(QDialog::Accepted);
        });
        mnuOEFFNEN_Click(host);
    }
    mdiEINGABE *w = inputWindow(host.area);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->txtKEN->text(), "C");
    w->FLX(1).setELSELEK(FlexValue::list({"", "BRZ", "NTZ", "", "", "", ""}));
    ASSERT_EQ(importLoggerFile(ctx, w->FLX(1), QStringLiteral("TAB"), log), -1);
    // The factors grid shares the times' table and grows with it, as rows added by hand do.
    w->msgFLX[3]->setRows(w->msgFLX[1]->Rows());
    const QString before = everything();
    const QString other = record(3);
    const long writes = failEveryWrite({file(), DiskFault::Full,
                                        [&](RuleBoxes &boxes) {
                                            boxes.answer = overwriteYes;
                                            return panelOK(host);
                                        },
                                        [&](long) {
                                            EXPECT_EQ(everything(), before);
                                            EXPECT_NE(inputWindow(host.area), nullptr);
                                        }});
    EXPECT_GT(writes, 10);
    EXPECT_EQ(record(3), other);
    EXPECT_EQ(rows(QStringLiteral("SELECT group_concat(BRZ || '/' || NTZ) FROM E5 WHERE ID=1")), "8.0/5.0,7.0/4.0,12.0/7.0,11.0/6.0");
    EXPECT_EQ(rows(QStringLiteral("SELECT BONEU + 0 FROM A1 WHERE ID=1")), "1");
}

// Each record deleted is one unit: a failure at the second leaves the first deleted and the
// second whole, and the command stops there.
TEST_F(DiskFullRecordTest, DeletedRecordsGoWholeOrStayWhole)
{
    const QString c = record(1), b = record(3);
    const long writes = failEveryWrite({file(), DiskFault::Full,
                                        [&](RuleBoxes &boxes) {
                                            boxes.modal = [](QDialog &d) {
                                                dynamic_cast<frmAUSWAHL &>(d).cmdOK_Click();   // the active ones
                                                return int(QDialog::Accepted);
                                            };
                                            boxes.answer = [](const ui::BoxRecord &r) {
                                                return r.text.endsWith(QStringLiteral(" wird gelöscht!")) ? ui::vbOK : 0;
                                            };
                                            mnuLOESCHEN_Click(host);
                                            return record(1) == QStringLiteral("#######") && record(3) == QStringLiteral("#######");
                                        },
                                        [&](long) {
                                            EXPECT_TRUE(record(1) == c || record(1) == "#######") << record(1).toStdString();
                                            EXPECT_EQ(record(3), b);
                                        }});
    EXPECT_GT(writes, 10);
    EXPECT_EQ(rows(QStringLiteral("SELECT group_concat(KEN) FROM E1")), "A");
}

// A disk that stops the deletion part way says which records went and which did not; what
// went is a change of the project to be saved.
TEST_F(DiskFullRecordTest, ADeletionStoppedPartWaySaysWhichRecordsWent)
{
    exec(QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (4, 'D', 1)"));
    const auto active = [&] {
        return rows(QStringLiteral("SELECT KEN FROM E1 WHERE AKT ORDER BY ID")).split('|', Qt::SkipEmptyParts);
    };
    RecordsToldCheck told(active, QStringLiteral("Gelöscht"), QStringLiteral("Nicht gelöscht"));
    failEveryWrite({file(), DiskFault::Full,
                    [&](RuleBoxes &boxes) {
                        told.runBegins();
                        ctx.setGEAENDERT(false);
                        boxes.modal = [](QDialog &d) {
                            dynamic_cast<frmAUSWAHL &>(d).cmdOK_Click();
                            return int(QDialog::Accepted);
                        };
                        boxes.answer = [](const ui::BoxRecord &r) {
                            return r.text.endsWith(QStringLiteral(" wird gelöscht!")) ? ui::vbOK : 0;
                        };
                        mnuLOESCHEN_Click(host);
                        told.runEnded(boxes);
                        return active().isEmpty();
                    },
                    [&](long) { EXPECT_EQ(ctx.geaendert, !told.check().isEmpty()); }});
    EXPECT_TRUE(told.sawPartWay());
}

// The active marks of Datei > Auswahl are one unit; the dialog stays open when they could not
// be stored, with the user's choice, for another OK.
TEST_F(DiskFullRecordTest, TheActiveMarksAreStoredWholeOrNotAtAll)
{
    const QString before = everything();
    ctx.tag = QStringLiteral("A");
    frmAUSWAHL d(ctx);
    d.lstKEN->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);   // "A" alone, for "b" and "C"
    const long writes = failEveryWrite({file(), DiskFault::Full,
                                        [&](RuleBoxes &) {
                                            d.cmdOK_Click();
                                            return ctx.tag == QStringLiteral("OK");
                                        },
                                        [&](long) {
                                            EXPECT_EQ(everything(), before);
                                            EXPECT_EQ(d.lstKEN->selectedItems().size(), 1);
                                            EXPECT_EQ(ctx.tag, "A");
                                        }});
    EXPECT_GT(writes, 3);
    EXPECT_EQ(rows(QStringLiteral("SELECT group_concat(ID) FROM (SELECT ID FROM E1 WHERE AKT=1 ORDER BY ID)")), "2");
}
