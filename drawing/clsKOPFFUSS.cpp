// Header and footer of a result page.
#include "drawing/clsKOPFFUSS.h"

#include "drawing/Markup.h"
#include "drawing/RecordList.h"
#include "platform/Guard.h"
#include "platform/errors.h"

#include <QDateTime>
#include <algorithm>
#include <QPointer>
#include <QWidget>

namespace vnt {

// Every drawing step reaches the target through here, so a call before AUSGABEOBJEKT raises 91
// instead of using a null pointer.
Surface &clsKOPFFUSS::target() const
{
    if (!target_)
        raise(91);
    return *target_;
}

void clsKOPFFUSS::AUSGABEOBJEKT(Surface &RAHMENOBJEKT, Surface &EOBJEKT)
{
    // Only the pointer is kept, so the frame surface must outlive the last KOPFFUSSZEILE; its size
    // is read when drawing, not now.
    Surface *frame = &RAHMENOBJEKT;
    AUSGABEOBJEKT([frame] { return frame->sizeMm(); }, EOBJEKT);
}

void clsKOPFFUSS::AUSGABEOBJEKT(const QWidget &RAHMENOBJEKT, Surface &EOBJEKT)
{
    // QPointer turns null when the widget is destroyed, so a later size request raises 91 instead
    // of reading a deleted widget.
    const QPointer<const QWidget> frame(&RAHMENOBJEKT);
    Surface *t = &EOBJEKT;
    AUSGABEOBJEKT(
        [frame, t] {
            if (!frame)
                raise(91);
            // Widget pixels divided by the target's pixels per millimetre give millimetres; for
            // example, 800×600 px at 4 px/mm gives 200×150 mm.
            return QSizeF(frame->width(), frame->height()) / t->pixelsPerMm();
        },
        EOBJEKT);
}

void clsKOPFFUSS::AUSGABEOBJEKT(std::function<QSizeF()> RAHMENOBJEKT, Surface &EOBJEKT)
{
    // Every surface measures in millimetres, so one target unit is one millimetre; the factors
    // stay so that the margins and the 9-mm record line are converted in one place.
    const QSizeF mm = EOBJEKT.sizeMm();
    // Raising before any assignment leaves a previous binding intact when the new target has no
    // size.
    if (mm.width() <= 0 || mm.height() <= 0)
        raise(err::DivisionByZero);
    frame_ = std::move(RAHMENOBJEKT);
    target_ = &EOBJEKT;
    mmprox_ = 1;
    mmproy_ = 1;
    margins_ = {15 / mmproy_, 15 / mmproy_, 15 / mmprox_, 15 / mmprox_};
    // This must come after target_ is set, because the font setting goes through target().
    SCHRIFTEINSTELLUNGEN(QString(), 0, 0, 0, 0, 0);
}

void clsKOPFFUSS::KENNZEICHNUNG(const VariantList &list)
{
    // An empty list raises and keeps the previous names; the names are collected locally and
    // assigned only at the end.
    if (list.isEmpty())
        raise(err::SubscriptOutOfRange);
    QStringList out;
    for (const Variant &v : list)
        out.append(v.toString());
    kennzeichnungen_ = out;
}

void clsKOPFFUSS::KENNZEICHNUNG(const Variant &v)
{
    kennzeichnungen_ = QStringList{v.toString()};
}

void clsKOPFFUSS::RANDABSTAND(const QString &LAGE, double value)
{
    // The factors stay 0 until AUSGABEOBJEKT, so setting a margin before binding raises
    // DivisionByZero.
    if (mmprox_ == 0 || mmproy_ == 0)
        raise(err::DivisionByZero);
    // The comparison is case-sensitive, so "Oben" falls through and sets all four margins.
    if (LAGE == QLatin1String("oben"))
        margins_.top = value / mmproy_;
    else if (LAGE == QLatin1String("unten"))
        margins_.bottom = value / mmproy_;
    else if (LAGE == QLatin1String("links"))
        margins_.left = value / mmprox_;
    else if (LAGE == QLatin1String("rechts"))
        margins_.right = value / mmprox_;
    else
        margins_ = {value / mmproy_, value / mmproy_, value / mmprox_, value / mmprox_};
}

void clsKOPFFUSS::SCHRIFTEINSTELLUNGEN(const QString &SCHRIFTART, int SCHRIFTGROESSE, int FETT, int UNTERSTRICHEN,
                                       int KURSIV, qint64 FARBE)
{
    Guard g(QStringLiteral("VB-Fehler:"), QStringLiteral("Schrifteinstellungen"));
    g.step([&] { applyFontSetting(target(), fonts_, SCHRIFTART, SCHRIFTGROESSE, FETT, UNTERSTRICHEN, KURSIV, FARBE); });
}

void clsKOPFFUSS::TEXTAUSGABE(double X, double Y, const QString &TEXT, int ARX, int ARY)
{
    Guard g(QStringLiteral("VB-Fehler: "), QStringLiteral("Sub TEXT, Klassenmodul clsGRAFIK"));
    Surface *t = nullptr;
    // t stays null when the step fails, and both checks stop before painting.
    if (!g.step([&] { t = &target(); }) || !t)
        return;
    MarkupPainterOptions opt;
    // These options differ from the table's text output, which turns the Greek shift on.
    opt.greekShift = false;
    opt.printerCharShift = true;
    paintMarkup(*t, fonts_, X, Y, TEXT, ARX, ARY, opt, g);
}

void clsKOPFFUSS::KOPFFUSSZEILE()
{
    Guard g(QStringLiteral("VB-Fehler: "), QStringLiteral("Kopffuß-Zeile"));

    double WF = 0, HF = 0;
    // target() runs first so that an unbound target raises before frame_ is asked; the size is
    // read once and shared by header and footer.
    if (!g.step([&] {
            target();
            if (!frame_)
                raise(91);
            const QSizeF f = frame_();
            WF = f.width();
            HF = f.height();
        }))
        return;
    // The footer is drawn only when every header step succeeded.
    if (!drawHeader(g, WF))
        return;
    drawFooter(g, WF, HF);
}

bool clsKOPFFUSS::recordNames(Guard &g, double WF, QString &label, QString &ident)
{
    const Margins m = margins_;
    double room = 0;
    // The default list holds one empty string, so it also gives "Datensatz".
    if (!g.step([&] { label = kennzeichnungen_.size() == 1 ? QStringLiteral("Datensatz") : QStringLiteral("Datensätze"); }))
        return false;
    if (!g.step([&] {
            FontSpec f = target().font();
            f.size = 10;
            target().setFont(f);
            // For example, with WF 210, margins of 15 and a 20-wide label, room is 160.
            room = WF - m.left - m.right - target().textWidth(label);
        }))
        return false;
    return g.step([&] {
        // Widths are measured in the 10-point font set in the previous step, so the two steps must
        // stay in this order.
        ident = cutRecordList(kennzeichnungen_, room, [this](const QString &s) { return target().textWidth(s); });
    });
}

bool clsKOPFFUSS::drawHeader(Guard &g, double WF)
{
    const Margins m = margins_;
    QString label, ident;
    double h16 = 0, h10 = 0, xp = 0;
    if (!recordNames(g, WF, label, ident))
        return false;
    if (!g.step([&] {
            SCHRIFTEINSTELLUNGEN(QString(), 16, -1, 0, 0, 0);
            TEXTAUSGABE(m.left, m.top, ueberschrift_, 0, 0);
            h16 = target().textHeight(ueberschrift_);
        }))
        return false;
    // With mmproy_ at 1, the record line sits 9 mm below the top margin.
    const double recordY = m.top + 9 / mmproy_;
    if (!g.step([&] {
            SCHRIFTEINSTELLUNGEN(QString(), 10, 0, 0, 0, 0);
            // Without fitting names, the record line is skipped, but h10 is still measured for the
            // lines below.
            if (!ident.isEmpty())
                TEXTAUSGABE(m.left, recordY, label + QLatin1Char(' ') + ident, 0, 0);
            h10 = target().textHeight(ident);
        }))
        return false;
    // The comment line starts one and a half 10-point line heights below the record line.
    if (!g.step([&] { drawComment(WF, recordY + 1.5 * h10); }))
        return false;
    // yr + h10 equals m.top + h16; for example, a top of 15, h16 of 6 and h10 of 4 give yr 17.
    const double yr = m.top + h16 - h10;
    if (!g.step([&] {
            const QString project = QStringLiteral("Projekt ") + projekt_;
            // Subtracting the text's width makes the project name end at the right margin.
            xp = WF - m.right - target().textWidth(project);
            TEXTAUSGABE(xp, yr, project, 0, 0);
        }))
        return false;
    return g.step([&] {
        // When ebokfs_ is false, no page number is drawn.
        if (!ebokfs_)
            return;
        const QString page = QStringLiteral("Seite %1/%2").arg(seite_).arg(seitenanzahl_);
        // Subtracting the width of fifteen spaces plus the page text leaves a fifteen-space gap
        // before the project name.
        TEXTAUSGABE(xp - target().textWidth(QString(15, QLatin1Char(' ')) + page), yr, page, 0, 0);
    });
}

void clsKOPFFUSS::drawComment(double WF, double y)
{
    if (kommentar_.isEmpty())
        return;
    // The comment has one line: below it the figures begin, so a long comment is cut
    // where the header's room ends rather than run over them or off the sheet.
    const Margins m = margins_;
    const double bottom = y + target().textHeight(kommentar_);
    double right = WF - m.right;
    // An area narrows the room when it overlaps the comment line vertically and starts right of
    // the left margin; an area beginning at 120 ends the room at 119.
    for (const QRectF &a : clear_)
        if (a.top() < bottom && a.bottom() > y && a.left() > m.left && a.right() > m.left)
            right = std::min(right, a.left() - 1 / mmprox_);
    const Surface &t = target();
    TEXTAUSGABE(m.left, y,
                markup::fitToRoom(kommentar_, right - m.left, [&t](const QString &s) { return t.textWidth(s); }), 0, 0);
}

// Two lines per column, the second below the bottom margin line.
void clsKOPFFUSS::drawFooter(Guard &g, double WF, double HF)
{
    const Margins m = margins_;
    double yb = 0, h7 = 0;
    if (!g.step([&] {
            SCHRIFTEINSTELLUNGEN(QString(), 7, 0, 0, 0, 0);
            // Both footer rows hang from the bottom margin line: the second row starts one 7-point
            // line height lower.
            yb = HF - m.bottom;
            h7 = target().textHeight(programmierer_);
        }))
        return;
    if (!g.step([&] {
            const QString author = QStringLiteral("Programmentwicklung: ") + programmierer_;
            const double xc = WF - m.right - std::max(target().textWidth(copyright_), target().textWidth(author));
            TEXTAUSGABE(xc, yb, author, 0, 2);
            TEXTAUSGABE(xc, yb + h7, copyright_, 0, 2);
        }))
        return;
    if (!g.step([&] {
            // This is the midpoint between the margins; 210, 15 and 15 give 105.
            const double xm = (WF + m.left - m.right) / 2;
            TEXTAUSGABE(xm, yb, Variant::date(datum_).toString(), 1, 2);
            // uhrzeit_ is a day count and is shown only as hours and minutes.
            TEXTAUSGABE(xm, yb + h7, fromDayCount(uhrzeit_).time().toString(QStringLiteral("HH:mm")), 1, 2);
        }))
        return;
    // The editor has one line at the left margin.
    g.step([&] { TEXTAUSGABE(m.left, yb, QStringLiteral("Bearbeiter: ") + bearbeiter_, 0, 2); });
}

} // namespace vnt
