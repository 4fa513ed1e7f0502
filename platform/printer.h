// The printer. With no system printer, or when VANTREL_PRINT_PDF=<file> is set, it prints
// to a PDF file (the tests always do). With no file named, each document goes to a new file
// "VANT-Ausdruck-<date>-<time>.pdf" in the user's documents folder.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;

namespace vnt {

// The print system behind the printer's queues. Qt hands a finished document over without
// saying whether the queue took it, so the print job asks here: before the document begins,
// whether the queue takes jobs at all, and after it was handed over, whether it was taken.
class PrintSystem {
public:
    virtual ~PrintSystem() = default;
    // Whether the machine has a printer queue at all; without one every print goes to a file.
    virtual bool hasQueues() const;
    // The queue the printer's next document goes to; "" when it goes to a file.
    virtual QString queueOf(const QPrinter &printer) const;
    // Why the queue takes no jobs now; "" when it does, or when the system cannot tell.
    virtual QString refusal(const QString &queue) = 0;
    // Why the document just handed over to the queue was not taken; "" when it was.
    virtual QString handoverRefusal(const QString &queue) = 0;
};

// The machine's print system, or the one a test put in its place.
PrintSystem &printSystem();
// Puts system in the place of the machine's (null: the machine's again); returns the one it
// replaced, null for the machine's.
PrintSystem *setPrintSystem(PrintSystem *system);

// Whether the PDF file is complete: it ends with its trailer, and the cross-reference table
// stands where the trailer says. A file the disk cut, or lost a piece of, is not.
bool pdfIsWhole(const QString &file);

class Printer {
public:
    static Printer &instance();
    QPrinter &qprinter();              // created on first use, A4 landscape unless set otherwise
    bool printsToPdf() const;
    QString pdfFile() const;
    void setPdfFile(const QString &path);   // for tests and for the "no printer" case
    void reset();                           // forget the printer (next use starts a new one)
    // A document begins: on a sound output, whatever became of the last one; a file the
    // printer names itself is named now.
    void StartDoc();
    // The print dialog shows the file the next document goes to: named now, it is the file that
    // document is written to however long the dialog stays open. Without a document after it
    // (the dialog cancelled) the name is forgotten, and a later document is named when it begins.
    // The printer follows the queues first: one that has gone takes its documents to a file the
    // program names, one that has come back takes them from the file again.
    void nameNextDocument();
    void forgetNamedDocument();
    void EndDoc();                          // finishes the document the painter is on
    // The clock that dates the files the printer names itself; none: the system's.
    void setClock(std::function<QDateTime()> now);
    // Whether file is a name the printer made up itself, no file having been named for it. Such a
    // file never takes the place of another: where its name was taken meanwhile, by another
    // session printing at the same instant, it takes the next free one, nextAutoPdf().
    bool namesItself(const QString &file) const;
    // A name in the documents folder that no file or link has now, dated by the clock.
    QString nextAutoPdf() const;

private:
    Printer() = default;
    std::unique_ptr<QPrinter> printer_;
    QString pdf_;
    std::function<QDateTime()> now_;
    QString autoPdf_;            // the file chosen for the document when none is named
    bool autoPdfShown_ = false;  // autoPdf_ was shown to the user for the next document
    void aimAtPdf();
    void renewPdfOutput();
    void followQueues();
};

} // namespace vnt
