// A full disk under the files the program writes for the user (printouts, documents, screen
// copies): it takes `room` more bytes of each file and cuts a longer one there, as a disk that
// fills up while the file is written does. Destruction frees the disk again.
//
// By default the cut comes once the writer is done, so the writer never sees a write fail. A
// disk that RefusesWrites fails the writes themselves past `room` bytes, as a real full disk
// does, which is what leaves a writer (the printer's PDF output) in a failed state of its own.
// It does so for every file the process writes, so it belongs to tests in which nothing but the
// file for the user is written while it lives.
#pragma once

#include "platform/WholeFile.h"

#include <csignal>
#include <sys/resource.h>

namespace vnt::test {

class FullFileDisk {
public:
    enum Mode { CutsWhenWritten, RefusesWrites };
    explicit FullFileDisk(qint64 room, Mode mode = CutsWhenWritten)
        : previous_(setDiskRoom([room](const QString &) { return room; }))
    {
        if (mode != RefusesWrites)
            return;
        refusing_ = getrlimit(RLIMIT_FSIZE, &limit_) == 0;
        if (!refusing_)
            return;
        // A write past the limit fails with EFBIG, as one on a full disk fails with ENOSPC; the
        // signal the system also sends would end the test.
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = limit_;
        full.rlim_cur = rlim_t(room);
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullFileDisk()
    {
        if (refusing_) {
            setrlimit(RLIMIT_FSIZE, &limit_);
            std::signal(SIGXFSZ, previousSignal_);
        }
        setDiskRoom(previous_);
    }
    FullFileDisk(const FullFileDisk &) = delete;
    FullFileDisk &operator=(const FullFileDisk &) = delete;

private:
    DiskRoom previous_;
    bool refusing_ = false;
    rlimit limit_{};
    void (*previousSignal_)(int) = SIG_DFL;
};

} // namespace vnt::test
