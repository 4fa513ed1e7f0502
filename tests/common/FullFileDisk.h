// A full disk under the files the program writes for the user (printouts, documents, screen
// copies): it takes `room` more bytes of each file and cuts a longer one there, as a disk that
// fills up while the file is written does. Destruction frees the disk again.
#pragma once

#include "platform/WholeFile.h"

namespace vnt::test {

class FullFileDisk {
public:
    explicit FullFileDisk(qint64 room) : previous_(setDiskRoom([room](const QString &) { return room; })) {}
    ~FullFileDisk() { setDiskRoom(previous_); }
    FullFileDisk(const FullFileDisk &) = delete;
    FullFileDisk &operator=(const FullFileDisk &) = delete;

private:
    DiskRoom previous_;
};

} // namespace vnt::test
