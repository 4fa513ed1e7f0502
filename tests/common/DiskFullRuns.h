// A user's operation run again and again on a disk that fails at its first write, then at its
// second, and so on, until the operation no longer reaches the failing write: after each failed
// run the test checks what the database holds, and that the user saw one box about the disk.
// The operation is repeated as a user would after freeing space: from what the window still
// holds, so the last run shows that nothing typed was lost.
#pragma once

#include "common/ExpectedTexts.h"
#include "common/FullDisk.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vnt::test {

// Answers each box by a rule instead of a script, since how many questions a run asks depends
// on where the disk failed. Records every box; restores the previous sink when it ends.
class RuleBoxes : public ui::BoxSink {
public:
    // The answer to a box that is not the disk's, or 0 for one the operation must not show.
    std::function<int(const ui::BoxRecord &)> answer;
    std::function<int(QDialog &)> modal;
    // The answer to an input box, which the operation must not show without it.
    std::function<QString(const ui::BoxRecord &)> input;
    std::function<bool(ui::PrintRequest &)> print;   // the print dialog; none: cancelled
    std::vector<ui::BoxRecord> records;

    RuleBoxes() : previous_(&ui::sink()) { ui::setSink(this); }
    ~RuleBoxes() override { ui::setSink(previous_ == this ? nullptr : previous_); }
    RuleBoxes(const RuleBoxes &) = delete;
    RuleBoxes &operator=(const RuleBoxes &) = delete;

    static bool isDiskBox(const ui::BoxRecord &r)
    {
        for (const char *title : {texts::kDiskFullTitle, "Schreibfehler", "Disk full", "Write error"})
            if (r.title == QString::fromUtf8(title))
                return true;
        return false;
    }
    int diskBoxes() const
    {
        int n = 0;
        for (const auto &r : records)
            n += isDiskBox(r) ? 1 : 0;
        return n;
    }

    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        records.push_back({QStringLiteral("msgbox"), title, prompt, style});
        if (isDiskBox(records.back()))
            return ui::vbOK;
        const int a = answer ? answer(records.back()) : 0;
        if (a == 0) {
            ADD_FAILURE() << "unexpected box: " << title.toStdString() << ": " << prompt.toStdString();
            return ui::vbCancel;
        }
        return a;
    }
    QString inputBox(const QString &prompt, const QString &title, const QString &) override
    {
        records.push_back({QStringLiteral("input"), title, prompt, 0});
        if (!input) {
            ADD_FAILURE() << "unexpected input box: " << title.toStdString() << ": " << prompt.toStdString();
            return {};
        }
        return input(records.back());
    }
    int showModal(QDialog &dlg) override
    {
        records.push_back({QStringLiteral("modal"), dlg.windowTitle(), dlg.objectName(), 0});
        if (!modal) {
            ADD_FAILURE() << "unexpected window: " << dlg.objectName().toStdString();
            return QDialog::Rejected;
        }
        return modal(dlg);
    }
    bool printDialog(ui::PrintRequest &req, const QString &) override { return print && print(req); }
    bool colorDialog(QColor &, const QString &) override { return false; }
    bool folderDialog(QString &, const QString &) override { return false; }

private:
    BoxSink *previous_;
};

// The record names a box lists on its line headed `head` ("Gelöscht: 2 Datensätze (A, B)"), in
// their order; none when the line names none. Missing line: the one entry "<no line>".
inline QStringList namesOnLine(const QString &text, const QString &head)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(head + QStringLiteral(": ")))
            continue;
        const qsizetype open = line.indexOf(QLatin1Char('('));
        if (open < 0 || !line.endsWith(QLatin1Char(')')))
            return {};
        return line.mid(open + 1, line.size() - open - 2).split(QStringLiteral(", "));
    }
    return {QStringLiteral("<no line>")};
}

// A command over several records that the disk may stop part way: after each run its disk box
// must name the records the run did on the line headed `doneHead` and those left on the one
// headed `notDoneHead`, each in the command's order. `toDo` lists the records not yet done.
class RecordsToldCheck {
public:
    RecordsToldCheck(std::function<QStringList()> toDo, QString doneHead, QString notDoneHead)
        : toDo_(std::move(toDo)), doneHead_(std::move(doneHead)), notDoneHead_(std::move(notDoneHead)) {}

    // The records the run is to do.
    const QStringList &runBegins() { return before_ = toDo_(); }
    void runEnded(const RuleBoxes &boxes)
    {
        told_.clear();
        for (const auto &b : boxes.records)
            if (RuleBoxes::isDiskBox(b))
                told_ = b.text;
    }
    // After a run the disk stopped; the records it did.
    QStringList check()
    {
        const QStringList after = toDo_();
        QStringList done;
        for (const QString &name : before_)
            if (!after.contains(name))
                done << name;
        partWay_ = partWay_ || (!done.isEmpty() && !after.isEmpty());
        EXPECT_EQ(namesOnLine(told_, doneHead_), done) << told_.toStdString();
        EXPECT_EQ(namesOnLine(told_, notDoneHead_), after) << told_.toStdString();
        return done;
    }
    // A run stopped between two records was seen.
    bool sawPartWay() const { return partWay_; }

private:
    std::function<QStringList()> toDo_;
    QString doneHead_, notDoneHead_;
    QStringList before_;
    QString told_;
    bool partWay_ = false;
};

struct DiskRuns {
    QString file;                        // the database on the failing disk
    DiskFault fault = DiskFault::Full;
    // The user's operation; true when it reports that it went through.
    std::function<bool(RuleBoxes &)> operation;
    // Checks the database after a run that met the failure (n: the write that failed).
    std::function<void(long n)> afterFailure;
    long limit = 2000;                   // more writes than this fails the test
};

// Runs the operation with its n-th write failing for n = 1, 2, ... until a run no longer
// reaches the failing write; that last run must go through without a box about the disk.
// Every run that meets the failure must report failure and show exactly one box about the disk,
// naming the file. Returns how many runs met the failure.
inline long failEveryWrite(const DiskRuns &r)
{
    long n = 1;
    for (; n <= r.limit; ++n) {
        SCOPED_TRACE("the write that fails: " + std::to_string(n));
        RuleBoxes boxes;
        bool ok = false, fired = false;
        {
            FullDisk disk(r.file, n, r.fault);
            ok = r.operation(boxes);
            fired = disk.fired();
        }
        if (!fired) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(boxes.diskBoxes(), 0);
            return n - 1;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(boxes.diskBoxes(), 1);
        for (const auto &b : boxes.records)
            if (RuleBoxes::isDiskBox(b))
                EXPECT_TRUE(b.text.contains(r.file)) << b.text.toStdString();
        if (r.afterFailure)
            r.afterFailure(n);
        if (::testing::Test::HasFailure())
            return n;   // the first run that went wrong tells enough
    }
    ADD_FAILURE() << "the operation still wrote after " << r.limit << " writes";
    return n;
}

} // namespace vnt::test
