#include "LinkOwners.h"
#include "NotAFile.h"
#include "errors.h"
#include "system.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt {

namespace {

// The system follows no more links than this on one way; past it the open fails by itself.
constexpr int kMostLinks = 40;

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

void putFirst(std::deque<QByteArray> &rest, const QByteArray &way)
{
    const QByteArrayList names = way.split('/');
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        if (!it->isEmpty() && *it != ".")
            rest.push_front(*it);
}

bool followable(const struct stat &link, const QByteArray &folder)
{
    const uid_t me = ::geteuid();
    if (link.st_uid == me || link.st_uid == 0)
        return true;
    struct stat in {};
    return ::lstat(folder.constData(), &in) == 0 && in.st_uid == link.st_uid;
}

// Walks the way to path name by name as the system would, each link checked before it is
// followed. reached: the real path the way led to, as far as it could be looked at.
PathRefusal walk(const QString &path, QByteArray *reached)
{
    QByteArray way = QFile::encodeName(path);
    if (!way.startsWith('/'))
        way = joined(QFile::encodeName(QDir::currentPath()), way);
    std::deque<QByteArray> rest;
    putFirst(rest, way);
    QByteArray at("/");
    int links = 0;
    bool whole = true;
    while (!rest.empty()) {
        const QByteArray name = rest.front();
        rest.pop_front();
        if (name == "..") {
            at = parentOf(at);
            continue;
        }
        const QByteArray next = joined(at, name);
        struct stat st {};
        if (::lstat(next.constData(), &st) != 0) {
            whole = false;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            at = next;
            continue;
        }
        if (!followable(st, at))
            return {PathRefusal::OthersLink, QFile::decodeName(next), {}, st.st_uid};
        char target[PATH_MAX + 1];
        const ssize_t size = ::readlink(next.constData(), target, PATH_MAX);
        if (size <= 0 || ++links > kMostLinks) {
            whole = false;
            break;
        }
        const QByteArray to(target, size);
        if (to.startsWith('/'))
            at = "/";
        putFirst(rest, to);
    }
    if (reached)
        *reached = whole ? at : QByteArray();
    return {};
}

} // namespace

PathRefusal refusedLink(const QString &path) { return walk(path, nullptr); }

PathRefusal refusedOwnFolder(const QString &folder)
{
    QByteArray real;
    if (PathRefusal r = walk(folder, &real))
        return r;
    struct stat st {};
    if (real.isEmpty() || ::lstat(real.constData(), &st) != 0)
        return {};   // not there: made by this user, as the user's own
    const QString name = QFile::decodeName(real);
    if (!S_ISDIR(st.st_mode))
        return {PathRefusal::NotAFolder, name, {}, st.st_uid};
    if (st.st_uid != ::geteuid())
        return {PathRefusal::OthersFolder, name, {}, st.st_uid};
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return {PathRefusal::OthersMayWrite, name, {}, st.st_uid};
    return {};
}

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

QString PathRefusal::text() const
{
    const bool en = sys::languageCode() == 1;
    const QString whose = ownerName(owner);
    switch (kind) {
    case None: return {};
    case OthersLink:
        return en ? QStringLiteral("%1 is a link of user %2. It belongs neither to you nor to the owner of the folder it "
                                   "stands in: the program does not follow it, and writes nothing through it.")
                        .arg(name, whose)
                  : QStringLiteral("%1 ist ein Verweis des Benutzers %2. Er gehört weder Ihnen noch dem Besitzer des "
                                   "Ordners, in dem er steht: das Programm folgt ihm nicht und schreibt nichts durch ihn.")
                        .arg(name, whose);
    case OthersFolder:
        return en ? QStringLiteral("Your folder %1 belongs to user %2, not to you: the program keeps nothing of yours there.")
                        .arg(name, whose)
                  : QStringLiteral("Ihr Ordner %1 gehört dem Benutzer %2, nicht Ihnen: das Programm legt dort nichts von "
                                   "Ihnen ab.")
                        .arg(name, whose);
    case OthersMayWrite:
        return en ? QStringLiteral("Your folder %1 (of user %2) may be written by other users too: the program keeps "
                                   "nothing of yours there until only you may write it (chmod go-w %1).")
                        .arg(name, whose)
                  : QStringLiteral("In Ihren Ordner %1 (des Benutzers %2) dürfen auch andere Benutzer schreiben: das "
                                   "Programm legt dort nichts von Ihnen ab, bis nur Sie darin schreiben dürfen "
                                   "(chmod go-w %1).")
                        .arg(name, whose);
    case NotAFolder:
        return en ? QStringLiteral("Your folder %1 is no folder but a file of user %2: the program keeps nothing of yours "
                                   "there.")
                        .arg(name, whose)
                  : QStringLiteral("Ihr Ordner %1 ist kein Ordner, sondern eine Datei des Benutzers %2: das Programm "
                                   "legt dort nichts von Ihnen ab.")
                        .arg(name, whose);
    case SecondName:
        return en ? QStringLiteral("%1 is a second name of %2 (a hard link; the file is user %3's): the one cannot be "
                                   "copied into the other, and the program writes into neither.")
                        .arg(name, other, whose)
                  : QStringLiteral("%1 ist ein zweiter Name der Datei %2 (ein harter Verweis; die Datei gehört dem "
                                   "Benutzer %3): die eine lässt sich nicht in die andere kopieren, und das Programm "
                                   "schreibt in keine.")
                        .arg(name, other, whose);
    }
    return {};
}

void raiseIfRefused(const PathRefusal &refusal)
{
    if (refusal)
        raise(err::PermissionDenied, refusal.text());
}

void keepToOwner(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)))
        ::fchmod(fd, st.st_mode & 07777 & ~mode_t(S_IWGRP | S_IWOTH));
    ::close(fd);
}

} // namespace vnt
