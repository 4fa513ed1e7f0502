// The files the result-page commands write for the user: a printout without a printer, the
// word processor's document, a screen copy. Each is whole under the name the user is told, or
// not there and told so.
#include "test_pagecmds_support.h"

#include "common/FullFileDisk.h"
#include "common/QStringPrint.h"

#include "platform/printer.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

using namespace vnt;
using namespace vnt::test;

namespace {

// The file a box about a file the disk did not take names.
QString fileNamedIn(const QString &text)
{
    return QRegularExpression(QStringLiteral("(?:die Datei|the file) (.*) (?:kann|cannot)")).match(text).captured(1);
}

// The files of a folder a failed write might have left, scratch files included.
std::string leftIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(' ').toStdString();
}

} // namespace

// On a full disk each command shows one box, which names the file and says the disk is full,
// and nothing that looks like success; no part of the file is left, and a screen copy's
// earlier file of the same name stays as it was. With room again the same command writes it.
TEST(PageFiles, AFileTheDiskDoesNotTakeWholeIsOneBoxNamingItAndNoFile)
{
    OwnHome home;
    EnvScope env;
    env.set("VANTREL_PRINT_PDF", std::nullopt);
    Printer::instance().reset();
    if (!Printer::instance().printsToPdf())
        GTEST_SKIP() << "this machine has a system printer";
    SixPages w;
    const QString pictures = w.inst.projekte + "/Demo/JPG";
    QDir().mkpath(pictures);
    {
        QFile earlier(pictures + "/Bild.bmp");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("alt");
    }
    const struct {
        int panel;
        QString folder, ending;
    } commands[] = {{11, home.documents(), ".pdf"}, {13, home.documents(), ".fodt"}, {12, pictures, ".bmp"}};
    for (const auto &c : commands) {
        for (const bool full : {true, false}) {
            SCOPED_TRACE(QString("panel %1%2").arg(c.panel).arg(full ? ", disk full" : "").toStdString());
            const std::string before = leftIn(c.folder);
            std::optional<FullFileDisk> disk;
            if (full)
                disk.emplace(200);
            Boxes boxes;
            if (c.panel == 11)
                boxes.print([](ui::PrintRequest &) { return true; });
            if (c.panel == 12)
                boxes.input("Bild");
            if (full || c.panel == 11)
                boxes.answer(ui::vbOK);
            recorder().opened.clear();
            w.frm->stbMAIN_PanelClick(c.panel);
            const ui::BoxRecord last = boxes.records().empty() ? ui::BoxRecord() : boxes.records().back();
            if (!full) {
                if (c.panel == 11)
                    EXPECT_EQ(pdfPages(last.text.section('\n', 1)), 6) << last.text.toStdString();
                if (c.panel == 12)
                    EXPECT_FALSE(QImage(pictures + "/Bild.bmp").isNull());
                if (c.panel == 13)
                    EXPECT_GT(QFileInfo(recorder().opened.value(0)).size(), 200);
                continue;
            }
            EXPECT_EQ(boxes.records().size(), c.panel == 13 ? 1u : 2u);
            EXPECT_EQ(last.title.toStdString(), sys::languageCode() == 1 ? "Disk full" : "Datenträger voll");
            const QString named = fileNamedIn(last.text);
            EXPECT_TRUE(named.startsWith(c.folder + "/") && named.endsWith(c.ending)) << last.text.toStdString();
            EXPECT_TRUE(recorder().opened.isEmpty()) << "no document to show";
            EXPECT_EQ(leftIn(c.folder), before) << "nothing new in the folder, not even in part";
            if (c.panel == 12) {
                QFile earlier(pictures + "/Bild.bmp");
                ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
                EXPECT_EQ(earlier.readAll(), "alt") << "the earlier copy of that name stays as it was";
            }
        }
    }
    Printer::instance().reset();
}
