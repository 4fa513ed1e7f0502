// What lies at a name where a regular file belongs, told to the user.
#include "NotAFile.h"
#include "errors.h"
#include "platform/db/DatabaseHeader.h"
#include "platform/door/Door.h"
#include "system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace vnt {

QString notAFileText(const QString &path, bool followLink)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat at {};
    if (::lstat(name.constData(), &at) != 0 || S_ISREG(at.st_mode))
        return {};
    if (followLink && S_ISLNK(at.st_mode) && (::stat(name.constData(), &at) != 0 || S_ISREG(at.st_mode)))
        return {};
    return PathRefusal{PathRefusal::NotAFile, path, {}, at.st_uid, at.st_mode}.text();
}

void raiseIfNotAFile(const QString &path)
{
    // What lies behind another user's link is none of the program's business: the link is named.
    if (const PathRefusal refused = door::linkRefusal(path))
        refused.raise();
    if (const QString text = notAFileText(path, true); !text.isEmpty())
        raiseFailure(FailureKind::NotAFile, err::PathFileAccessError, text);
}

QString databaseFileInTheWay(const QString &path)
{
    // What the door refused the engine there (another user's link on the way, a second name) is
    // what lay in the way, whatever the names look like now.
    if (const PathRefusal refused = door::engineRefusal(path))
        return refused.text();
    if (const QString text = notAFileText(path, true); !text.isEmpty())
        return text;
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString real = file.isEmpty() ? path : file;
    for (const char *suffix : db::kCompanionSuffixes)
        if (const QString text = notAFileText(real + QLatin1String(suffix), false); !text.isEmpty())
            return text;
    return {};
}

} // namespace vnt
