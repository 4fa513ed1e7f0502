// A disk with no room for the shared memory of one database in WAL mode, while the object lives:
// the room maker of the program's file layer refuses it, as a full disk of small blocks does.
#pragma once

#include "platform/db/FileLayer.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>

namespace vnt::test {

class NoRoomFor {
public:
    explicit NoRoomFor(const QString &database) : before_(db::setRoomMaker(noRoomForRefused))
    {
        refusedShm() = QFile::encodeName(database) + "-shm";
    }
    ~NoRoomFor() { db::setRoomMaker(before_); }
    NoRoomFor(const NoRoomFor &) = delete;
    NoRoomFor &operator=(const NoRoomFor &) = delete;

private:
    static QByteArray &refusedShm()
    {
        static QByteArray path;
        return path;
    }
    static int noRoomForRefused(int, const char *path, long long) { return refusedShm() == path ? ENOSPC : 0; }

    db::RoomMaker before_;
};

}   // namespace vnt::test
