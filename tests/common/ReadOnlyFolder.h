// A folder made read only while a run works in it, as a share remounted or a disk an error made
// read only: the folder bound onto itself, that binding remounted read only.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

namespace vnt::test {

// The folder, bound onto itself read only while the object lives; nothing where this process may
// mount nothing. Files opened for writing before stay writable through their descriptors, as
// those of a run stay open on a disk remounted read only; what the folder's name reaches is not.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder) : folder_(QFile::encodeName(folder))
    {
        if (::mount(folder_.constData(), folder_.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        bound_ = true;
        readOnly_ = ::mount(nullptr, folder_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (bound_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    bool readOnly() const { return readOnly_; }

private:
    QByteArray folder_;
    bool bound_ = false, readOnly_ = false;
};

}   // namespace vnt::test
