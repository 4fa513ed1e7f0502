// The cut of a list of record names.
#include "drawing/RecordList.h"

namespace vnt {

QString cutRecordList(const QStringList &names, double room, const std::function<double(const QString &)> &width)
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
    if (!cut)
        return all;
    // The count must fit beside the names kept, so the names give way to it.
    const QString more = QStringLiteral(", ... (insgesamt %1)").arg(names.size());
    QString kept = names.first();
    for (qsizetype k = 1; k < names.size(); ++k) {
        const QString longer = kept + QStringLiteral(", ") + names[k];
        if (width(longer + more) > room)
            break;
        kept = longer;
    }
    return kept + more;
}

QString cutRecordList(const QStringList &names, int characters)
{
    return cutRecordList(names, characters, [](const QString &s) { return double(s.size()); });
}

} // namespace vnt
