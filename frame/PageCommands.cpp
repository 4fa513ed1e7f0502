// The result-page commands of the status bar and the page list they share with the chooser.
#include "frame/PageCommands.h"

#include "drawing/PictureBox.h"
#include "frame/frmANZEIGEN.h"
#include "frame/frmMAIN.h"
#include "pages/common/PrintJob.h"
#include "pages/common/ResultPage.h"
#include "platform/LinkOwners.h"
#include "platform/WholeFile.h"
#include "platform/errors.h"
#include "platform/fso.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "platform/wordproc.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>

#include <algorithm>
#include <optional>

namespace vnt {

namespace {

const char *const kPatterns[] = {"mdiESEITE", "mdiSEITE", "mdiPSEITE", "mdiMSEITE"};

// The pictures of the word-processor document: a printer's 300 dpi.
constexpr double kDocumentDotsPerMm = 300 / 25.4;

// A screen copy belongs in the project's picture folder: a name that would reach into another
// folder, or hold a character no file name can, is no file name here.
bool unsafeInFileName(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20;
}

QString safeFileName(QString name)
{
    for (QChar &c : name)
        if (unsafeInFileName(c))
            c = QLatin1Char('_');
    return name;
}

// What the print queue lists the job as: the first page's title, and how many pages follow.
QString jobName(const QList<QWidget *> &pages, int first, int last, int sprache)
{
    first = std::max(first, 1);
    last = std::min(last, int(pages.size()));
    if (first > last)
        return {};
    QWidget *page = pages[first - 1];
    QString title;
    if (auto *rp = qobject_cast<ResultPage *>(page))
        title = rp->pageTitle();
    else if (QMdiSubWindow *frame = pageFrame(page))
        title = frame->windowTitle();
    if (title.isEmpty())
        title = page->objectName();
    const int more = last - first;
    if (more == 0)
        return title;
    if (sprache == 1)
        return title + QStringLiteral(" and %1 more page%2").arg(more).arg(more == 1 ? "" : "s");
    return title + QStringLiteral(" und %1 weitere Seite%2").arg(more).arg(more == 1 ? "" : "n");
}

// Whether the user lets the screen copy replace the file of that name (the question a print to a
// file asks).
bool replaceAgreed(frmMAIN &main, const QString &file)
{
    const QString name = QDir::toNativeSeparators(file);
    const QString question = main.SPRACHE() == 1
                                 ? name + QStringLiteral(" already exists.\nDo you want to overwrite it?")
                                 : QStringLiteral("Die Datei ") + name
                                       + QString::fromUtf8(" existiert bereits.\nSoll sie überschrieben werden?");
    return ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QStringLiteral("KOPIE"))
           == ui::vbYes;
}

// The screen copy's name, and what stood under it when the user chose it: the only file the copy
// may replace.
struct CopyName {
    QString name;
    FileStamp agreed;
};

// The screen copy's file name, asked for until it names no file or the user lets the file of
// that name be replaced; none when the user cancelled.
std::optional<CopyName> screenCopyName(frmMAIN &main, const QString &folder, QString name)
{
    for (;;) {
        name = ui::InputBox(QString::fromUtf8("Bitte bestätigen oder ändern Sie den Dateinamen. Vorgabe: ") + folder
                                + name + QStringLiteral(".bmp"),
                            QStringLiteral("KOPIE"), name);
        if (name.isEmpty())
            return std::nullopt;
        if (std::any_of(name.cbegin(), name.cend(), unsafeInFileName))
            vnt::raise(52, QStringLiteral("Bad file name or number"));
        // A link is a name taken too, even one that leads nowhere; a folder is no file to replace,
        // and the write says so. What is there is taken before the question: a file put there
        // while the user reads it is no file the user was asked about.
        const QString file = folder + name + QStringLiteral(".bmp");
        raiseIfRefused(refusedLink(file));
        const QFileInfo taken(file);
        const FileStamp there = FileStamp::of(file);
        if ((!taken.isSymLink() && (!taken.exists() || taken.isDir())) || replaceAgreed(main, file))
            return CopyName{name, there};
    }
}

} // namespace

QString windowName(QMdiSubWindow *sub)
{
    if (!sub)
        return {};
    return sub->widget() ? sub->widget()->objectName() : sub->objectName();
}

QMdiSubWindow *pageFrame(QWidget *page)
{
    return page ? qobject_cast<QMdiSubWindow *>(page->parentWidget()) : nullptr;
}

QList<QWidget *> resultPages(QMdiArea *area)
{
    QList<QWidget *> pages;
    if (!area)
        return pages;
    const QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::CreationOrder);
    for (const char *pattern : kPatterns)
        for (QMdiSubWindow *sub : windows)
            if (sub->widget() && windowName(sub).contains(QLatin1String(pattern), Qt::CaseInsensitive))
                pages.append(sub->widget());
    return pages;
}

int currentPageNumber(QMdiArea *area, const QList<QWidget *> &pages)
{
    QMdiSubWindow *current = area ? area->currentSubWindow() : nullptr;
    if (!current)
        return 0;
    const QString name = windowName(current);
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i]->objectName() == name)
            return i + 1;
    return 0;
}

void activatePage(QMdiArea *area, QMdiSubWindow *sub)
{
    if (auto *page = qobject_cast<ResultPage *>(sub->widget())) {
        page->showAsActivePage();
        return;
    }
    sub->showMaximized();
    if (QWidget *w = sub->widget())
        w->show();
    area->setActiveSubWindow(sub);
}

void panelAnzeigen(frmMAIN &main)
{
    // One chooser at a time; pressing the panel again only brings it to the front.
    if (auto *open = main.findChild<frmANZEIGEN *>(QString(), Qt::FindDirectChildrenOnly)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto *dlg = new frmANZEIGEN(main.mdiArea(), &main);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->Form_Load();
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
}

void panelPrint(frmMAIN &main)
{
    const QList<QWidget *> pages = resultPages(main.mdiArea());
    const int n = int(pages.size());
    const int c = currentPageNumber(main.mdiArea(), pages);
    ui::PrintRequest req;
    req.minPage = 1;
    req.maxPage = n;
    req.fromPage = c;
    req.toPage = c;
    if (!ui::printDialog(req))
        vnt::raise(err::DialogCancelled, QStringLiteral("Cancel was selected."));
    sys::setHourglass(true);
    const int first = req.pageRange ? req.fromPage : req.minPage;
    const int last = req.pageRange ? req.toPage : req.maxPage;
    // The chosen pages make one document, in order: one job on the printer, or one file.
    PrintJob job;
    job.setName(jobName(pages, first, last, main.SPRACHE()));
    for (int k = first; k <= last && !job.abandoned(); ++k) {
        // A number the list does not hold (0 when no page was current) prints nothing.
        if (k < 1 || k > n)
            continue;
        QWidget *page = pages[k - 1];
        if (auto *rp = qobject_cast<ResultPage *>(page))
            rp->DRUCKEN(job);
        else if (!QMetaObject::invokeMethod(page, "DRUCKEN"))
            vnt::raise(438, QStringLiteral("Object doesn't support this property or method"));
    }
    job.end();
    sys::setHourglass(false);
    // Nothing may look like success when the print system did not take the pages, or the disk
    // not the whole file.
    job.raiseIfFailed();
    // Without a printer the pages went to a file; the user is told which.
    if (!job.pdfFile().isEmpty()) {
        const QString file = QDir::toNativeSeparators(job.pdfFile());
        ui::MsgBox(main.SPRACHE() == 1 ? QStringLiteral("The printout was saved as a PDF file:\n") + file
                                       : QStringLiteral("Der Ausdruck wurde als PDF-Datei gespeichert:\n") + file,
                   ui::vbOKOnly | ui::vbInformation, main.panelCaption(11));
    }
}

void panelCopy(frmMAIN &main)
{
    FileSystemObject fso;
    QString folder = main.PROJEKTSPFAD() + QLatin1Char('/') + main.panelCaption(2) + QStringLiteral("/JPG");
    // Another user's first screen copy may make the folder at the same instant: it is used. A link
    // another user put in its place leads nowhere the copy goes.
    raiseIfRefused(refusedLink(folder));
    if (!fso.FolderExists(folder))
        fso.MakeFolder(folder);
    folder += QLatin1Char('/');
    // Record names may hold what a file name cannot; the name offered can always be saved.
    std::optional<CopyName> chosen =
        screenCopyName(main, folder, safeFileName(main.panelCaption(6)) + QStringLiteral("-1"));
    if (!chosen)
        return;
    sys::setHourglass(true);
    sys::printScreen(main.mainWidget());
    sys::DoEvents();
    const QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull())
        vnt::raise(481, QStringLiteral("Invalid picture"));
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "BMP"))
        vnt::raise(err::PathNotFound,
                   QStringLiteral("Path/File access error: ") + folder + chosen->name + QStringLiteral(".bmp"));
    // Another user's copy, or any other file, may have taken the name since the user chose it:
    // it is replaced only when the user says so, as the file there when the name was chosen.
    for (;;) {
        const QString file = folder + chosen->name + QStringLiteral(".bmp");
        if (writeWholeFileOver(file, bitmap, chosen->agreed))
            break;
        sys::setHourglass(false);
        const FileStamp there = FileStamp::of(file);
        if (replaceAgreed(main, file))
            chosen->agreed = there;
        else if (!(chosen = screenCopyName(main, folder, chosen->name)))
            return;
        sys::setHourglass(true);
    }
    sys::DoEvents();
    sys::setHourglass(false);
}

void panelWord(frmMAIN &main)
{
    sys::setHourglass(true);
    WordDocument doc;
    QMdiSubWindow *active = main.mdiArea()->currentSubWindow();
    if (!active || !active->widget())
        vnt::raise(91, QStringLiteral("Object variable not set"));
    QWidget *page = active->widget();
    auto *resultPage = qobject_cast<ResultPage *>(page);
    // The document says what it holds in the words of the window's title, and is named so.
    const QString title = resultPage ? resultPage->pageTitle() : active->windowTitle();
    doc.TypeText(title);
    doc.TypeParagraph();
    // The boxes as the printed sheet draws them, at a printer's resolution: the screen shows
    // of a figure what fits its window, the paper all of it.
    std::vector<ResultPage::PrintedPicture> printed;
    if (resultPage)
        printed = resultPage->printedPictures(kDocumentDotsPerMm);
    // Only the figures' boxes count: the page's own surface for header and footer is no
    // figure of the page.
    for (PictureBox *box : page->findChildren<PictureBox *>()) {
        if (!box->objectName().startsWith(QLatin1String("pic")) || !box->isVisibleTo(page))
            continue;
        const auto it = std::find_if(printed.begin(), printed.end(), [box](const auto &p) { return p.box == box; });
        const QImage picture = it != printed.end() ? it->picture : box->image();
        doc.TypeText(box->objectName());
        doc.TypeParagraph();
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setImage(picture);
        QImage pasted = QGuiApplication::clipboard()->image();
        if (pasted.isNull())
            pasted = picture;
        // The clipboard keeps the pixels; the picture keeps the size it has on paper.
        pasted.setDevicePixelRatio(picture.devicePixelRatio());
        pasted.setDotsPerMeterX(picture.dotsPerMeterX());
        pasted.setDotsPerMeterY(picture.dotsPerMeterY());
        doc.PastePicture(pasted);
        doc.TypeParagraph();
    }
    // The document is kept in the documents folder, where the user finds it again. A title too
    // long for a file name loses some of its records' names, never the page's number after them.
    const qsizetype pagePart = title.lastIndexOf(QString::fromUtf8(" – "));
    const QString file = doc.saveNew(sys::documentsFolder(), title, pagePart < 0 ? 0 : title.size() - pagePart);
    if (file.isEmpty())
        vnt::raise(75, QStringLiteral("Path/File access error: ") + sys::documentsFolder());
    const bool shown = shell::openDocument(file);
    sys::setHourglass(false);
    if (!shown) {
        const QString where = QDir::toNativeSeparators(file);
        ui::MsgBox(main.SPRACHE() == 1
                       ? QStringLiteral("No program on this computer opens the document. It was saved as:\n") + where
                       : QStringLiteral("Kein Programm auf diesem Rechner öffnet das Dokument. Es wurde gespeichert als:\n") + where,
                   ui::vbOKOnly | ui::vbInformation, main.panelCaption(13));
    }
}

void panelSchliessen(frmMAIN &main)
{
    sys::setHourglass(true);
    QMdiArea *area = main.mdiArea();
    const QWidget *start = main.startWindow();
    for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->widget() == start)
            continue;
        // A page's own Esc ends here, inside its key handling: the window leaves the area at
        // once and is destroyed when that handling has returned.
        sub->hide();
        area->removeSubWindow(sub);
        if (QWidget *w = sub->widget())
            w->close();
        sub->deleteLater();
    }
    main.hideCommandPanels({10, 11, 12, 13, 14, 15});
    for (const char *m : {"mnuDATEI", "mnuEXTRAS"})
        if (QAction *a = main.menuItem(QString::fromLatin1(m)))
            a->setEnabled(true);
    sys::setHourglass(false);
}

} // namespace vnt
