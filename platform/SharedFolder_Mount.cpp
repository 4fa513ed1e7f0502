// Which folders keep their locks on each computer, by the mount table, and the computer the run
// believes it runs on.
#include "SharedFolder_Shared.h"
#include "platform/door/Door.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utility>
#include <vector>

namespace vnt {

namespace shared_folder {

ShareLook &look()
{
    static ShareLook l;
    return l;
}

int openFolder(const QString &path)
{
    PathRefusal why;
    const door::Folder held = door::folder(path, &why);
    if (!held) {
        errno = why.error != 0 ? why.error : EPERM;
        return -1;
    }
    return ::fcntl(held.fd(), F_DUPFD_CLOEXEC, 0);
}

namespace {

// The mount table escapes blanks and the like as octal \ooo.
QString unescaped(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(c);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

std::vector<Mount> mounts()
{
    QByteArray table;
    if (look().mountTable) {
        table = look().mountTable();
    } else {
        QFile f(QStringLiteral("/proc/self/mountinfo"));
        if (f.open(QIODevice::ReadOnly))
            table = f.readAll();
    }
    std::vector<Mount> out;
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (dash < 6 || dash + 2 >= fields.size())
            continue;
        Mount m;
        m.id = fields[0];
        m.device = fields[2];
        m.point = unescaped(fields[4]);
        m.type = QString::fromUtf8(fields[dash + 1]);
        m.source = unescaped(fields[dash + 2]);
        m.options = QString::fromUtf8(fields[5]);
        if (dash + 3 < fields.size())
            m.options += QLatin1Char(',') + QString::fromUtf8(fields[dash + 3]);
        out.push_back(m);
    }
    return out;
}

// The namespaces a process sees mounts and processes through: two containers of one machine
// differ in them.
QByteArray namespaces()
{
    const QString mnt = QFile::symLinkTarget(QStringLiteral("/proc/self/ns/mnt"));
    const QString pid = QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid"));
    if (mnt.isEmpty() || pid.isEmpty())
        return {};
    return QFileInfo(mnt).fileName().toUtf8() + ' ' + QFileInfo(pid).fileName().toUtf8();
}

}   // namespace

// The mount the folder lies on: the last of those mounted at the longest part of its path.
std::optional<Mount> mountOf(const QString &folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        return std::nullopt;
    std::optional<Mount> found;
    for (const Mount &m : mounts()) {
        const bool under =
            m.point == QLatin1String("/") || path == m.point || path.startsWith(m.point + QLatin1Char('/'));
        if (under && (!found || m.point.size() >= found->point.size()))
            found = m;
    }
    return found;
}

// Where the kernel keeps the locks of the file system on this computer alone: FUSE does for every
// file system it serves that takes no locks itself (sshfs, smbnetfs, ...), NFS without its lock
// service or with local locks, SMB with byte-range locks off, and 9p.
bool locksStay(const Mount &m)
{
    const QStringList options = m.options.split(QLatin1Char(','));
    const auto has = [&](const char *o) { return options.contains(QLatin1String(o)); };
    if (m.type == QLatin1String("fuse") || m.type.startsWith(QLatin1String("fuse.")))
        return true;
    if (m.type == QLatin1String("nfs") || m.type == QLatin1String("nfs4"))
        return has("nolock") || has("local_lock=all") || has("local_lock=posix") || has("local_lock=flock");
    if (m.type == QLatin1String("cifs") || m.type == QLatin1String("smb3"))
        return has("nobrl");
    return m.type == QLatin1String("9p");
}

ThisComputer thisComputer()
{
    if (look().computer)
        return look().computer();
    return {QSysInfo::machineHostName(), QSysInfo::machineUniqueId(), QSysInfo::bootUniqueId(), namespaces()};
}

QByteArray deviceOf(const QString &folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    return QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
}

}   // namespace shared_folder

using namespace shared_folder;

ShareLook setShareLook(ShareLook l) { return std::exchange(look(), std::move(l)); }

QString locksStayOnComputer(const QString &folder)
{
    const std::optional<Mount> m = mountOf(folder);
    return m && locksStay(*m) ? m->type : QString();
}

}   // namespace vnt
