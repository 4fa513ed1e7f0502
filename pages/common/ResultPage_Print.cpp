// Printing a page on a sheet of the print command's job, the header and footer procedure on
// screen and sheet, and the drawing pass that keeps a pass's figure frames one transaction.
#include "pages/common/ResultPage.h"

#include "data/WriteFailures.h"
#include "drawing/clsKOPFFUSS.h"
#include "pages/common/PrintJob.h"
#include "platform/Guard.h"
#include "platform/errors.h"
#include "platform/system.h"

#include <QDateTime>

#include <cmath>
#include <optional>

namespace vnt {

std::shared_ptr<Surface> ResultPage::printerSurface()
{
    if (job_ && job_->sheet())
        return job_->sheet();
    if (printTarget_)
        return printTarget_;
    if (!looseSheet_) {
        looseSheet_ = std::make_unique<PrintJob>();
        looseSheet_->newSheet();
    }
    return looseSheet_->sheet();
}

void ResultPage::KOPFFUSS(int AUSGABE)
{
    Guard g(QStringLiteral("VB-Fehler: "), QStringLiteral("Kopffusszeile"));
    const PageHeaderContent c = headerContent();
    if (AUSGABE == 0 && !g.step([&] { clearPage(); }))
        return;
    if (AUSGABE == 0 || AUSGABE == 1) {
        if (!g.step([&] {
                kopffuss_ = std::make_unique<clsKOPFFUSS>();
                kopffussTarget_.reset();
            }))
            return;
    }
    // The page fills the main window's inner area when maximised, so its own size is the
    // frame the header and footer are laid out in.
    if (!g.step([&] {
            if (!kopffuss_)
                vnt::raise(91);
            if (AUSGABE == 0) {
                kopffuss_->AUSGABEOBJEKT(*this, surface_->surface());
            } else if (AUSGABE == 1) {
                kopffussTarget_ = printerSurface();
                kopffuss_->AUSGABEOBJEKT(*kopffussTarget_, *kopffussTarget_);
            }
        }))
        return;
    clsKOPFFUSS *k = kopffuss_.get();
    const QDateTime now = QDateTime::currentDateTime();
    const std::function<void()> steps[] = {
        [&] { k->BEARBEITER(ctx_.BEARBEITER()); },
        [&] { k->COPYRIGHT(legalCopyright()); },
        [&] { k->EBOKFS(Variant(BOKFS)); },
        [&] {
            if (c.KENNZEICHNUNG.size() == 1)
                k->KENNZEICHNUNG(c.KENNZEICHNUNG.first());
            else
                k->KENNZEICHNUNG(c.KENNZEICHNUNG);
        },
        [&] { k->DATUM(std::floor(toDayCount(now))); },
        [&] { k->KOMMENTAR(c.KOMMENTAR); },
        [&] { k->RANDABSTAND(QString(), 15); },
        [&] {
            if (AUSGABE == 0) {
                k->RANDABSTAND(QStringLiteral("oben"), 7.5);
                k->RANDABSTAND(QStringLiteral("unten"), 7.5);
            }
        },
        [&] {
            k->SEITE(c.SEITE);
            k->SEITENANZAHL(c.SEITENANZAHL);
        },
        [&] { k->PROGRAMMIERER(legalTrademarks()); },
        [&] { k->PROJEKT(ctx_.PROJEKT()); },
        [&] { k->UEBERSCHRIFT(productName()); },
        [&] { k->UHRZEIT(toDayCount(now)); },
        [&] { k->keepClearOf(figureAreas(AUSGABE)); },
        [&] { k->KOPFFUSSZEILE(); },
    };
    for (const auto &s : steps)
        if (!g.step(s))
            return;
}

QList<QRectF> ResultPage::figureAreas(int AUSGABE)
{
    QList<QRectF> out;
    if (AUSGABE == 1) {
        // On the sheet each figure stands at its box's place moved by its printing offsets.
        for (const Figure &f : figures())
            if (PictureBox *box = pictureBox(QStringLiteral("pic") + f.name))
                out << boxRectMm(box).translated(f.xdl, f.ydo).adjusted(0, 0, 0, f.below);
        return out;
    }
    for (PictureBox *box : findChildren<PictureBox *>(Qt::FindDirectChildrenOnly))
        if (box != surface_ && !box->isHidden())
            out << boxRectMm(box);
    return out;
}

void ResultPage::drawingPass(const std::function<void()> &pass, Pass kind, PrintJob *job)
{
    // A working copy that refuses the frames refuses them all: one box says so for the pass.
    OneWriteFailureTold oneBox;
    std::optional<db::TransactionScope> writes;
    const db::ConnectionPtr cnn = ctx_.cnnX();
    if (cnn && cnn->isOpen()) {
        try {
            // Frame rows cleared and worked out again to what they held cost no sync; drawn
            // for paper as they are shown, they are not even written.
            writes.emplace(cnn, kind == Pass::Shown ? db::TransactionScope::Unchanged::Untouched
                                                    : db::TransactionScope::Unchanged::Discard);
        } catch (const VbError &e) {
            // A working copy another program holds past the wait would be waited for once more
            // at every frame the pass reads: it is told once, and the pass draws nothing, nor
            // does the rest of a print.
            if (e.number == err::DatabaseHeld) {
                Guard g(QStringLiteral("VB-Fehler: "), QStringLiteral("Bildrahmen"));
                g.step([&] { throw e; });
                if (job)
                    job->abandon();
                return;
            }
            // Without a transaction every frame value is written on its own, as before.
        }
    }
    pass();
    if (writes && writes->active()) {
        Guard g(QStringLiteral("VB-Fehler: "), QStringLiteral("Bildrahmen"));
        g.step([&] {
            try {
                writes->commit();
            } catch (const VbError &e) {
                if (!e.failure || kind != Pass::Shown)
                    throw;
            }
        });
    }
}

void ResultPage::redrawFigures(Pass kind)
{
    drawingPass(
        [this] {
            for (const Figure &f : figures()) {
                f.draw(0, 0, 0);
                sys::DoEvents();
            }
        },
        kind);
}

void ResultPage::DRUCKEN()
{
    PrintJob job;
    job.setName(pageTitle());
    drawingPass([&] { drucken(job, true); }, Pass::Shown, &job);
}

void ResultPage::DRUCKEN(PrintJob &job)
{
    drawingPass([&] { drucken(job, false); }, Pass::Shown, &job);
}

void ResultPage::drucken(PrintJob &job, bool endsDocument)
{
    if (job.ended() || job.abandoned())
        return;
    BusyScope busy;
    Guard g(QStringLiteral("VB-Fehler: "), printErrorTitle());
    endLooseSheet();
    job_ = &job;
    g.step([&] { job.newSheet(); });
    // A queue that takes no jobs gets nothing of the page; a print command tells it once for
    // all of its pages. Nor does a document that could not be begun, which the step told.
    if (job.abandoned()) {
        if (endsDocument)
            g.step([&] { job.raiseIfRefused(); });
        job_ = nullptr;
        return;
    }
    g.step([&] {
        if (BOKF)
            KOPFFUSS(1);
    });
    g.step([&] { sys::DoEvents(); });
    const QList<Figure> figs = figures();
    for (const Figure &f : figs) {
        g.step([&] { f.draw(1, f.xdl, f.ydo); });
        g.step([&] { sys::DoEvents(); });
    }
    // A page printed on its own is its own document; in a print command the command ends the
    // document once every chosen page is on it.
    if (endsDocument)
        g.step([&] {
            job.end();
            job.raiseIfFailed();
        });
    for (const Figure &f : figs) {
        g.step([&] { f.draw(0, 0, 0); });
        g.step([&] { sys::DoEvents(); });
    }
    g.always([&] {
        if (g.left())
            job.abandon();
        job_ = nullptr;
    });
}

} // namespace vnt
