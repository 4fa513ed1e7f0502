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
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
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

}   // namespace vnt::test
