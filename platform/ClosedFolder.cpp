// A folder on the way to a file that this user may not enter, told as that.
#include "ClosedFolder.h"
#include "FailureTexts.h"
#include "errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt {

QString closedFolderOnTheWay(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += QLatin1Char('/') + parts[i];
        const QByteArray name = QFile::encodeName(folder);
        struct stat st {};
        if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return {};   // no folder there: the way ends, which the caller tells
        if (::faccessat(AT_FDCWD, name.constData(), X_OK, AT_EACCESS) == 0)
            continue;
        return errno == EACCES ? folder : QString();
    }
    return {};
}

void raiseIfFolderClosed(const QString &path)
{
    if (const QString folder = closedFolderOnTheWay(path); !folder.isEmpty())
        raiseFailure(FailureKind::AccessRefused, err::PermissionDenied,
                     texts::folderClosed(folder, QDir::cleanPath(QDir(path).absolutePath())));
}

}   // namespace vnt
