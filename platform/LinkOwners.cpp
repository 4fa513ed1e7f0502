// The trust rule's looks, as the door keeps it.
#include "LinkOwners.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vnt {

PathRefusal refusedLink(const QString &path) { return door::linkRefusal(path); }

PathRefusal refusedOwnFolder(const QString &folder) { return door::ownFolderRefusal(folder); }

PathRefusal refusedSecondName(const QString &path, const QString &other)
{
    // A link that leads to the other is plain to see, and one name given twice is no second one.
    struct stat a {}, b {};
    if (::lstat(QFile::encodeName(path).constData(), &a) != 0 || ::lstat(QFile::encodeName(other).constData(), &b) != 0
        || !S_ISREG(a.st_mode) || !S_ISREG(b.st_mode))
        return {};
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino
        || QFileInfo(path).canonicalFilePath() == QFileInfo(other).canonicalFilePath())
        return {};
    return {PathRefusal::SecondName, path, other, a.st_uid};
}

void raiseIfRefused(const PathRefusal &refusal)
{
    if (refusal)
        refusal.raise();
}

} // namespace vnt
