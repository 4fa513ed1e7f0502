// The commands of the result pages that write files for the user, and the end of the run, on a
// full disk: each command tells the user once, whatever it met. A print or a send to the word
// processor draws what the screen shows and so has nothing of its own to store: on a working
// copy's full disk it writes nothing there and does its work.
#include "StartedDemo.h"
#include "common/DbDump.h"
#include "common/DiskFullRuns.h"
#include "common/ExpectedTexts.h"
#include "common/FullFileDisk.h"
#include "common/QStringPrint.h"

#include "pages/multiple/frmMVORGABEN.h"
#include "platform/printer.h"

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace vnt;
using namespace vnt::test;

namespace {

// The demo installation started, its records evaluated by `menu` over the records `active`.
struct EvaluatedDemo : StartedDemo {
    QStringList opened;   // the documents the desktop was asked to open

    EvaluatedDemo(const char *menu, const char *active) : StartedDemo(QLatin1String(active))
    {
        if (!run)
            return;
        Boxes boxes;
        if (QLatin1String(menu) == QLatin1String("mnuMBERECHNEN"))
            boxes.modal([](QDialog &d) {
                static_cast<frmMVORGABEN &>(d).cmdOK()->click();
                return d.result();
            });
        run->menuItem(QString::fromLatin1(menu))->trigger();
        settle();
        shell::setOpener([this](const QString &file) {
            opened << file;
            return true;
        });
    }

    // Print (panel 11) of the pages from..to (0: every page); true when the box says where the
    // whole file of `pages` pages went and nothing else was said.
    bool print(RuleBoxes &boxes, int from, int to, int pages)
    {
        boxes.print = [=](ui::PrintRequest &r) {
            r.pageRange = from > 0;
            r.fromPage = from;
            r.toPage = to;
            return true;
        };
        boxes.answer = [](const ui::BoxRecord &r) {
            return r.text.startsWith(QStringLiteral("Der Ausdruck wurde als PDF-Datei gespeichert")) ? ui::vbOK : 0;
        };
        run->stbMAIN_PanelClick(11);
        settle();
        return boxes.records.size() == 1 && !RuleBoxes::isDiskBox(boxes.records[0])
               && pdfPages(boxes.records[0].text.section('\n', 1)) == pages;
    }
    // The word processor (panel 13); true when a document was written and shown without a box.
    bool word(RuleBoxes &boxes)
    {
        opened.clear();
        run->stbMAIN_PanelClick(13);
        settle();
        return boxes.records.empty() && opened.size() == 1 && QFileInfo(opened[0]).size() > 1000;
    }
    // The page shown made narrower and wider again, as a user drags its frame; true when each
    // size drew the page again without a box.
    bool resize(RuleBoxes &boxes)
    {
        QMdiSubWindow *sub = run->mdiArea()->activeSubWindow();
        if (!sub)
            return false;
        sub->showNormal();
        const QSize size = run->mdiArea()->viewport()->size();
        for (const int less : {120, 0}) {
            sub->setGeometry(0, 0, size.width() - less, size.height());
            settle();
        }
        return boxes.records.empty();
    }
};

} // namespace

// A print of two and of three pages, the word processor's document and a page drawn again at
// another size, with the working copy failing at each write in turn: none of them comes to a
// write, each does its work and says so once (the new size not at all), and does it again.
TEST(CommandsOnAFullDisk, APrintOrTheWordProcessorWritesNothingIntoTheWorkingCopy)
{
    const struct {
        const char *menu, *active;
        int from, to, pages;
    } cases[] = {
        {"mnuBERECHNEN", "ID = 1", 0, 0, 2},
        {"mnuMBERECHNEN", "ID IN (1, 5, 6)", 1, 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.menu);
        EvaluatedDemo demo(c.menu, c.active);
        ASSERT_TRUE(demo.inst.ok) << demo.inst.output.toStdString();
        const QString frames = dump(demo.run->cnnX(), "SELECT * FROM G0 ORDER BY ID, IDOBJEKT");
        for (const char *command : {"print", "word processor", "new size"}) {
            SCOPED_TRACE(command);
            const long writes = failEveryWrite({demo.run->XMDBPFAD(), DiskFault::Full, [&](RuleBoxes &boxes) {
                                                    switch (command[0]) {
                                                    case 'w': return demo.word(boxes);
                                                    case 'n': return demo.resize(boxes);
                                                    default: return demo.print(boxes, c.from, c.to, c.pages);
                                                    }
                                                }});
            EXPECT_EQ(writes, 0);
            EXPECT_EQ(dump(demo.run->cnnX(), "SELECT * FROM G0 ORDER BY ID, IDOBJEKT"), frames);
        }
    }
}

// Both disks full at once: the working copy refuses the frames a print works out anew (the
// figure table held others) and the documents folder refuses the file. Each command says once
// that its file was not written, and nothing of the working copy; with room again the same
// command writes its file and stores the frames as the screen shows them.
TEST(CommandsOnAFullDisk, BothDisksFullIsOneBoxNamingTheFileAndTheNextCommandDoesItAll)
{
    EvaluatedDemo demo("mnuBERECHNEN", "ID = 1");
    ASSERT_TRUE(demo.inst.ok) << demo.inst.output.toStdString();
    const db::ConnectionPtr cnn = demo.run->cnnX();
    const QString shown = dump(cnn, "SELECT * FROM G0 ORDER BY ID, IDOBJEKT");
    for (const bool word : {false, true}) {
        SCOPED_TRACE(word ? "word processor" : "print");
        cnn->Execute("UPDATE G0 SET XMAX = XMAX + 7 WHERE IDOBJEKT = 13");
        const QString tampered = dump(cnn, "SELECT * FROM G0 ORDER BY ID, IDOBJEKT");
        {
            RuleBoxes boxes;
            boxes.answer = [](const ui::BoxRecord &) { return 0; };
            FullDisk working(demo.run->XMDBPFAD(), 1);
            FullFileDisk documents(200);
            EXPECT_FALSE(word ? demo.word(boxes) : demo.print(boxes, 0, 0, 2));
            EXPECT_TRUE(working.fired());
            ASSERT_EQ(boxes.records.size(), 1u);
            EXPECT_EQ(boxes.records[0].title.toStdString(), texts::kDiskFullTitle);
            EXPECT_TRUE(boxes.records[0].text.contains(word ? ".fodt" : "Ausdruck.pdf")) << boxes.records[0].text.toStdString();
            EXPECT_FALSE(boxes.records[0].text.contains(demo.run->XMDBPFAD()));
            EXPECT_EQ(dump(cnn, "SELECT * FROM G0 ORDER BY ID, IDOBJEKT"), tampered);
        }
        RuleBoxes boxes;
        EXPECT_TRUE(word ? demo.word(boxes) : demo.print(boxes, 0, 0, 2));
        EXPECT_EQ(dump(cnn, "SELECT * FROM G0 ORDER BY ID, IDOBJEKT"), shown);
    }
}

// Frames a print works out other than the figure table holds are stored as the screen shows
// them, at the print's end; the working copy failing at each of those writes in turn leaves the
// table as it was, and the print says only where its whole file went.
TEST(CommandsOnAFullDisk, FramesAPrintWorksOutAnewAreStoredWholeOrNotAtAllAndNotTold)
{
    EvaluatedDemo demo("mnuBERECHNEN", "ID = 1");
    ASSERT_TRUE(demo.inst.ok) << demo.inst.output.toStdString();
    const db::ConnectionPtr cnn = demo.run->cnnX();
    const QString shown = dump(cnn, "SELECT * FROM G0 ORDER BY ID, IDOBJEKT");
    long n = 1;
    for (; n < 100; ++n) {
        SCOPED_TRACE("the write that fails: " + std::to_string(n));
        cnn->Execute("UPDATE G0 SET XMAX = 99, MX = 5 WHERE IDOBJEKT = 13");   // worked out anew by every drawing
        const QString tampered = dump(cnn, "SELECT * FROM G0 ORDER BY ID, IDOBJEKT");
        RuleBoxes boxes;
        bool fired = false;
        {
            FullDisk working(demo.run->XMDBPFAD(), n);
            EXPECT_TRUE(demo.print(boxes, 0, 0, 2));
            fired = working.fired();
        }
        EXPECT_EQ(dump(cnn, "SELECT * FROM G0 ORDER BY ID, IDOBJEKT"), fired ? tampered : shown);
        if (!fired)
            break;
    }
    EXPECT_GT(n, 3);
}
