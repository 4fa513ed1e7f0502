// Another program holding a database locked past every wait of the program: an exclusive
// transaction of its own, kept while the object lives or until released. Every wait of the
// program lasts `limitMs` by a clock of the test's that moves a millisecond each time a wait
// looks at it (the waits' sleeps are instant in tests), so that waits() tells how many waits the
// program sat through, with no real time passing.
#pragma once

#include "platform/db/Database.h"
#include "platform/errors.h"

#include <QString>

#include <atomic>

namespace vnt::test {

class HeldFile {
public:
    explicit HeldFile(const QString &path, int limitMs = 100)
        : limit_(limitMs), previousLimit_(db::setBusyWaitLimit(limitMs)),
          previousClock_(db::setWaitClock([this] { return ++now_; })), holder_(db::openDatabase(path))
    {
        try {
            raiseDatabaseHeld(path, (limitMs + 999) / 1000);
        } catch (const VbError &e) {
            text_ = e.description;
        }
        holder_->Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~HeldFile()
    {
        release();
        db::setWaitClock(previousClock_);
        db::setBusyWaitLimit(previousLimit_);
    }
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    void release()
    {
        if (!holder_)
            return;
        holder_->Execute(QStringLiteral("ROLLBACK"));
        holder_.reset();
    }
    // What the program says of the file once a wait for it gave up.
    const QString &text() const { return text_; }
    // How many waits ran to their limit, or as good as: each ends after about limitMs looks.
    int waits() const { return int((now_.load() + limit_ / 2) / limit_); }

private:
    int limit_;
    int previousLimit_;
    db::WaitClock previousClock_;
    std::atomic<qint64> now_{0};
    QString text_;
    db::ConnectionPtr holder_;
};

}   // namespace vnt::test
