// Another program that rewrites the preset file one consistent state per commit, and commits its
// next state as each statement of a page's connection begins to run: between any two reads the
// page makes, as no timing could place it.
#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace vnt::test {

class RewrittenPresets {
public:
    // state(n) is the SQL that turns the file into its state n; state 0 is made at once.
    RewrittenPresets(const db::ConnectionPtr &page, std::function<QString(int)> state)
        : page_(page->handle()), state_(std::move(state))
    {
        // No wait for a file the page holds: the commit is refused at once and rolled back.
        EXPECT_EQ(sqlite3_open_v2(page->path().toUtf8().constData(), &writer_, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_TRUE(commit(0));
        sqlite3_trace_v2(page_, SQLITE_TRACE_STMT, &RewrittenPresets::onStatement, this);
    }
    ~RewrittenPresets()
    {
        sqlite3_trace_v2(page_, 0, nullptr, nullptr);
        sqlite3_close(writer_);
    }
    RewrittenPresets(const RewrittenPresets &) = delete;
    RewrittenPresets &operator=(const RewrittenPresets &) = delete;

    int state() const { return state_n_; }   // the state the file holds now
    int committed() const { return committed_; }   // states committed beside the page's reads
    int refused() const { return refused_; }       // commits the page's hold on the file refused

private:
    static int onStatement(unsigned, void *self, void *, void *)
    {
        auto *me = static_cast<RewrittenPresets *>(self);
        if (me->commit(me->state_n_ + 1))
            ++me->committed_;
        else
            ++me->refused_;
        return 0;
    }
    bool commit(int n)
    {
        const QByteArray sql = (QStringLiteral("BEGIN IMMEDIATE;") + state_(n) + QStringLiteral(";COMMIT;")).toUtf8();
        if (sqlite3_exec(writer_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_exec(writer_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        state_n_ = n;
        return true;
    }

    sqlite3 *page_;
    sqlite3 *writer_ = nullptr;
    std::function<QString(int)> state_;
    int state_n_ = -1, committed_ = 0, refused_ = 0;
};

} // namespace vnt::test
