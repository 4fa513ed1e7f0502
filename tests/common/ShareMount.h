// A folder as the program would see it on a share whose locks stay on each computer (sshfs, by
// default), and the computer the program believes it runs on, for the lifetime of the object: the
// mount table shows the folder mounted from a server, and `computer` can be changed to act as
// another computer. Two computers on one folder are two such objects' computers in turn. The runs'
// locks of the computers lie in a folder of the object's own.
#pragma once

#include "platform/SharedFolder.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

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
        table = "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                "77 1 "
                + deviceText(root) + " / " + QFile::encodeName(QFileInfo(root).canonicalFilePath()) + " rw,nosuid - "
                + type + " server:/srv/vantrel " + options + "\n";
        previous_ = setShareLook(
            {.mountTable = [this] { return table; }, .computer = [this] { return computer; }, .runs = runs.path()});
    }
    ~ShareMount() { setShareLook(previous_); }
    ShareMount(const ShareMount &) = delete;
    ShareMount &operator=(const ShareMount &) = delete;

    ThisComputer computer = kComputerA;
    QByteArray table;
    QTemporaryDir runs;

private:
    ShareLook previous_;
};

}   // namespace vnt::test
