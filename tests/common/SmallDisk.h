// A small file system of a chosen type in an image file, mounted on a loop device for the life of
// the object and filled to a chosen room: a real disk for the tests of what a full one does.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vnt::test {

namespace smalldisk {

inline int run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A small file system of the type given in an image file, mounted on a loop device for the life of
// the object: ext4 and ext2 (which cannot allocate ahead) of 1 kB blocks, btrfs (which writes every
// block anew unless a file is marked to be written in place), xfs (which needs room to make a file);
// `why` says what the machine did not allow.
class SmallDisk {
public:
    SmallDisk(const QString &folder, const QString &type)
        : image_(folder + QStringLiteral("/disk.img")), mount_(folder + QStringLiteral("/disk"))
    {
        if (::geteuid() != 0) {
            why_ = QStringLiteral("mounting a loop device needs root");
            return;
        }
        const bool ext = type.startsWith(QLatin1String("ext"));
        // btrfs makes no file system under about 110 MB, xfs none under 300 MB; the image is sparse,
        // and filled by an allocation that writes nothing.
        QFile image(image_);
        QString output;
        if (!QDir().mkpath(mount_) || !image.open(QIODevice::WriteOnly)
            || !image.resize(qint64(ext                            ? 8
                                    : type == QLatin1String("xfs") ? 320
                                                                   : 128)
                             << 20)) {
            why_ = QStringLiteral("no image file");
            return;
        }
        image.close();
        QStringList options = ext ? QStringList{QStringLiteral("-q"),   QStringLiteral("-F"), QStringLiteral("-b"),
                                                QStringLiteral("1024"), QStringLiteral("-m"), QStringLiteral("0")}
                                  : QStringList{QStringLiteral("-q"), QStringLiteral("-f")};
        if (run(QStringLiteral("mkfs.") + type, options + QStringList{image_}, &output) != 0) {
            why_ = QStringLiteral("mkfs.") + type + QStringLiteral(" failed (is its package installed?): ") + output;
            return;
        }
        if (run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image_, mount_}, &output)
            != 0) {
            why_ = QStringLiteral("no loop device could be mounted: ") + output;
            return;
        }
        mounted_ = true;
        fillsByWrites_ = type == QLatin1String("btrfs") || type == QLatin1String("xfs");
    }
    ~SmallDisk()
    {
        if (mounted_ && run(QStringLiteral("umount"), {mount_}) != 0)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), mount_});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    QString why() const { return why_; }
    QString path(const QString &name) const { return mount_ + QLatin1Char('/') + name; }

    // Fills the disk but for about `bytes`; what is free then.
    long long leaveFree(long long bytes)
    {
        if (fillsByWrites_)
            return leaveFreeOfWrites(bytes);
        const QString filler = path(QStringLiteral("filler"));
        QFile::remove(filler);
        const long long room = free();
        if (room > bytes) {
            const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            // ext2 allocates no blocks ahead: they are written, and the blocks that keep track of
            // them take more room, given back at the end.
            if (fd >= 0 && ::fallocate(fd, 0, 0, off_t(room - bytes)) != 0) {
                static const char zeros[65536] = {};
                for (long long at = 0; at < room - bytes;) {
                    const ssize_t n = ::write(fd, zeros, size_t(std::min<long long>(sizeof zeros, room - bytes - at)));
                    if (n <= 0)
                        break;
                    at += n;
                }
                for (int trim = 0; trim < 8 && free() < bytes; ++trim) {
                    struct stat st {};
                    if (::fstat(fd, &st) != 0
                        || ::ftruncate(fd, std::max<off_t>(0, st.st_size - (bytes - free()))) != 0)
                        break;
                }
            }
            if (fd >= 0)
                ::close(fd);
        }
        return free();
    }
    void freeAll()
    {
        QFile::remove(path(QStringLiteral("filler")));
        QFile::remove(path(QStringLiteral("kept")));
        ::sync();   // btrfs gives the room back only once the removal is committed
    }

private:
    long long free() const
    {
        ::sync();
        struct statvfs s {};
        return ::statvfs(QFile::encodeName(mount_).constData(), &s) == 0 ? (long long)s.f_bavail * s.f_bsize : 0;
    }

    // btrfs and xfs tell more room than they let a file take (what they keep back for themselves),
    // and btrfs cuts no file on a full disk: `bytes` are written first, the disk is filled by writes until it takes
    // no more, and then those first bytes are removed. What the file system tells is free then.
    long long leaveFreeOfWrites(long long bytes)
    {
        const QString filler = path(QStringLiteral("filler")), kept = path(QStringLiteral("kept"));
        QFile::remove(filler);
        QFile::remove(kept);
        ::sync();
        static const char ones[65536] = {1};
        const auto write = [](const QString &file, long long length) {
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            for (size_t chunk = sizeof ones; fd >= 0 && chunk >= 512; chunk /= 2) {
                for (; length >= (long long)chunk && ::write(fd, ones, chunk) == ssize_t(chunk); length -= chunk) {
                }
                ::fsync(fd);
            }
            if (fd >= 0)
                ::close(fd);
        };
        write(kept, bytes);
        write(filler, 1LL << 40);
        QFile::remove(kept);
        return free();
    }

    QString image_, mount_, why_;
    bool mounted_ = false;
    bool fillsByWrites_ = false;
};

}   // namespace smalldisk

using smalldisk::SmallDisk;

}   // namespace vnt::test
