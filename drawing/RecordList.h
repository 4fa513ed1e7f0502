// The names of the records a page speaks of, cut to the room a header line or a window title
// has. Both say the same records the same way, so one rule serves both.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vnt {

// The names joined by ", " as far as they fit `room`, measured by `width`; the first name is
// always taken whole. Where names are left out, the list ends with ", ..." and says how many
// records there are in all, so that a reader of a cut list still knows what is compared.
QString cutRecordList(const QStringList &names, double room, const std::function<double(const QString &)> &width);
// The same for a text that has no width of its own to fill (a window title, a tooltip): the room
// counted in characters, about as many as the header's line holds on paper. A list of every name
// would grow with the project, and the window system measures such a text at every change.
inline constexpr int kRecordListCharacters = 200;
QString cutRecordList(const QStringList &names, int characters = kRecordListCharacters);
// The same where only the first names of a list `total` names long are at hand, in their order:
// however short the names, the cut of kRecordListCharacters keeps fewer than kRecordNamesKept.
inline constexpr int kRecordNamesKept = kRecordListCharacters / 2 + 3;
QString cutRecordList(const QStringList &firstNames, qsizetype total, int characters);

} // namespace vnt
