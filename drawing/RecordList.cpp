// The cut of a list of record names.
#include "drawing/RecordList.h"

#include <algorithm>

namespace vnt {

namespace {

// The cut of a list `total` names long, of which names holds the first, in their order.
QString cutOf(const QStringList &names, qsizetype total, double room,
              const std::function<double(const QString &)> &width)
{
    if (names.isEmpty())
        return {};
    // A list that fits as it is measured name by name is shown whole, as it always was.
    QString all = names.first();
    bool cut = false;
    for (qsizetype k = 1; k < names.size() && !cut; ++k) {
        if (width(all + names[k] + QLatin1Char(',')) > room)
            cut = true;
        else
            all += QStringLiteral(", ") + names[k];
    }
    if (!cut && total <= names.size())
        return all;
    // The count must fit beside the names kept, so the names give way to it.
    const QString more = QStringLiteral(", ... (insgesamt %1)").arg(total);
    QString kept = names.first();
    for (qsizetype k = 1; k < names.size(); ++k) {
        const QString longer = kept + QStringLiteral(", ") + names[k];
        if (width(longer + more) > room)
            break;
        kept = longer;
    }
    return kept + more;
}

double characters(const QString &s) { return double(s.size()); }

}   // namespace

QString cutRecordList(const QStringList &names, double room, const std::function<double(const QString &)> &width)
{
    return cutOf(names, names.size(), room, width);
}

QString cutRecordList(const QStringList &names, int room) { return cutOf(names, names.size(), room, characters); }

QString cutRecordList(const QStringList &firstNames, qsizetype total, int room)
{
    return cutOf(firstNames, std::max(total, firstNames.size()), room, characters);
}

} // namespace vnt
