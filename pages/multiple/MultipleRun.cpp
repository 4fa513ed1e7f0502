// The run shared by the pages of a multiple evaluation.
#include "pages/multiple/MultipleRun.h"

#include "drawing/RecordList.h"
#include "pages/multiple/AggregationDataStep.h"
#include "pages/multiple/MultiplePage.h"
#include "platform/ui.h"

#include <utility>

namespace vnt {

void MultipleRun::join(MultiplePage *page)
{
    if (page && !pages().contains(page))
        pages_.append(page);
}

QList<MultiplePage *> MultipleRun::pages() const
{
    QList<MultiplePage *> out;
    for (const QPointer<MultiplePage> &p : pages_)
        if (p)
            out.append(p.data());
    return out;
}

namespace {

// Names the records without results, as many as a box can show, and says what they need.
QString withoutResultsText(const QStringList &names)
{
    const QString list = cutRecordList(names, 400, [](const QString &s) { return double(s.size()); });
    return (names.size() == 1 ? QString::fromUtf8("Dieser Datensatz hat noch keine Ergebnisse und fehlt in der "
                                                 "Auswertung:\n")
                              : QString::fromUtf8("Diese Datensätze haben noch keine Ergebnisse und fehlen in der "
                                                 "Auswertung:\n"))
           + list + QString::fromUtf8("\nSie müssen zuerst berechnet werden (Auswerten, Neuberechnen).");
}

} // namespace

void MultipleRun::noSectionFound()
{
    if (noSectionTold_)
        return;
    noSectionTold_ = true;
    QString text = QString::fromUtf8("Achtung! Es wurde für keine der angegebenen\nKombinationen ein Abschnitt gefunden!\n"
                                     "Die Auswertung wird daher abgebrochen.");
    if (!withoutResults_.isEmpty()) {
        text += QStringLiteral("\n\n") + withoutResultsText(withoutResults_);
        leftOutTold_ = true;
    }
    ui::MsgBox(text, ui::vbOKOnly, ui::programTitle());
}

void MultipleRun::recordsWithoutResultsLeftOut()
{
    if (leftOutTold_ || withoutResults_.isEmpty())
        return;
    leftOutTold_ = true;
    ui::MsgBox(withoutResultsText(withoutResults_), ui::vbOKOnly, QStringLiteral("HINWEIS!"));
}

QStringList MultipleRun::comparedRecords(const QStringList &active) const
{
    // Names need not be unique: of two records of one name, one may be left out and the
    // other compared, so each left-out name takes away one occurrence only.
    QStringList out = active;
    for (const QString &name : withoutResults_)
        if (const qsizetype at = out.indexOf(name); at >= 0)
            out.removeAt(at);
    return out;
}

void MultipleRun::keepUnstoredSums(const multiple::PageSums &sums)
{
    unstored_ = std::make_shared<const multiple::PageSums>(sums);
}

namespace {

MultipleRun::ResultsBegin &resultsBeginning()
{
    static MultipleRun::ResultsBegin begin;
    return begin;
}

} // namespace

MultipleRun::ResultsBegin MultipleRun::setResultsBegin(ResultsBegin begin)
{
    return std::exchange(resultsBeginning(), std::move(begin));
}

void MultipleRun::resultsBegin()
{
    if (const ResultsBegin &begin = resultsBeginning())
        begin();
}

void MultipleRun::grossNetChanged(int16_t VZ, MultiplePage *from)
{
    for (MultiplePage *p : pages())
        if (p != from)
            p->grossNetChanged(VZ);
}

} // namespace vnt
