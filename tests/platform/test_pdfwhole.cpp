// Whether a printout's PDF arrived whole: a file that lost a piece anywhere is not taken for a
// printout, however sound its end looks.
#include "platform/printer.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray onePagePdf(const QString &file)
{
    {
        QPdfWriter writer(file);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 200), QStringLiteral("Bohrzeit"));
        painter.drawLine(QPointF(100, 300), QPointF(2000, 1500));
    }
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// The trailer at the end names where the cross-reference table stands: a piece lost before it
// (a block the disk did not keep, a cut in the middle) moves the table from there.
TEST(PdfIsWhole, AFileThatLostAPieceIsNotWhole)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Ausdruck.pdf");
    const QByteArray pdf = onePagePdf(file);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    const qsizetype table = pdf.lastIndexOf("\nxref") + 1;
    ASSERT_GT(table, 0);
    const struct {
        const char *what;
        std::function<QByteArray(QByteArray)> damage;
        bool whole;
    } cases[] = {
        {"as written", [](QByteArray b) { return b; }, true},
        {"cut before its end", [](QByteArray b) { return b.left(b.size() - 40); }, false},
        {"a piece lost in the middle", [](QByteArray b) { return b.remove(b.size() / 3, 200); }, false},
        {"a piece of zeros where a block was lost", [&](QByteArray b) { return b.replace(table - 100, 120, QByteArray(120, '\0')); }, false},
        {"no beginning", [](QByteArray b) { return b.mid(1); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write(file, c.damage(pdf));
        EXPECT_EQ(vnt::pdfIsWhole(file), c.whole);
    }
    EXPECT_FALSE(vnt::pdfIsWhole(dir.filePath("none.pdf")));
}
