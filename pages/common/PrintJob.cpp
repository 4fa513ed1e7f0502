// One print command's document on the printer or a PDF file.
#include "pages/common/PrintJob.h"

#include "drawing/Surface.h"
#include "platform/FailureTexts.h"
#include "platform/WholeFile.h"
#include "platform/errors.h"
#include "platform/printer.h"
#include "platform/ui.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

namespace vnt {

PrintJob::PrintJob() = default;

PrintJob::PrintJob(std::shared_ptr<Surface> target) : sheet_(std::move(target)), external_(true)
{
    paper_ = dynamic_cast<PrinterSurface *>(sheet_.get());
}

PrintJob::~PrintJob() { end(); }

std::shared_ptr<Surface> PrintJob::newSheet()
{
    if (ended_ || abandoned_)
        return nullptr;
    if (!external_) {
        if (!printer_)
            printer_ = &Printer::instance().qprinter();
        // Every surface measures in millimetres, so the unit needs no switch of its own. The
        // paper is the one the print dialog left (A4 unless the user chose another): the
        // sheet is fitted onto it.
        printer_->setPageOrientation(QPageLayout::Landscape);
        if (!sheet_) {
            auto paper = std::make_shared<PrinterSurface>(*printer_);
            paper_ = paper.get();
            sheet_ = std::move(paper);
        }
    }
    if (paper_ && sheets_ == 0) {
        beginDocument();
        if (abandoned_)
            return nullptr;
    }
    if (paper_) {
        // A sheet is a page of the document even when nothing gets drawn on it.
        if (!paper_->begin()) {
            QString where = queue_.isEmpty() ? QStringLiteral("printer") : queue_;
            if (pending_)
                where = pending_->path();
            else if (printer_ && printer_->outputFormat() == QPrinter::PdfFormat)
                where = printer_->outputFileName();
            // A document that cannot be begun takes no later page either: the command tells it
            // once, and the printer gets its file's name back from the scratch file's.
            abandon();
            vnt::raise(err::PathNotFound, QStringLiteral("Path/File access error: ") + where);
        }
        if (sheets_ > 0)
            paper_->newPage();
    }
    ++sheets_;
    return sheet_;
}

void PrintJob::beginDocument()
{
    QPrinter &target = printer_ ? *printer_ : paper_->printer();
    if (!target.paintingActive())
        target.setDocName(name_.isEmpty() ? ui::programTitle() : name_);
    if (!printer_)
        return;
    Printer::instance().StartDoc();
    // A queue that takes no jobs would swallow the document without a word: nothing is begun.
    queue_ = printSystem().queueOf(*printer_);
    if (!queue_.isEmpty())
        refusal_ = printSystem().refusal(queue_);
    if (!refusal_.isEmpty()) {
        abandon();
        return;
    }
    // The printer writes the file beside its name; it is given the name once it is whole. A
    // name no file can take is told for what lies there before anything is drawn: a file this
    // user may not write, a folder or a link the door refuses (as the file is made beside it).
    const QFileInfo file(printer_->outputFileName());
    if (printer_->outputFormat() == QPrinter::PdfFormat && !file.filePath().isEmpty()) {
        try {
            if (file.exists() && !file.isDir() && !file.isWritable())
                raiseFailure(FailureKind::AccessRefused, err::PermissionDenied,
                             texts::fileRefused(file.filePath(), texts::FileRefusal::Writing));
            pending_ = std::make_unique<PendingFile>(file.filePath());
        } catch (const VbError &) {
            abandon();
            throw;
        }
        // A folder that takes no scratch file is told once, for what it is, before any sheet.
        if (const int error = pending_->error()) {
            pending_.reset();
            abandon();
            raiseNoScratch(error, file.filePath());
        }
        namedByPrinter_ = Printer::instance().namesItself(file.filePath());
        printer_->setOutputFileName(pending_->scratch());
    }
}

void PrintJob::raiseIfRefused() const
{
    if (!refusal_.isEmpty())
        vnt::raise(482, QStringLiteral("Printer error: the printer ") + queue_
                            + QStringLiteral(" did not accept the print job: ") + refusal_);
}

void PrintJob::raiseIfFailed() const
{
    raiseIfRefused();
    if (failure_)
        throw *failure_;
}

void PrintJob::end()
{
    if (ended_ || abandoned_)
        return;
    ended_ = true;
    const bool finished = !paper_ || paper_->endDoc();
    if (!printer_)
        return;
    if (sheets_ > 0 && !queue_.isEmpty())
        refusal_ = printSystem().handoverRefusal(queue_);
    endFile(finished);
    // A file the program named itself takes one document; the next gets a name of its own.
    Printer::instance().EndDoc();
}

void PrintJob::endFile(bool finished)
{
    if (!pending_)
        return;
    printer_->setOutputFileName(pending_->path());
    if (sheets_ > 0) {
        try {
            const auto whole = [finished](const QString &file) { return finished && pdfIsWhole(file); };
            // A name the user chose takes this document, whatever is there; one the printer made
            // up may have been taken meanwhile by another session's printout, which stays.
            if (namedByPrinter_)
                pending_->commitNew(whole, [] { return Printer::instance().nextAutoPdf(); });
            else
                pending_->commit(whole);
            if (queue_.isEmpty())
                pdfFile_ = pending_->path();
        } catch (const VbError &e) {
            failure_ = e;
        }
    }
    pending_.reset();
}

void PrintJob::abandon()
{
    if (ended_ || abandoned_)
        return;
    abandoned_ = true;
    if (!printer_) {
        if (paper_)
            paper_->endDoc();
        return;
    }
    if (printer_->paintingActive() && printer_->outputFormat() != QPrinter::PdfFormat)
        printer_->abort();
    if (paper_)
        paper_->endDoc();
    // A file that was begun never gets its name.
    if (pending_) {
        printer_->setOutputFileName(pending_->path());
        pending_.reset();
    }
    Printer::instance().EndDoc();
}

} // namespace vnt
