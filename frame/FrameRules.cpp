// The frame's window-free rules.
#include "FrameRules.h"
#include "platform/NumberFormat.h"

namespace vnt {

// Each pass drops everything up to the next separator, so the path loses one leading folder at a
// time. For "/aaaa/bbbb/cccc/dddd/e" (22 characters), the first pass leaves
// "aaaa/bbbb/cccc/dddd/e" (21) and the second "/bbbb/cccc/dddd/e" (17), giving " ...
// /bbbb/cccc/dddd/e".
QString shortenedProjectPath(const QString &path)
{
    constexpr int limit = 20;
    QString s = path;
    if (s.size() <= limit)
        return s;
    int i = 2;   // positions count from 1
    while (s.size() > limit) {
        if (i < 1 || i > s.size())
            return path;   // no folder boundary left: show it whole
        s = s.mid(i - 1);
        // The search starts at index 2, past the leading separator the remainder now begins with.
        // When no separator is found, indexOf gives -1, so i becomes 0 and the next pass returns
        // the whole path.
        i = s.indexOf(QLatin1Char('/'), 2) + 1;   // first separator at or after position 3
    }
    return QStringLiteral(" ... ") + s;
}

float sizeInMegabytes(int64_t bytes)
{
    // For example, 1,550,000 bytes gives 1.55, rounded half to even to one decimal.
    return float(RoundHalfEven(double(bytes) / 1000000.0, 1));
}

QString megabytesText(float megabytes, const QString &decimalSign)
{
    QString s = QString::number(RoundHalfEven(double(megabytes), 1), 'f', 1);
    if (s.endsWith(QLatin1String(".0")))
        s.chop(2);
    // A small negative size rounds to "-0.0", which the chop above has already cut to "-0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    s.replace(QLatin1Char('.'), decimalSign);
    return s;
}

QString compactionFilePath(const QString &workingDatabase)
{
    // Without a separator, slash is -1: the folder is empty and the whole string is the name. For
    // example, "d/Proj.MDB" becomes "d/ProjTEMP.mdb".
    const int slash = workingDatabase.lastIndexOf(QLatin1Char('/'));
    const QString folder = workingDatabase.left(slash + 1);
    QString name = workingDatabase.mid(slash + 1);
    if (name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
        name.chop(4);
    return folder + name + QStringLiteral("TEMP.mdb");
}

QString runLockPath(const QString &workingDatabase)
{
    const int slash = workingDatabase.lastIndexOf(QLatin1Char('/'));
    QString name = workingDatabase.mid(slash + 1);
    if (name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
        name.chop(4);
    // For example, "/d/Proj.mdb" gives "/d/.Proj.lock".
    return workingDatabase.left(slash + 1) + QLatin1Char('.') + name + QStringLiteral(".lock");
}

float compactionGain(float before, float after, int64_t bytesBefore, int64_t bytesAfter)
{
    // For example, 10 MB before and 7.5 MB after gives 25.0.
    if (before != 0.0f)
        return float(RoundHalfEven(double(float((before - after) * 100.0f / before)), 1));
    if (bytesBefore > 0)
        return float(RoundHalfEven(double(bytesBefore - bytesAfter) * 100.0 / double(bytesBefore), 1));
    return 0.0f;
}

QString shortenedCredits(const QString &credits)
{
    if (credits.size() <= 50)
        return credits;
    // Index 49 is the 50th character, so a comma in that very place counts.
    const int comma = credits.indexOf(QLatin1Char(','), 49);   // at or after character 50
    if (comma < 0)
        return credits;
    return credits.left(comma + 1) + QStringLiteral(" ...");
}

namespace {

QString recordsLine(const QString &head, const QStringList &names, bool english)
{
    if (names.isEmpty())
        return head + (english ? QStringLiteral(": no record") : QStringLiteral(": kein Datensatz"));
    const QString count =
        names.size() == 1
            ? (english ? QStringLiteral("1 record") : QStringLiteral("1 Datensatz"))
            : QString::number(names.size()) + (english ? QStringLiteral(" records") : QStringLiteral(" Datensätze"));
    // A box is read, not scrolled: a project's worth of names would push its button off the screen.
    constexpr int room = 200;
    QString list = names.first();
    for (qsizetype k = 1; k < names.size(); ++k) {
        // The 2 is the room for the ", " separator. The first name is always kept whole, even past
        // the room; the count before the list stays exact.
        if (list.size() + names[k].size() + 2 > room) {
            list += QStringLiteral(", ...");
            break;
        }
        list += QStringLiteral(", ") + names[k];
    }
    return head + QStringLiteral(": ") + count + QStringLiteral(" (") + list + QLatin1Char(')');
}

} // namespace

QString recordsDoneNote(const QString &doneHead, const QStringList &done, const QString &notDoneHead,
                        const QStringList &notDone, bool english)
{
    return recordsLine(doneHead, done, english) + QLatin1Char('\n') + recordsLine(notDoneHead, notDone, english);
}

int languageCodeFor(const QString &iso639)
{
    // Only the exact lower-case "en" counts; "en_US" gets 3.
    if (iso639 == QLatin1String("en"))
        return 1;
    return 3;
}

AutostartLayout autostartLayout(float W, float H, const AutostartSizes &s)
{
    AutostartLayout l;
    // The frame keeps 1% of the width free on each side. At W = 12000, fraWidth is 11760 and
    // fraLeft is 120.
    l.fraWidth = W * 0.98f;
    l.fraLeft = (W - l.fraWidth) / 2;
    l.logoHeight = s.fraHeight * 0.85f;
    l.logoTop = s.fraHeight * 0.1f;
    l.logoLeft = l.fraWidth - s.logoWidth - l.logoTop / 2;
    l.titleLeft = (W - s.titleWidth) / 2;
    l.titleTop = (H - s.titleHeight) / 2.75f;
    l.subtitleLeft = (W - s.subtitleWidth) / 2;
    l.subtitleTop = l.titleTop + s.subtitleHeight * 1.15f;
    // The photo sits 1000 twips in from the right and bottom edges, moved down by the height of
    // the release line.
    l.photoLeft = W - s.photoWidth - 1000;
    l.photoTop = H - s.photoHeight - 1000 + s.versionTextHeight;
    l.versionTop = H - 1000;
    l.versionLeft = 200;
    // The bar sits three bar heights above the release line.
    l.barTop = l.versionTop - 3 * s.barHeight;
    l.barLeft = 200;
    l.barWidth = W / 4;
    return l;
}

} // namespace vnt
