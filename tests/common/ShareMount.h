// A folder as the program would see it on a share whose locks stay on each computer (sshfs, by
// default), and the computer the program believes it runs on, for the lifetime of the object: the
// mount table shows the folder mounted from a server, and `computer` can be changed to act as
// another computer. Two computers on one folder are two such objects' computers in turn. The runs'
// locks of the computers lie in a folder of the object's own. Also the folder's mark as tests read
// and plant it.
#pragma once

#include "common/FileBytes.h"
#include "platform/SharedFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vnt::test {

inline const ThisComputer kComputerA{QStringLiteral("rechner-a"), "machine-a", "boot-a1", "mnt:[1] pid:[2]"};
inline const ThisComputer kComputerB{QStringLiteral("rechner-b"), "machine-b", "boot-b1", "mnt:[1] pid:[2]"};

inline QByteArray deviceText(const QString &folder)
{
    struct stat st {};
    ::stat(QFile::encodeName(folder).constData(), &st);
    return QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
}

class ShareMount {
public:
    explicit ShareMount(const QString &root, QByteArray type = "fuse.sshfs", QByteArray options = "rw,user_id=0")
    {
        mountLine_ = "\n77 1 " + deviceText(root) + ' ';
        table = "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw" + mountLine_ + "/ "
                + QFile::encodeName(QFileInfo(root).canonicalFilePath()) + " rw,nosuid - " + type
                + " server:/srv/vantrel " + options + "\n";
        previous_ = setShareLook(
            {.mountTable = [this] { return table; }, .computer = [this] { return computer; }, .runs = runs.path()});
    }
    ~ShareMount() { setShareLook(previous_); }
    // The share unmounted and mounted again at the same place, as under a running session: a
    // mount of another number and device.
    void remount()
    {
        const QByteArray again =
            "\n" + QByteArray::number(++remounts_ + 200) + " 1 0:" + QByteArray::number(remounts_ + 200) + ' ';
        table.replace(mountLine_, again);
        mountLine_ = again;
    }
    ShareMount(const ShareMount &) = delete;
    ShareMount &operator=(const ShareMount &) = delete;

    ThisComputer computer = kComputerA;
    QByteArray table;
    QTemporaryDir runs;

private:
    ShareLook previous_;
    QByteArray mountLine_;   // the start of the share's line in the table: its number, parent and device
    int remounts_ = 0;
};

// The folder's mark, as the program makes it and as an earlier version made it.
inline QStringList marksIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".vnt-computer*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

inline QString markPath(const QString &folder) { return folder + QStringLiteral("/.vnt-computer"); }

// The file that says what the folder's mark says: the one in the mark's folder, or an earlier
// version's mark, a file.
inline QString markFile(const QString &folder)
{
    const QString mark = markPath(folder);
    const QStringList inside = QDir(mark).entryList(QDir::Files | QDir::Hidden);
    return QFileInfo(mark).isDir() && inside.size() == 1 ? mark + QLatin1Char('/') + inside[0] : mark;
}

inline QByteArray markIn(const QString &folder)
{
    QFile f(markFile(folder));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray markField(const QByteArray &content, const char *key)
{
    for (const QByteArray &line : content.split('\n'))
        if (line.startsWith(QByteArray(key) + '='))
            return line.mid(qstrlen(key) + 1);
    return {};
}

// Puts a mark saying content in place of the folder's, as a run makes it (a folder with a file
// named after the token it names), or as an earlier version made it (a file).
inline void putMark(const QString &folder, const QByteArray &content, bool asFile = false)
{
    const QString mark = markPath(folder);
    QDir(mark).removeRecursively();
    QFile::remove(mark);
    if (asFile) {
        put(mark, content);
        return;
    }
    QDir().mkdir(mark);
    QByteArray token = markField(content, "made");
    if (token.isEmpty() || !std::all_of(token.begin(), token.end(), [](char c) { return std::isxdigit(c); }))
        token = "0";
    put(mark + QLatin1Char('/') + QString::fromLatin1(token), content);
}

// A folder served by sshfs the way the README mounts a share for all users of a computer: one
// mount with allow_other, whose server (the system's SFTP server, started by the mount itself
// rather than over the network) runs as kServerAccount, so that every file there shows that
// account as its owner, whoever made it. `why` says what the machine did not allow.
class SshfsShare {
public:
    static constexpr uid_t kServerAccount = 1000;

    explicit SshfsShare(const QString &folder)
        : server_(folder + QStringLiteral("/server")), mount_(folder + QStringLiteral("/mnt"))
    {
        const QString sshfs = QStandardPaths::findExecutable(QStringLiteral("sshfs"));
        QString sftp;
        for (const char *candidate : {"/usr/lib/openssh/sftp-server", "/usr/lib/sftp-server"})
            if (QFileInfo(QString::fromLatin1(candidate)).isExecutable())
                sftp = QString::fromLatin1(candidate);
        if (::geteuid() != 0)
            why_ = QStringLiteral("mounting a share for all users needs root");
        else if (sshfs.isEmpty() || sftp.isEmpty())
            why_ = QStringLiteral("no sshfs or SFTP server installed");
        if (!why_.isEmpty())
            return;
        // The server account must reach its folder: every folder on the way lets it pass.
        for (QString up = folder; up.size() > 1 && up != QDir::tempPath(); up = QFileInfo(up).path()) {
            struct stat st {};
            if (::stat(QFile::encodeName(up).constData(), &st) == 0 && !(st.st_mode & S_IXOTH))
                ::chmod(QFile::encodeName(up).constData(), (st.st_mode & 07777) | S_IXOTH);
        }
        QDir().mkpath(server_);
        QDir().mkpath(mount_);
        ::chown(QFile::encodeName(server_).constData(), kServerAccount, kServerAccount);
        const QString script = folder + QStringLiteral("/server.sh");
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) {
            why_ = QStringLiteral("no script for the server");
            return;
        }
        f.write(QStringLiteral("#!/bin/sh\nexec setpriv --reuid=%1 --regid=%1 --clear-groups %2\n")
                    .arg(kServerAccount)
                    .arg(sftp)
                    .toLocal8Bit());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(sshfs, {QStringLiteral("-o"),
                        QStringLiteral("ssh_command=%1,allow_other,dir_cache=no,attr_timeout=0,entry_timeout=0").arg(script),
                        QStringLiteral("server:") + server_, mount_});
        mounted_ = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!mounted_)
            why_ = QStringLiteral("sshfs did not mount: ") + QString::fromLocal8Bit(p.readAll());
    }
    ~SshfsShare()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(mount_).constData(), MNT_DETACH);
    }
    SshfsShare(const SshfsShare &) = delete;
    SshfsShare &operator=(const SshfsShare &) = delete;

    QString why() const { return why_; }
    // The folder as the computer's users see it.
    QString path() const { return mount_; }

private:
    QString server_, mount_, why_;
    bool mounted_ = false;
};

}   // namespace vnt::test
