// A folder whose file system, as the program's file layer sees it, may refuse a page of a mapped
// file written there its room afterwards (as btrfs may, where a snapshot shares its blocks), for
// the life of the object: the engine gets the shared memory of a database in WAL mode there for
// reading only. What lies elsewhere is seen as before.
#pragma once

#include "platform/db/FileLayer.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <unistd.h>

namespace vnt::test {

class RoomNotKept {
public:
    explicit RoomNotKept(const QString &folder)
    {
        state().folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath());
        state().before = db::setRoomKept(&look);
    }
    ~RoomNotKept()
    {
        db::setRoomKept(state().before);
        state().folder.clear();
    }
    RoomNotKept(const RoomNotKept &) = delete;
    RoomNotKept &operator=(const RoomNotKept &) = delete;

private:
    struct State {
        QByteArray folder;
        db::RoomKept before = nullptr;
    };
    static State &state()
    {
        static State s;
        return s;
    }
    static bool look(int fd)
    {
        char self[64], name[4096];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(self, name, sizeof name);
        const QByteArray path(name, n > 0 ? int(n) : 0);
        const QByteArray &folder = state().folder;
        if (path == folder || path.startsWith(folder + '/'))
            return false;
        return state().before(fd);
    }
};

}   // namespace vnt::test
