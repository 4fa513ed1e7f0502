// The word-processor stand-in: a flat OpenDocument text file (.fodt) with the typed text and
// the pasted pictures embedded as PNG, for the desktop's opener to show.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace vnt {

class WordDocument {
public:
    void TypeText(const QString &text);      // a line break in the text starts a new paragraph
    void TypeParagraph();
    // Shown at its size at the image's own resolution (96 dpi when it has none); a picture
    // wider than the upright A4 text area gets a landscape page of its own, with the text that
    // leads up to it. Shrunk only where even that page's text area is too small.
    void PastePicture(const QImage &image);
    QString toXml() const;
    // Writes the file; false on failure.
    bool save(const QString &path) const;
    // Writes a new file named after baseName into the folder, never over an existing one;
    // returns its path, "" when the folder takes no new file. A file the disk does not take
    // whole raises the write failure that names it, and leaves nothing under its name. A name
    // too long for a file is cut in front of its last keptEnd characters, not through them.
    QString saveNew(const QString &folder, const QString &baseName, qsizetype keptEnd = 0) const;
private:
    struct Item { bool picture; QString text; QImage image; };   // text "\n": a paragraph mark
    std::vector<Item> items_;
};

} // namespace vnt
