// A named pipe another user planted where the program wants a file. Nothing the program does may
// wait on it: should the program still hold it open for reading once the work had seconds to end
// (an open that waits for a writer, a read that waits for data), its other end is opened and
// closed again, which lets the program go on, and the test is told so instead of hanging for good.
#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vnt::test {

class PlantedFifo {
public:
    explicit PlantedFifo(const QString &path, std::chrono::milliseconds grace = std::chrono::seconds(3))
        : path_(QFile::encodeName(path))
    {
        made_ = ::mkfifo(path_.constData(), 0666) == 0;
        watch_ = std::thread([this, grace] {
            const auto from = std::chrono::steady_clock::now();
            while (!stop_.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (std::chrono::steady_clock::now() - from < grace)
                    continue;
                // Opened without waiting, the writing end opens only where a reader has the pipe.
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    held_ = true;
                    ::close(fd);
                }
            }
        });
    }
    ~PlantedFifo() { stop(); }
    PlantedFifo(const PlantedFifo &) = delete;
    PlantedFifo &operator=(const PlantedFifo &) = delete;

    bool made() const { return made_; }
    // Ends the watch; whether the program held the pipe open past the grace.
    bool stop()
    {
        stop_ = true;
        if (watch_.joinable())
            watch_.join();
        return held_;
    }
    bool heldSomeone() const { return held_; }

private:
    QByteArray path_;
    bool made_ = false;
    std::atomic<bool> stop_{false}, held_{false};
    std::thread watch_;
};

} // namespace vnt::test
