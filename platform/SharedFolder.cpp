// One computer at a time in a folder whose locks stay on each computer: the mark of the computer
// that works there.
#include "SharedFolder.h"
#include "NotAFile.h"
#include "ScratchFile.h"
#include "errors.h"
#include "fso.h"
#include "system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vnt {

namespace {

ShareLook &look()
{
    static ShareLook l;
    return l;
}

const QString kMark = QStringLiteral(".vnt-computer");

struct Mount {
    QString point, type, source, options;
    QByteArray device;   // "major:minor"
};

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

ThisComputer thisComputer()
{
    if (look().computer)
        return look().computer();
    return {QSysInfo::machineHostName(), QSysInfo::machineUniqueId(), QSysInfo::bootUniqueId(), namespaces()};
}

// When the process started, in the kernel's ticks since boot; empty where it cannot be read. A
// process id the kernel hands out again is told apart by it.
QByteArray processStart(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    // The program's name in brackets may hold blanks and brackets of its own.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// The process a mark names has ended: none has its id, or the one that has is another. A process
// this run may not look at (another user's, where /proc hides them) still goes on.
bool processEnded(const QByteArray &pidText, const QByteArray &start)
{
    bool ok = false;
    const qint64 pid = pidText.toLongLong(&ok);
    if (!ok || pid <= 0 || pid > INT_MAX || start.isEmpty())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    const QByteArray now = processStart(pid);
    return !now.isEmpty() && now != start;
}

QByteArray deviceOf(const QString &folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    return QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
}

// What a mark says, one "key=value" a line.
QByteArray field(const QByteArray &content, const char *key)
{
    const QByteArray start = QByteArray(key) + '=';
    for (const QByteArray &line : content.split('\n'))
        if (line.startsWith(start))
            return line.mid(start.size());
    return {};
}

QByteArray readFrom(int fd)
{
    char buffer[4096];
    qsizetype done = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer + done, sizeof buffer - size_t(done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || (done += n) == qsizetype(sizeof buffer))
            break;
    }
    return QByteArray(buffer, done);
}

QByteArray readMark(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    const QByteArray content = readFrom(fd);
    ::close(fd);
    return content;
}

int lockWaiting(int fd, int how)
{
    int rc;
    do
        rc = ::flock(fd, how);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t w = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

bool sameFile(int fd, const QString &path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The lock of a run, named after its mark's token, that every process of the run holds shared
// while it works in the folder; empty where the token is none the run made.
QByteArray runLockPath(const QByteArray &made)
{
    if (made.isEmpty() || made.size() > 32
        || !std::all_of(made.begin(), made.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return {};
    const QString runs = look().runs.isEmpty() ? QStringLiteral("/dev/shm") : look().runs;
    return QFile::encodeName(runs) + "/vantrel-run-" + made;
}

int openRunLock(const QByteArray &path, bool make)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.constData(), flags);
    if (fd < 0 && errno == ENOENT && make) {
        // Every user's processes of the run take it, whatever this one's mask.
        fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0444);
        if (fd >= 0)
            ::fchmod(fd, 0444);
        else if (errno == EEXIST)
            fd = ::open(path.constData(), flags);
    }
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Takes the run's lock shared; a run taking over the mark holds it alone for an instant. -1 with
// EWOULDBLOCK where that lasts, -1 with another error where there is no lock to take.
int holdRun(const QByteArray &made)
{
    const int fd = openRunLock(runLockPath(made), true);
    if (fd < 0)
        return -1;
    for (const int wait : {0, 10, 20, 50, 100, 200, 300, 500, 500, 500}) {
        sys::Sleep(wait);
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return fd;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
    }
    ::close(fd);
    errno = EWOULDBLOCK;
    return -1;
}

// Removes the run's lock where no process of the run holds it any more.
void dropRunLock(int fd, const QByteArray &made)
{
    const QByteArray path = runLockPath(made);
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlink(path.constData());
}

// A mark of this very computer (its machine id and name), its current boot and its namespaces,
// made through another mount of the share by a run none of whose processes goes on. Everything
// else, a mark without these (of an earlier version) too, might be a run that still writes.
bool provenEnded(const QByteArray &content, const ThisComputer &me)
{
    return !me.machine.isEmpty() && !me.boot.isEmpty() && !me.spaces.isEmpty()
           && field(content, "machine") == me.machine && field(content, "host") == me.host.toUtf8()
           && field(content, "boot") == me.boot && field(content, "spaces") == me.spaces
           && processEnded(field(content, "pid"), field(content, "start"));
}

// Puts a mark taken aside back under its name, unless another was made there meanwhile.
void putBack(const QByteArray &aside, const QByteArray &path)
{
    if (renameFile(aside.constData(), path.constData(), RENAME_NOREPLACE) == 0 || errno == EEXIST)
        return;
    // A share that knows no such rename: the moment between the look and the rename is left.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        renameFile(aside.constData(), path.constData());
}

// Removes the mark at path while it says content. It is taken away under a name of this run's
// first, so that a mark made anew in the meantime, which may have the old one's inode number on a
// share, is never the one removed: it goes back under its name. A share that renames and removes
// no open file has held (the run's own open mark) closed first; it is -1 then.
bool removeSaying(const QByteArray &path, const QByteArray &content, int *held)
{
    const QByteArray aside = path + ".gone-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    const auto once = [&](const std::function<int()> &call) {
        const int rc = call();
        if (rc == 0 || errno != EBUSY)
            return rc;
        if (held && *held >= 0)
            ::close(std::exchange(*held, -1));
        return onceReleased(call);
    };
    if (readMark(QFile::decodeName(path)) != content)
        return false;
    if (once([&] { return renameFile(path.constData(), aside.constData()); }) != 0)
        return errno == ENOENT;
    if (readMark(QFile::decodeName(aside)) == content)
        return once([&] { return removeFile(aside.constData()); }) == 0;
    putBack(aside, path);
    return false;
}

}   // namespace

QByteArray OtherComputer::computer() const
{
    if (field(content, "machine").isEmpty())
        return {};
    return field(content, "machine") + '\n' + field(content, "boot") + '\n' + field(content, "device");
}

ShareLook setShareLook(ShareLook l) { return std::exchange(look(), std::move(l)); }

QString locksStayOnComputer(const QString &folder)
{
    const std::optional<Mount> m = mountOf(folder);
    return m && locksStay(*m) ? m->type : QString();
}

SharedFolder::SharedFolder(const QString &folder) : folder_(folder)
{
    const std::optional<Mount> mount = mountOf(folder);
    if (!mount || !locksStay(*mount))
        return;
    fileSystem_ = mount->type;
    const ThisComputer me = thisComputer();
    const QByteArray device = deviceOf(folder);
    mark_ = QDir(folder).filePath(kMark);
    const QByteArray path = QFile::encodeName(mark_);
    const QByteArray ours = "host=" + me.host.toUtf8() + "\nmachine=" + me.machine + "\nboot=" + me.boot
                            + "\ndevice=" + device + "\nmount=" + QFile::encodeName(mount->source) + " on "
                            + QFile::encodeName(mount->point) + "\nspaces=" + me.spaces + '\n';
    const auto isOurs = [&](const QByteArray &content) { return content.startsWith(ours); };
    // One mark a folder, made only where none is: the server alone decides that, whatever the
    // computer's own view of the folder still shows. The runs of the computer that made it share
    // it, each holding it shared; the one that leaves it last removes it. It is written whole
    // under the exclusive lock, so that no run of this computer reads it half written. It names
    // the process that made it and a token of its own, which the run's lock is named after.
    for (int attempt = 0; attempt < 40; ++attempt) {
        int fd = look().makeMark ? look().makeMark(path.constData())
                                 : ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            lockWaiting(fd, LOCK_EX);
            const QByteArray made = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
            content_ = ours + "pid=" + QByteArray::number(::getpid()) + "\nstart=" + processStart(::getpid())
                       + "\nmade=" + made + '\n';
            writeAll(fd, content_);
            shareLikeFolder(fd, folder);
            lockWaiting(fd, LOCK_SH);
            fd_ = fd;
            runFd_ = holdRun(made);
            return;
        }
        // A share may refuse to make a file that is there as it refuses what it does not allow
        // (sshfs: EPERM): only a folder that takes no file at all is one this user cannot write
        // into, so that nothing written there goes unprotected.
        const int refused = errno;
        const auto noWrite = [](int error) { return error == EACCES || error == EPERM || error == EROFS; };
        if (noWrite(refused)) {
            const int probe = folderWriteError(folder);
            if (noWrite(probe))
                return;
            if (probe != 0) {
                error_ = probe;
                return;
            }
        } else if (refused != EEXIST) {
            error_ = refused;
            return;
        }
        fd = openToLock(path);
        if (fd < 0 && errno == ENOENT) {
            // Left by the last run that held it an instant ago; or there, and not yet known here.
            sys::Sleep(std::min(10 * attempt, 200));
            continue;
        }
        if (fd < 0) {
            // A mark this user may not read still keeps this run out: it may be another
            // computer's, and nobody here can tell.
            error_ = errno;
            markUnreadable_ = error_ == EACCES || error_ == EPERM;
            return;
        }
        lockWaiting(fd, LOCK_SH);
        // Another computer's run may be writing its mark this very moment: its lock does not
        // reach this one, and the mark is read again while it is empty, a second at most.
        QByteArray content = readFrom(fd);
        for (const int wait : {10, 20, 50, 100, 200, 300, 300}) {
            if (!content.isEmpty())
                break;
            sys::Sleep(wait);
            content = readFrom(fd);
        }
        if (!sameFile(fd, mark_)) {
            ::close(fd);
            continue;
        }
        if (isOurs(content)) {
            // One of the run's processes from now on, unless a run taking the mark over has
            // removed it meanwhile: a mark made anew may have the old one's inode number.
            const int run = holdRun(field(content, "made"));
            if (!(run < 0 && errno == EWOULDBLOCK) && readMark(mark_) == content && sameFile(fd, mark_)) {
                fd_ = fd;
                runFd_ = run;
                content_ = content;
                return;
            }
            if (run >= 0)
                ::close(run);
            ::close(fd);
            continue;
        }
        ::close(fd);
        OtherComputer o;
        o.mark = mark_;
        o.content = content;
        o.host = QString::fromUtf8(field(content, "host"));
        o.mount = QFile::decodeName(field(content, "mount"));
        o.thisMachine = !me.machine.isEmpty() && !me.boot.isEmpty() && field(content, "machine") == me.machine
                        && field(content, "host") == me.host.toUtf8() && field(content, "boot") == me.boot;
        // Taken over while no process of that run can take up its lock: one that still holds it
        // keeps the mark, and so does one about to join it.
        if (provenEnded(content, me)) {
            const QByteArray made = field(content, "made");
            const int run = openRunLock(runLockPath(made), false);
            const bool free = run >= 0 && ::flock(run, LOCK_EX | LOCK_NB) == 0;
            const bool removed = free && removeMark(o);
            if (removed)
                dropRunLock(run, made);
            if (run >= 0)
                ::close(run);
            if (removed)
                continue;
        }
        other_ = o;
        return;
    }
    error_ = EAGAIN;
}

SharedFolder::~SharedFolder() { leave(); }

SharedFolder::SharedFolder(SharedFolder &&o) noexcept
    : folder_(std::move(o.folder_)), fileSystem_(std::move(o.fileSystem_)), mark_(std::move(o.mark_)),
      content_(std::move(o.content_)), fd_(std::exchange(o.fd_, -1)), runFd_(std::exchange(o.runFd_, -1)),
      error_(o.error_), markUnreadable_(o.markUnreadable_), other_(std::move(o.other_))
{}

SharedFolder &SharedFolder::operator=(SharedFolder &&o) noexcept
{
    if (this != &o) {
        leave();
        folder_ = std::move(o.folder_);
        fileSystem_ = std::move(o.fileSystem_);
        mark_ = std::move(o.mark_);
        content_ = std::move(o.content_);
        fd_ = std::exchange(o.fd_, -1);
        runFd_ = std::exchange(o.runFd_, -1);
        error_ = o.error_;
        markUnreadable_ = o.markUnreadable_;
        other_ = std::move(o.other_);
    }
    return *this;
}

void SharedFolder::leave()
{
    if (fd_ >= 0) {
        // Held by another run of this computer: its to remove. A mark that says another thing
        // than this run made or joined is another computer's, whatever file it is.
        const QByteArray path = QFile::encodeName(mark_);
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            removeSaying(path, content_, &fd_);
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }
    if (runFd_ >= 0) {
        // Left to the run's other processes while they hold it, and while the mark is there.
        if (readMark(mark_) != content_)
            dropRunLock(runFd_, field(content_, "made"));
        ::close(std::exchange(runFd_, -1));
    }
}

bool SharedFolder::removeMark(const OtherComputer &other)
{
    return removeSaying(QFile::encodeName(other.mark), other.content, nullptr);
}

void SharedFolder::raiseError() const
{
    if (!markUnreadable_)
        raiseNoScratch(error_, QDir(folder_).filePath(kMark));
    const bool en = sys::languageCode() == 1;
    const QString folder = QDir::toNativeSeparators(folder_);
    raise(err::PermissionDenied,
          accessRefusedText(QStringLiteral("die Markierung"), QStringLiteral("the mark"), mark_, true)
              + (en ? QStringLiteral("\nIt tells which computer works in the folder %1, whose file system (%2) keeps "
                                     "the locks of each computer to itself: while it cannot be read, the program "
                                     "writes nothing there. Its owner can make it readable, or remove it where the "
                                     "program works there on no other computer.")
                          .arg(folder, fileSystem_)
                    : QStringLiteral("\nSie sagt, welcher Rechner im Ordner %1 arbeitet, dessen Dateisystem (%2) die "
                                     "Sperren jedes Rechners für sich hält: solange sie nicht lesbar ist, schreibt das "
                                     "Programm dort nichts. Ihr Eigentümer kann sie lesbar machen, oder sie entfernen, "
                                     "wo das Programm dort auf keinem anderen Rechner arbeitet.")
                          .arg(folder, fileSystem_)));
}

QString SharedFolder::refusal(bool question) const
{
    if (!other_)
        return {};
    const bool en = sys::languageCode() == 1;
    const QString folder = QDir::toNativeSeparators(folder_), mark = QDir::toNativeSeparators(other_->mark);
    QString who;
    if (other_->thisMachine)
        who = en ? QStringLiteral("this computer, through another mount of the share (%1)").arg(other_->mount)
                 : QStringLiteral("diesem Rechner über eine andere Einbindung der Freigabe (%1)").arg(other_->mount);
    else if (!other_->host.isEmpty())
        who = en ? QStringLiteral("the computer %1").arg(other_->host)
                 : QStringLiteral("dem Rechner %1").arg(other_->host);
    else
        who = en ? QStringLiteral("another computer") : QStringLiteral("einem anderen Rechner");
    QString text =
        en ? QStringLiteral("The folder %1 is in use by the program on %2.\nIts file system (%3) keeps the locks of "
                            "each computer to itself: the program works there from one computer at a time, or saved "
                            "changes of one would be lost to the other.\n")
                 .arg(folder, who, fileSystem_)
           : QStringLiteral("Der Ordner %1 wird vom Programm auf %2 benutzt.\nSein Dateisystem (%3) hält die Sperren "
                            "jedes Rechners für sich: das Programm arbeitet dort von einem Rechner aus zur Zeit, "
                            "sonst gingen gespeicherte Änderungen des einen an den anderen verloren.\n")
                 .arg(folder, who, fileSystem_);
    if (question)
        text +=
            en ? QStringLiteral("Whether the program still runs there cannot be checked from here. If it has "
                                "ended there, its mark %1 can be removed.\n\nRemove the mark and go on?")
                     .arg(mark)
               : QStringLiteral("Ob das Programm dort noch läuft, lässt sich von hier aus nicht prüfen. Ist es dort "
                                "beendet, kann seine Markierung %1 entfernt werden.\n\nMarkierung entfernen und "
                                "fortfahren?")
                     .arg(mark);
    else
        text += en ? QStringLiteral("If the program has ended there, remove its mark %1.").arg(mark)
                   : QStringLiteral("Ist das Programm dort beendet, entfernen Sie seine Markierung %1.").arg(mark);
    return text;
}

}   // namespace vnt
