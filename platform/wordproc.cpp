// Writes the typed text and pasted pictures as one flat OpenDocument text file, which any
// office suite opens without a converter.
#include "wordproc.h"
#include "WholeFile.h"
#include "errors.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <algorithm>

namespace vnt {

namespace {

const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString kSvg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kXlink = QStringLiteral("http://www.w3.org/1999/xlink");

// A4 with 2 cm margins: the area a picture has to fit into, upright or, for a picture wider
// than the upright page's text, on a page of its own turned to landscape.
constexpr double kPageWidthCm = 21.0, kPageHeightCm = 29.7, kMarginCm = 2.0;
constexpr double kTextWidthCm = kPageWidthCm - 2 * kMarginCm;
constexpr double kTextHeightCm = kPageHeightCm - 2 * kMarginCm;
const QString kUpright = QStringLiteral("Standard"), kLandscape = QStringLiteral("Querformat");

QString cm(double v)
{
    return QString::number(v, 'f', 3) + QStringLiteral("cm");   // never the locale's comma
}

bool allowedInXml(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x09 || (u >= 0x20 && u != 0xFFFE && u != 0xFFFF);
}

// Text with the characters XML cannot carry dropped and lone surrogate halves removed.
QString xmlSafe(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
                out += c;
                out += s.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate() || !allowedInXml(c))
            continue;
        out += c;
    }
    return out;
}

// Writes a piece of a paragraph. XML folds runs of spaces, so every space that would be
// folded (one at the start of the paragraph or after another space) goes as <text:s/>.
void writeRun(QXmlStreamWriter &w, const QString &raw, bool atParagraphStart)
{
    const QString s = xmlSafe(raw);
    QString plain;
    auto flush = [&] {
        if (!plain.isEmpty())
            w.writeCharacters(plain);
        plain.clear();
    };
    bool startOfParagraph = atParagraphStart;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\t')) {
            flush();
            w.writeEmptyElement(kText, QStringLiteral("tab"));
            ++i;
        } else if (c == QLatin1Char(' ')) {
            qsizetype n = 0;
            while (i + n < s.size() && s.at(i + n) == QLatin1Char(' '))
                ++n;
            i += n;
            if (!startOfParagraph) {
                plain += QLatin1Char(' ');
                --n;
            }
            if (n > 0) {
                flush();
                w.writeEmptyElement(kText, QStringLiteral("s"));
                if (n > 1)
                    w.writeAttribute(kText, QStringLiteral("c"), QString::number(n));
            }
        } else {
            plain += c;
            ++i;
        }
        startOfParagraph = false;
    }
    flush();
}

// The picture's own size: its pixels at its resolution (96 dpi when it has none).
QSizeF naturalSizeInCm(const QImage &image)
{
    const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96.0 / 0.0254;
    const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96.0 / 0.0254;
    // A picture of a scaling screen has more pixels than it has window pixels.
    const QSizeF px = image.deviceIndependentSize();
    return {px.width() / dpmX * 100.0, px.height() / dpmY * 100.0};
}

bool needsLandscape(const QImage &image) { return naturalSizeInCm(image).width() > kTextWidthCm + 1e-6; }

// The size on its page: its own, shrunk only where even its page's text area is too small.
QSizeF sizeInCm(const QImage &image)
{
    const QSizeF natural = naturalSizeInCm(image);
    const bool landscape = needsLandscape(image);
    const double width = landscape ? kTextHeightCm : kTextWidthCm, height = landscape ? kTextWidthCm : kTextHeightCm;
    const double scale = std::min({1.0, width / natural.width(), height / natural.height()});
    return natural * scale;
}

void writePicture(QXmlStreamWriter &w, const QImage &image, int number)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QSizeF size = sizeInCm(image);
    w.writeStartElement(kDraw, QStringLiteral("frame"));
    w.writeAttribute(kDraw, QStringLiteral("name"), QStringLiteral("Bild") + QString::number(number));
    w.writeAttribute(kText, QStringLiteral("anchor-type"), QStringLiteral("as-char"));
    w.writeAttribute(kSvg, QStringLiteral("width"), cm(size.width()));
    w.writeAttribute(kSvg, QStringLiteral("height"), cm(size.height()));
    w.writeAttribute(kDraw, QStringLiteral("z-index"), QStringLiteral("0"));
    w.writeStartElement(kDraw, QStringLiteral("image"));
    w.writeStartElement(kOffice, QStringLiteral("binary-data"));
    w.writeCharacters(QString::fromLatin1(png.toBase64()));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
}

// Paragraph styles: a picture's caption keeps its paragraph on the page of the next, so that a
// caption never ends one page while its picture starts the next; a paragraph that begins a
// page of the other orientation names that page's style, which breaks the page before it.
struct ParagraphStyle {
    const char *name;
    bool caption;
    const QString *page;   // null: the paragraph stays on the page it falls on
};
const ParagraphStyle kStyles[] = {{"P1", true, nullptr},     {"P2", true, &kLandscape}, {"P3", true, &kUpright},
                                  {"P4", false, &kLandscape}, {"P5", false, &kUpright}};

QString styleOf(bool caption, const QString *page)
{
    for (const ParagraphStyle &s : kStyles)
        if (s.caption == caption && s.page == page)
            return QString::fromLatin1(s.name);
    return {};
}

// What a paragraph holds.
struct ParagraphContent {
    bool text = false, picture = false, wide = false;
};

// Each paragraph's style ("" for none). A paragraph of text whose next paragraph holds a picture
// is that picture's caption. A wide picture turns its page to landscape, and with it the text
// that leads up to it since the last picture (its caption, the document's title); the page
// after it is upright again.
std::vector<QString> paragraphStyles(const std::vector<ParagraphContent> &p)
{
    const size_t n = p.size();
    std::vector<bool> landscape(n, false), pageStarts(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (!p[i].wide)
            continue;
        size_t first = i;
        while (first > 0 && !p[first - 1].picture)
            --first;
        for (size_t j = first; j <= i; ++j)
            landscape[j] = true;
        pageStarts[first] = true;
    }
    std::vector<QString> out(n);
    for (size_t i = 0; i < n; ++i) {
        const bool caption = i + 1 < n && p[i].text && !p[i].picture && p[i + 1].picture;
        const bool turned = i == 0 ? landscape[0] : landscape[i] != landscape[i - 1];
        const QString *page = pageStarts[i] || turned ? (landscape[i] ? &kLandscape : &kUpright) : nullptr;
        out[i] = styleOf(caption, page);
    }
    return out;
}

void writePageLayout(QXmlStreamWriter &w, const QString &name, double width, double height, bool landscape)
{
    w.writeStartElement(kStyle, QStringLiteral("page-layout"));
    w.writeAttribute(kStyle, QStringLiteral("name"), name);
    w.writeEmptyElement(kStyle, QStringLiteral("page-layout-properties"));
    w.writeAttribute(kFo, QStringLiteral("page-width"), cm(width));
    w.writeAttribute(kFo, QStringLiteral("page-height"), cm(height));
    w.writeAttribute(kStyle, QStringLiteral("print-orientation"),
                     landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    for (const char *side : {"margin-top", "margin-bottom", "margin-left", "margin-right"})
        w.writeAttribute(kFo, QString::fromLatin1(side), cm(kMarginCm));
    w.writeEndElement();
}

void writePageLayout(QXmlStreamWriter &w)
{
    w.writeStartElement(kOffice, QStringLiteral("automatic-styles"));
    for (const ParagraphStyle &p : kStyles) {
        w.writeStartElement(kStyle, QStringLiteral("style"));
        w.writeAttribute(kStyle, QStringLiteral("name"), QString::fromLatin1(p.name));
        w.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("paragraph"));
        if (p.page)
            w.writeAttribute(kStyle, QStringLiteral("master-page-name"), *p.page);
        if (p.caption) {
            w.writeEmptyElement(kStyle, QStringLiteral("paragraph-properties"));
            w.writeAttribute(kFo, QStringLiteral("keep-with-next"), QStringLiteral("always"));
        }
        w.writeEndElement();
    }
    writePageLayout(w, QStringLiteral("pm1"), kPageWidthCm, kPageHeightCm, false);
    writePageLayout(w, QStringLiteral("pm2"), kPageHeightCm, kPageWidthCm, true);
    w.writeEndElement();
    w.writeStartElement(kOffice, QStringLiteral("master-styles"));
    for (const auto &[master, layout] : {std::pair{kUpright, "pm1"}, {kLandscape, "pm2"}}) {
        w.writeEmptyElement(kStyle, QStringLiteral("master-page"));
        w.writeAttribute(kStyle, QStringLiteral("name"), master);
        w.writeAttribute(kStyle, QStringLiteral("page-layout-name"), QString::fromLatin1(layout));
    }
    w.writeEndElement();
}

// Every name must reach the file system as one component of a path, and keep its name when
// copied to a file system that refuses more characters; a title of many records is cut to
// what a file name can hold, leaving room for the number a name already taken gets. The cut
// falls in front of the title's last keptEnd characters, so that what ends it (the page's
// number) still tells the files of one evaluation apart.
QString fileStem(const QString &baseName, qsizetype keptEnd)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString stem;
    for (QChar c : baseName)
        stem += (refused.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) ? QLatin1Char('_') : c;
    constexpr qsizetype kMaxBytes = 200;
    if (stem.toUtf8().size() > kMaxBytes) {
        QString end = stem.right(std::clamp<qsizetype>(keptEnd, 0, stem.size()));
        if (!end.isEmpty() && end.front().isLowSurrogate())
            end.remove(0, 1);
        // The mark says that the names do not end where the page's number begins.
        const QString mark = end.isEmpty() ? QString() : QString::fromUtf8("…");
        if ((end + mark).toUtf8().size() > kMaxBytes / 2)
            end.clear();
        QString head = stem.left(stem.size() - end.size());
        const qsizetype room = kMaxBytes - (end.isEmpty() ? 0 : (end + mark).toUtf8().size());
        while (head.toUtf8().size() > room)
            head.chop(head.size() >= 2 && head.at(head.size() - 1).isLowSurrogate() ? 2 : 1);
        if (!end.isEmpty()) {
            while (!head.isEmpty() && (head.back().isSpace() || head.back() == QLatin1Char(',')))
                head.chop(1);
            head += mark;
        }
        stem = head + end;
    }
    // Windows drops trailing dots and blanks; a name ending so would change when copied.
    while (!stem.isEmpty() && (stem.back() == QLatin1Char('.') || stem.back().isSpace()))
        stem.chop(1);
    stem = stem.trimmed();
    if (stem.isEmpty())
        stem = QStringLiteral("Dokument");
    return stem;
}

} // namespace

void WordDocument::TypeText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            TypeParagraph();
        if (!lines[i].isEmpty())
            items_.push_back({false, lines[i], {}});
    }
}

void WordDocument::TypeParagraph()
{
    items_.push_back({false, QStringLiteral("\n"), {}});
}

void WordDocument::PastePicture(const QImage &image)
{
    if (!image.isNull())
        items_.push_back({true, {}, image});
}

QString WordDocument::toXml() const
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(false);
    w.writeStartDocument();
    for (const auto &[prefix, uri] : {std::pair{"office", kOffice}, {"style", kStyle}, {"text", kText},
                                      {"draw", kDraw}, {"svg", kSvg}, {"fo", kFo}, {"xlink", kXlink}})
        w.writeNamespace(uri, QString::fromLatin1(prefix));
    w.writeStartElement(kOffice, QStringLiteral("document"));
    w.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));
    w.writeAttribute(kOffice, QStringLiteral("mimetype"), QStringLiteral("application/vnd.oasis.opendocument.text"));
    writePageLayout(w);
    w.writeStartElement(kOffice, QStringLiteral("body"));
    w.writeStartElement(kOffice, QStringLiteral("text"));

    std::vector<ParagraphContent> content(1);
    for (const Item &item : items_) {
        if (!item.picture && item.text == QLatin1String("\n"))
            content.emplace_back();
        else if (item.picture) {
            content.back().picture = true;
            content.back().wide = content.back().wide || needsLandscape(item.image);
        } else
            content.back().text = true;
    }
    const std::vector<QString> styles = paragraphStyles(content);
    size_t paragraph = 0;

    bool open = false, empty = true, atStart = true;
    int pictures = 0;
    auto openParagraph = [&] {
        if (!open) {
            w.writeStartElement(kText, QStringLiteral("p"));
            if (!styles[paragraph].isEmpty())
                w.writeAttribute(kText, QStringLiteral("style-name"), styles[paragraph]);
            open = true;
            atStart = true;
            empty = false;
        }
    };
    for (const Item &item : items_) {
        if (!item.picture && item.text == QLatin1String("\n")) {
            if (open) {
                w.writeEndElement();
            } else {
                w.writeEmptyElement(kText, QStringLiteral("p"));
                if (!styles[paragraph].isEmpty())
                    w.writeAttribute(kText, QStringLiteral("style-name"), styles[paragraph]);
            }
            open = false;
            empty = false;
            ++paragraph;
            continue;
        }
        openParagraph();
        if (item.picture)
            writePicture(w, item.image, ++pictures);
        else
            writeRun(w, item.text, atStart);
        atStart = false;
    }
    if (open)
        w.writeEndElement();
    if (empty)
        w.writeEmptyElement(kText, QStringLiteral("p"));

    w.writeEndElement();   // office:text
    w.writeEndElement();   // office:body
    w.writeEndElement();   // office:document
    w.writeEndDocument();
    return xml;
}

bool WordDocument::save(const QString &path) const
{
    try {
        writeWholeFile(path, toXml().toUtf8());
        return true;
    } catch (const VbError &) {
        return false;
    }
}

QString WordDocument::saveNew(const QString &folder, const QString &baseName, qsizetype keptEnd) const
{
    const QString stem = folder + QLatin1Char('/') + fileStem(baseName, keptEnd);
    // The document is whole before it takes a name, and takes only one no file has: nothing
    // written meanwhile under the same name is replaced, and a kill leaves no part of it there.
    return writeNewFile(
        [&stem](int n) {
            return n == 1 ? stem + QStringLiteral(".fodt")
                          : stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".fodt");
        },
        toXml().toUtf8());
}

} // namespace vnt
