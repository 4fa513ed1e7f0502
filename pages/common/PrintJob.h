// One print command's document. Every result page printed while the job is open adds its
// sheet to it, in the order the pages are printed, so that a range of pages reaches the printer
// as one job, or one PDF file holds all of them. The command that owns the job ends it.
#pragma once

#include "platform/errors.h"

#include <QString>
#include <memory>
#include <optional>

class QPrinter;

namespace vnt {

class Surface;
class PrinterSurface;
class PendingFile;

class PrintJob {
public:
    // On the program's printer: a system printer, or a PDF file when the machine has none or
    // one is named.
    PrintJob();
    // Every sheet drawn into the caller's target (previews, tests). A sheet of paper as the
    // target gets a new page for every sheet after the first.
    explicit PrintJob(std::shared_ptr<Surface> target);
    // A job nobody ended is ended: what was printed is kept.
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    // The name the print queue lists the job by (and a PDF file's title); set before the
    // first sheet. Without one the job carries the program's title.
    void setName(const QString &name) { name_ = name; }
    QString name() const { return name_; }

    // Begins the next sheet, A4 landscape in millimetres, and returns its surface; the first
    // sheet begins the document. A paper other than A4 chosen in the print dialog takes the
    // sheet scaled to fit whole. Nothing after the end or abandoning of the job, nor when the
    // printer's queue takes no jobs (the job is abandoned then, and refusal() says why).
    std::shared_ptr<Surface> newSheet();
    // The sheet being drawn; null before the first one.
    std::shared_ptr<Surface> sheet() const { return sheet_; }
    int sheets() const { return sheets_; }

    // The document is complete: the sheets go to the printer, the PDF file is closed. A PDF
    // file takes its name only when it was written whole; failure() says why it was not.
    void end();
    // Throws the document away: a printer's job is aborted, a begun PDF file removed.
    void abandon();
    bool ended() const { return ended_; }
    bool abandoned() const { return abandoned_; }

    // Why the print system did not take the job (a queue that rejects jobs, a server that
    // refused the document); "" when it took it or the job went to a file or the caller's
    // target. Known after the first sheet and, for the handing over, after end().
    QString refusal() const { return refusal_; }
    // The printer queue the job went to; "" for a file or the caller's target.
    QString queue() const { return queue_; }
    // Raises the printer error that names the printer, when the job was refused.
    void raiseIfRefused() const;
    // Why the ended document's PDF file was not written (a write failure that names the
    // file); none when it was, or the job went elsewhere.
    const std::optional<VbError> &failure() const { return failure_; }
    // Raises the refusal, then the file's failure, whichever the job met.
    void raiseIfFailed() const;

    // The PDF file the ended document was written to; empty for a printer or the caller's target.
    QString pdfFile() const { return pdfFile_; }

private:
    QPrinter *printer_ = nullptr;               // the program's printer, when the job is on it
    std::shared_ptr<Surface> sheet_;
    PrinterSurface *paper_ = nullptr;           // the sheet as paper, when it is
    bool external_ = false;                     // the caller's target rather than the printer
    int sheets_ = 0;
    bool ended_ = false;
    bool abandoned_ = false;
    QString pdfFile_;
    QString name_;
    QString queue_;
    QString refusal_;
    std::unique_ptr<PendingFile> pending_;   // the PDF file, written beside its name until whole
    bool namedByPrinter_ = false;            // its name the printer's own, which takes no other's place
    std::optional<VbError> failure_;
    void beginDocument();
    void endFile(bool finished);
};

} // namespace vnt
