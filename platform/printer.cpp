// The one printer of the program: the system's default printer, or a PDF file when the
// machine has none or a file is named for it.
#include "printer.h"
#include "system.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <utility>

#ifdef VANTREL_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace vnt {

namespace {

QString pdfFromEnvironment()
{
    return qEnvironmentVariable("VANTREL_PRINT_PDF");
}

// The queues of the machine are CUPS queues: Qt's printer support hands documents to CUPS and
// keeps its answer to itself, but the answer stays behind as the library's last error.
class MachinePrintSystem : public PrintSystem {
public:
    QString refusal(const QString &queue) override
    {
#ifdef VANTREL_HAVE_CUPS
        // "name/instance": the instance is a set of options of the same queue.
        const QByteArray name = queue.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
        const QByteArray instance = queue.section(QLatin1Char('/'), 1).toLocal8Bit();
        cups_dest_t *dest =
            cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), instance.isEmpty() ? nullptr : instance.constData());
        if (!dest)
            return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE ? answer() : QString();
        const char *accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        const bool refuses = accepting && (qstrcmp(accepting, "false") == 0 || qstrcmp(accepting, "0") == 0);
        cupsFreeDests(1, dest);
        if (refuses)
            return QString::fromLatin1(ippErrorString(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS));
#else
        Q_UNUSED(queue);
#endif
        return {};
    }
    QString handoverRefusal(const QString &) override
    {
#ifdef VANTREL_HAVE_CUPS
        // Qt's last call to the print system was the one that handed the document over.
        if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
            return answer();
#endif
        return {};
    }

private:
#ifdef VANTREL_HAVE_CUPS
    static QString answer()
    {
        const QString status = QString::fromLatin1(ippErrorString(cupsLastError()));
        const QString text = QString::fromLocal8Bit(cupsLastErrorString());
        return text.isEmpty() || text == status ? status : status + QStringLiteral(" (") + text + QLatin1Char(')');
    }
#endif
};

PrintSystem *g_printSystem = nullptr;

} // namespace

bool PrintSystem::hasQueues() const { return !QPrinterInfo::availablePrinters().isEmpty(); }

QString PrintSystem::queueOf(const QPrinter &printer) const
{
    return printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
}

PrintSystem &printSystem()
{
    static MachinePrintSystem machine;
    return g_printSystem ? *g_printSystem : machine;
}

PrintSystem *setPrintSystem(PrintSystem *system) { return std::exchange(g_printSystem, system); }

Printer &Printer::instance()
{
    // Never destroyed: a printer torn down after the application object is gone can crash.
    static Printer *printer = new Printer;
    return *printer;
}

QPrinter &Printer::qprinter()
{
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageSize(QPageSize(QPageSize::A4));
        printer_->setPageOrientation(QPageLayout::Landscape);
        printer_->setFullPage(false);
        aimAtPdf();
    }
    return *printer_;
}

bool Printer::printsToPdf() const
{
    return !pdf_.isEmpty() || !pdfFromEnvironment().isEmpty() || !printSystem().hasQueues();
}

QString Printer::pdfFile() const
{
    if (!pdf_.isEmpty())
        return pdf_;
    const QString env = pdfFromEnvironment();
    if (!env.isEmpty())
        return env;
    return autoPdf_.isEmpty() ? nextAutoPdf() : autoPdf_;
}

void Printer::setPdfFile(const QString &path)
{
    pdf_ = path;
    if (printer_)
        aimAtPdf();
}

void Printer::reset()
{
    printer_.reset();
    autoPdf_.clear();
    autoPdfShown_ = false;
}

void Printer::followQueues()
{
    if (printer_->paintingActive())
        return;
    // A document after one that went to a queue has no file yet; left so, the print dialog
    // would make one up from the last document's name, in the home folder.
    const bool toFile = printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty();
    if (toFile != printsToPdf())
        aimAtPdf();
}

void Printer::nameNextDocument()
{
    qprinter();
    followQueues();
    if (autoPdf_.isEmpty() || printer_->paintingActive() || printer_->outputFormat() != QPrinter::PdfFormat
        || printer_->outputFileName() != autoPdf_)
        return;
    autoPdf_ = nextAutoPdf();
    printer_->setOutputFileName(autoPdf_);
    autoPdfShown_ = true;
}

void Printer::forgetNamedDocument()
{
    autoPdfShown_ = false;
}

void Printer::StartDoc()
{
    if (!printer_ || printer_->paintingActive())
        return;
    followQueues();
    renewPdfOutput();
    // Named now rather than when the previous document ended, so that the name tells when
    // this one was printed; a file the user chose in the print dialog keeps its name, and so
    // does the one the dialog showed, unless another document has taken it meanwhile.
    const bool shown = std::exchange(autoPdfShown_, false);
    if (shown && !QFileInfo::exists(autoPdf_))
        return;
    if (!autoPdf_.isEmpty() && printer_->outputFormat() == QPrinter::PdfFormat
        && printer_->outputFileName() == autoPdf_) {
        autoPdf_ = nextAutoPdf();
        printer_->setOutputFileName(autoPdf_);
    }
}

void Printer::EndDoc()
{
    autoPdfShown_ = false;
    if (!printer_)
        return;
    if (printer_->paintingActive()) {
        if (QPaintEngine *engine = printer_->paintEngine()) {
            if (QPainter *painter = engine->painter())
                painter->end();
        }
    }
    // A file chosen by the program is used for one document only; the next one gets its own
    // rather than overwriting the pages just printed, even when it is begun without StartDoc.
    if (!autoPdf_.isEmpty() && printer_->outputFormat() == QPrinter::PdfFormat
        && printer_->outputFileName() == autoPdf_) {
        autoPdf_ = nextAutoPdf();
        printer_->setOutputFileName(autoPdf_);
    }
}

void Printer::renewPdfOutput()
{
    // Qt's PDF output keeps a write the disk refused as its state, and every later document of
    // the printer would be written as nothing. A new version makes it build a new output, with
    // every setting the printer was given (the print dialog's paper, copies, file) carried over.
    if (printer_->outputFormat() != QPrinter::PdfFormat)
        return;
    const QPrinter::PdfVersion version = printer_->pdfVersion();
    printer_->setPdfVersion(version == QPrinter::PdfVersion_1_4 ? QPrinter::PdfVersion_1_6 : QPrinter::PdfVersion_1_4);
    printer_->setPdfVersion(version);
}

void Printer::setClock(std::function<QDateTime()> now)
{
    now_ = std::move(now);
}

bool Printer::namesItself(const QString &file) const
{
    return pdf_.isEmpty() && pdfFromEnvironment().isEmpty() && !autoPdf_.isEmpty() && file == autoPdf_;
}

void Printer::aimAtPdf()
{
    if (!printsToPdf()) {
        if (printer_->outputFormat() == QPrinter::PdfFormat)
            printer_->setOutputFileName(QString());   // back to the system printer
        return;
    }
    QString file = pdf_.isEmpty() ? pdfFromEnvironment() : pdf_;
    if (file.isEmpty()) {
        if (autoPdf_.isEmpty())
            autoPdf_ = nextAutoPdf();
        file = autoPdf_;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(file);
}

bool pdfIsWhole(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.read(5) != "%PDF-")
        return false;
    const qint64 size = f.size();
    f.seek(std::max<qint64>(0, size - 1024));
    const QByteArray tail = f.readAll().trimmed();
    const qsizetype at = tail.lastIndexOf("startxref");
    if (!tail.endsWith("%%EOF") || at < 0)
        return false;
    bool ok = false;
    const qint64 xref = tail.mid(at + 9, tail.size() - 5 - at - 9).trimmed().toLongLong(&ok);
    return ok && xref > 0 && xref < size && f.seek(xref) && f.read(4) == "xref";
}

QString Printer::nextAutoPdf() const
{
    const QString stem = sys::documentsFolder() + QStringLiteral("/VANT-Ausdruck-")
        + (now_ ? now_() : QDateTime::currentDateTime()).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString file = stem + QStringLiteral(".pdf");
    // A link there, even one that leads nowhere, is a name taken too.
    for (int n = 2; QFileInfo::exists(file) || QFileInfo(file).isSymLink(); ++n)
        file = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".pdf");
    return file;
}

} // namespace vnt
