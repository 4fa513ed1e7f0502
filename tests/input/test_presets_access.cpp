// The preset editor's OK where this user cannot write the presets: the file, or its folder read
// only or closed. One box names what is in the way and why, no grid column is blamed, no table is
// written in part, and the edits stay for another OK. Root writes into any folder and file: run
// as root, the test runs again as another user.
#include "common/AccessRefusals.h"
#include "common/DbDump.h"
#include "common/OtherUser.h"
#include "common/SchemaDb.h"
#include "common/SpyFunction.h"
#include "common/TestSupport.h"
#include "input/frmVVORGABEN.h"
#include "platform/RunContext.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using namespace vnt;
using namespace vnt::test;

namespace {

QStringList tables(const db::ConnectionPtr &cnn)
{
    QStringList l;
    for (int n = 0; n < frmVVORGABEN::kTabs; ++n)
        l << dump(cnn, "SELECT * FROM [" + frmVVORGABEN::tableName(n) + "]");
    return l;
}

}   // namespace

TEST(PresetsAccess, AnOKThisUserCannotWriteNamesTheFileOrFolderOnce)
{
    if (OtherUser::ranInstead({{"VANTREL_TEST_LOCALE", "de_DE"}}))
        return;
    // What the user's OK meets, there before the run opened the presets or coming after.
    for (const AccessRefusal &c : kAccessRefusals) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("DATEN")), file = folder + QStringLiteral("/VORGABE.mdb");
        ASSERT_TRUE(QDir().mkpath(folder));
        SimpleRunContext ctx;
        ctx.cnnV = makePresetDatabase(file);
        ctx.cnnV->Execute("INSERT INTO VANT_V11 VALUES (0,'LB 20','Drehbohrgerät',120.5);"
                          "INSERT INTO VANT_V3 VALUES (0,'K1','Standard',45,0,1,1.1,1.2);");
        ctx.cnn = makeEmptyDatabase(dir.filePath(QStringLiteral("VANT.mdb")));
        ctx.cnn->Execute("CREATE TABLE E1 (ID INTEGER, KEN TEXT, KOM TEXT, AKT BOOLEAN)");
        const QStringList before = tables(ctx.cnnV);
        const auto refuse = [&] {
            ASSERT_TRUE(QFile::setPermissions(file, c.file));
            ASSERT_TRUE(QFile::setPermissions(folder, c.folder));
        };
        if (c.beforeOpen) {
            ctx.cnnV->Close();
            refuse();
            ctx.cnnV = db::openDatabase(file);
        }
        std::unique_ptr<frmVVORGABEN> editor;
        {
            Boxes none;
            editor = std::make_unique<frmVVORGABEN>(ctx);
        }
        frmVVORGABEN &dlg = *editor;
        dlg.show();
        if (!c.beforeOpen)
            refuse();
        dlg.msgFLX(0)->setTextMatrix(1, 1, "neu");
        dlg.msgFLX(5)->setTextMatrix(1, 1, "K2");
        Boxes boxes;
        boxes.answer(ui::vbOK);
        dlg.cmdOK()->click();
        ASSERT_EQ(boxes.records().size(), 1u);
        const QString told = boxes.records()[0].text;
        EXPECT_TRUE(told.contains(c.told(folder, file))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("FlexGrid"))) << told.toStdString();
        EXPECT_EQ(boxes.records()[0].title, QString::fromUtf8(texts::kWriteRefusedTitle));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.msgFLX(0)->TextMatrix(1, 1), "neu");

        // Nothing was kept; writable again, the same OK stores every change where the run's
        // connection can write (one opened on a read-only file stays read only for its life).
        ASSERT_TRUE(QFile::setPermissions(folder, kOpenFolder));
        ASSERT_TRUE(QFile::setPermissions(file, kWritableFile));
        const db::ConnectionPtr look = db::openDatabase(file);
        EXPECT_EQ(tables(look), before);
        if (c.beforeOpen)
            continue;
        Boxes none;
        dlg.cmdOK()->click();
        EXPECT_EQ(dump(look, "SELECT KENT FROM VANT_V11"), "neu");
        EXPECT_EQ(dump(look, "SELECT KENK FROM VANT_V3"), "K2");
    }
}

// SQL another user put into the presets after the editor read them, which no switch of the engine
// keeps from running (here an index on an expression): the OK names the file and the index in its
// one box, writes nothing, runs nothing of it, and keeps the edits for another OK.
TEST(PresetsAccess, AnOKOverSqlAnotherUserPutInWritesNothingAndSaysWhy)
{
    LocaleScope de(QLocale::German);
    watchSpy();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VORGABE.mdb"));
    SimpleRunContext ctx;
    ctx.cnnV = makePresetDatabase(file);
    ctx.cnnV->Execute("INSERT INTO VANT_V11 VALUES (0,'LB 20','Drehbohrgerät',120.5);");
    ctx.cnn = makeEmptyDatabase(dir.filePath(QStringLiteral("VANT.mdb")));
    ctx.cnn->Execute("CREATE TABLE E1 (ID INTEGER, KEN TEXT, KOM TEXT, AKT BOOLEAN)");
    std::unique_ptr<frmVVORGABEN> editor;
    {
        Boxes none;
        editor = std::make_unique<frmVVORGABEN>(ctx);
    }
    editor->show();
    const db::ConnectionPtr other = db::openDatabase(file);
    other->Execute("CREATE INDEX IX_SPY ON VANT_V11 (spy(KENT))");
    spyCalls() = 0;
    const QStringList before = tables(other);
    editor->msgFLX(0)->setTextMatrix(1, 1, "neu");
    Boxes boxes;
    boxes.answer(ui::vbOK);
    editor->cmdOK()->click();
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains(
        "Die Datenbank " + file + " enthält SQL, das nicht vom Programm stammt (Index IX_SPY mit Ausdruck)"))
        << boxes.records()[0].text.toStdString();
    EXPECT_EQ(tables(other), before);
    EXPECT_EQ(spyCalls(), 0);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->msgFLX(0)->TextMatrix(1, 1), "neu");
}
