// Another session's write into a database, on a thread of its own, that holds the database's
// lock in its sync of one of the database's files (as a slow disk or a large project would)
// until released: what a session meets that waits for that lock longer than its wait lasts.
#pragma once

#include "common/HookedFiles.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/errors.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vnt::test {

class HeldWrite {
public:
    // The write of source over target, held at its sync of target (rollback mode) or of its
    // log (WAL mode); returns once it is held there.
    HeldWrite(const QString &source, const QString &target, bool wal)
        : held_(QFile::encodeName(target) + (wal ? "-wal" : ""))
    {
        installHookedFiles({.beforeSync = [this](const char *name, int) {
                               if (std::this_thread::get_id() != writer_.load() || !name || held_ != name)
                                   return SQLITE_OK;
                               std::unique_lock<std::mutex> lock(m_);
                               reached_ = true;
                               changed_.notify_all();
                               changed_.wait(lock, [this] { return released_; });
                               return SQLITE_OK;
                           }},
                           true);
        thread_ = std::thread([this, source, target] {
            writer_ = std::this_thread::get_id();
            try {
                outcome_ = db::writeDatabaseOver(source, target, db::kWhateverItHolds, &written_);
            } catch (const VbError &e) {
                error_ = e.description;
            }
            std::lock_guard<std::mutex> lock(m_);
            reached_ = true;   // a write that never got as far holds nothing
            changed_.notify_all();
        });
        std::unique_lock<std::mutex> lock(m_);
        EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(30), [this] { return reached_; }));
    }
    ~HeldWrite() { release(); }
    HeldWrite(const HeldWrite &) = delete;
    HeldWrite &operator=(const HeldWrite &) = delete;

    // Lets the write go on to its end; what came of it (nothing where it failed: the test fails).
    std::optional<db::Overwrite> release()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            released_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) {
            thread_.join();
            installHookedFiles({}, true);
            EXPECT_EQ(error_, QString()) << error_.toStdString();
        }
        return outcome_;
    }
    qint64 written() const { return written_; }

private:
    QByteArray held_;
    std::atomic<std::thread::id> writer_{};
    std::mutex m_;
    std::condition_variable changed_;
    bool reached_ = false, released_ = false;
    std::optional<db::Overwrite> outcome_;
    qint64 written_ = -1;
    QString error_;
    std::thread thread_;
};

} // namespace vnt::test
