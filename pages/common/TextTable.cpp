// The table procedure every result page draws its text tables with.
#include "pages/common/TextTable.h"

#include "drawing/clsTABELLE.h"
#include "pages/common/ResultPage.h"
#include "platform/Guard.h"
#include "platform/errors.h"

#include <QScrollBar>

namespace vnt {

namespace {

// The title, on paper with the rows it shows of a longer body.
QString titleOf(const TextTable &t, const clsTABELLE &x)
{
    // An undimensioned body counts as no rows, so its title never gets a row range.
    const int rows = t.body.dimensioned() ? t.body.rows() : 0;
    // A range is added only on a printer object whose rows shown are fewer than all: with 100
    // rows, EEZ 20 and ELZ 59 the title ends "(Zeilen 21 bis 60 von 100)"; with EEZ 0 and ELZ 99
    // it stays bare.
    if (t.printedRowsInTitle && x.EOBJEKT() && x.EOBJEKT()->isPrinter() && rows > 0
        && (x.EEZ() > 0 || x.ELZ() < rows - 1))
        return t.title + QStringLiteral(" (Zeilen %1 bis %2 von %3)").arg(x.EEZ() + 1).arg(x.ELZ() + 1).arg(rows);
    return t.title;
}

} // namespace

// OBJ 0 draws into the table's own box, OBJ 1 onto the figure sheet; any other OBJ redraws with
// the table object the slot already holds.
void ResultPage::drawTable(const TextTable &t, int OBJ, float XDL, float YDO, bool clear)
{
    DrawingScope busy(*this);
    Guard guard(QStringLiteral("VB-Fehler: "),
                t.errorTitle.isEmpty() ? QStringLiteral("Bild ") + QString::number(t.number) : t.errorTitle);
    PictureBox *box = pictureBox(t.box);
    QScrollBar *bar = scrollBar(t.scrollBar);
    FigureSlot &slot = figureSlot(t.number);
    // Each failed step has had its error box from the guard, and the drawing stops there.
    if (OBJ == 0 && clear && !guard.step([&] { clearBox(box); }))
        return;
    // A redraw that has no object of its own yet draws into its box, over what the box shows,
    // on the pages that allow it.
    if (OBJ != 0 && OBJ != 1 && !slot.tabelle && redrawWithoutObjectIntoBox())
        OBJ = 0;
    // Only OBJ 0 and 1 make a fresh table object and drop the earlier sheet; other values without
    // an object end in error 91 at the first step.
    if ((OBJ == 0 || OBJ == 1) && !guard.step([&] {
            slot.tabelle = std::make_unique<clsTABELLE>();
            slot.sheet.reset();
        }))
        return;
    clsTABELLE *x = slot.tabelle.get();
    const auto step = [&](const std::function<void()> &f) {
        return guard.step([&] {
            if (!x)
                vnt::raise(91);
            f();
        });
    };
    // On the sheet the table stands at the box's millimetre corner plus the offsets: box left 20
    // and XDL 5 give EXDL 25.
    if (!step([&] {
            if (OBJ == 0) {
                x->EOBJEKT(box);
                x->EXDL(0);
                x->EYDO(0);
            } else if (OBJ == 1) {
                slot.sheet = figureSheet();
                x->EOBJEKT(slot.sheet.get());
                const QRectF mm = boxRectMm(box);
                x->EXDL(mm.left() + XDL);
                x->EYDO(mm.top() + YDO);
            }
        }))
        return;
    // The scroll bar is bound only to a fresh object; a redraw keeps the binding it has.
    if ((OBJ == 0 || OBJ == 1) && !step([&] {
            if (!box)
                vnt::raise(91);
            x->EYBALKEN(bar, *box);
        }))
        return;
    // The title step follows the body step, so titleOf reads EEZ and ELZ as they are after the
    // body is set.
    const std::function<void()> steps[] = {
        [&] {
            x->ERZ(0.5);
            x->ERL(t.marginLeft);
            x->ERO(7);
            x->ERU(t.marginBottom);
        },
        [&] {
            x->ELSB(t.widths);
            x->ELGIT(t.rules);
            x->ELGITLEER(t.ruleGaps);
            x->EZA(1);
            x->ELA(t.alignments);
            x->ELFORMAT(t.formats);
            x->setScientificFormat(t.scientificFormat);
            x->setKeyColumns(t.keyColumns);
            x->setPaperRoom(t.paperRoom);
        },
        [&] { x->LINIENEINSTELLUNGEN(0, 0, 0); },
        [&] { x->SCHRIFTEINSTELLUNGEN(QString(), 7, 0, 0, 0, 0); },
        [&] {
            x->TABELLE(t.head, 0);
            if (t.headAloneWithoutRows && t.body.dimensioned() && t.body.rows() == 0) {
                if (OBJ == 0 && bar)
                    bar->hide();
            } else {
                x->TABELLE(t.body, 1);
            }
        },
        [&] { x->SCHRIFTEINSTELLUNGEN(QString(), 0, -1, 0, 0, 0); },
        [&] { x->TITEL(Variant(titleOf(t, *x))); },
        [&] { x->SCHRIFTEINSTELLUNGEN(QString(), int16_t(t.footnoteSize), 0, 0, 0, 0); },
        [&] { x->FUSSNOTE(Variant(t.footnote)); },
        [&] { x->SCHRIFTEINSTELLUNGEN(QString(), 0, 0, 0, 0, 0); },
    };
    for (const auto &s : steps)
        if (!step(s))
            return;
    // Only the screen box is flushed; the sheet is left as it is.
    if (OBJ == 0 && box)
        box->surface().flush();
}

} // namespace vnt
