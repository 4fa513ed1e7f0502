// What lies at a name where a regular file belongs, told to the user.
#include "NotAFile.h"
#include "errors.h"
#include "system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vnt {

namespace {

QString kindOf(mode_t mode, bool en)
{
    if (S_ISFIFO(mode))
        return en ? QStringLiteral("a named pipe (FIFO)") : QStringLiteral("eine benannte Pipe (FIFO)");
    if (S_ISDIR(mode))
        return en ? QStringLiteral("a folder") : QStringLiteral("ein Ordner");
    if (S_ISLNK(mode))
        return en ? QStringLiteral("a symbolic link") : QStringLiteral("eine symbolische Verknüpfung");
    if (S_ISSOCK(mode))
        return en ? QStringLiteral("a socket") : QStringLiteral("ein Socket");
    return en ? QStringLiteral("a device") : QStringLiteral("ein Gerät");
}

} // namespace

QString ownerName(uid_t uid)
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString accessRefusedText(const QString &whatGerman, const QString &whatEnglish, const QString &path, bool reading)
{
    struct stat at {};
    const QString owner =
        ::lstat(QFile::encodeName(path).constData(), &at) == 0 ? ownerName(at.st_uid) : QStringLiteral("?");
    const QString shown = QDir::toNativeSeparators(path);
    if (sys::languageCode() == 1)
        return QStringLiteral("This user may not %1 %2 %3 (owner: %4).")
            .arg(reading ? QStringLiteral("read") : QStringLiteral("write"), whatEnglish, shown, owner);
    return reading ? QStringLiteral("Dieser Benutzer darf %1 %2 (Eigentümer: %3) nicht lesen.").arg(whatGerman, shown, owner)
                   : QStringLiteral("Dieser Benutzer darf in %1 %2 (Eigentümer: %3) nicht schreiben.")
                         .arg(whatGerman, shown, owner);
}

QString notAFileText(const QString &path, bool followLink)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat at {};
    if (::lstat(name.constData(), &at) != 0 || S_ISREG(at.st_mode))
        return {};
    if (followLink && S_ISLNK(at.st_mode) && (::stat(name.constData(), &at) != 0 || S_ISREG(at.st_mode)))
        return {};
    const bool en = sys::languageCode() == 1;
    const QString kind = kindOf(at.st_mode, en), owner = ownerName(at.st_uid);
    return en ? QStringLiteral("%1 is no file but %2 (owner: %3). The program opens nothing there and leaves it as it "
                               "is; it does not belong there and has to be removed before the program can go on.")
                    .arg(path, kind, owner)
              : QStringLiteral("%1 ist keine Datei, sondern %2 (Eigentümer: %3). Das Programm öffnet dort nichts und "
                               "lässt es, wie es ist; es gehört nicht dorthin und muss entfernt werden, bevor das "
                               "Programm weiterarbeiten kann.")
                    .arg(path, kind, owner);
}

void raiseIfNotAFile(const QString &path)
{
    if (const QString text = notAFileText(path, true); !text.isEmpty())
        raise(err::PathFileAccessError, text);
}

QString databaseFileInTheWay(const QString &path)
{
    if (const QString text = notAFileText(path, true); !text.isEmpty())
        return text;
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString real = file.isEmpty() ? path : file;
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (const QString text = notAFileText(real + QLatin1String(suffix), false); !text.isEmpty())
            return text;
    return {};
}

} // namespace vnt
