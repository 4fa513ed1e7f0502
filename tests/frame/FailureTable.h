// What the tables of commands times failure kinds share: the faults put on a file or folder, the
// check of a cell (one box of the kind, naming the file or folder, none of the engine's or the
// system's words), and the walk of one column over a table's rows.
#pragma once

#include "SaveSupport.h"
#include "common/DiskFullRuns.h"
#include "common/FullFileDisk.h"
#include "common/HeldFile.h"
#include "platform/FailureTexts.h"
#include "platform/db/FileLayer.h"

#include <cerrno>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace vnt::test {

// The words the user must never see: the engine's and the system's own, and English ones in the
// German program.
inline constexpr const char *kRawTexts[] = {"VB-Error",  "VB-Fehler",      "disk I/O error", "unable to open",
                                     "Disk full", "File not found", "not an error",   "database is locked"};

// A failure of that kind put on one file or folder while the object lives, and taken away again.
// Where no room is met: the engine's writes into a database, or the disk under a file the program
// writes for the user (a printout, a document, a screen copy), which the printer meets as its
// writes fail and the others as the file is cut.
enum class Disk { Engine, UserFile, PrintedFile };

class Fault {
public:
    Fault(FailureKind kind, QString path, Disk disk = Disk::Engine) : kind_(kind), path_(std::move(path))
    {
        const QByteArray name = QFile::encodeName(path_);
        switch (kind_) {
        case FailureKind::Held: held_.emplace(path_); break;
        case FailureKind::NoRoom:
            if (disk != Disk::Engine) {
                userDisk_.emplace(0, disk == Disk::PrintedFile ? FullFileDisk::RefusesWrites
                                                               : FullFileDisk::CutsWhenWritten);
                break;
            }
            // A file the command makes: the disk refuses it its room as the program's file layer
            // syncs it. One it has: every write that needs room fails.
            if (QFileInfo::exists(path_))
                full_.emplace(path_, FullDisk::kFullAlready);
            else
                syncFault_ = db::setSyncFault([prefix = QFile::encodeName(path_)](const char *file) {
                    return QByteArray(file).startsWith(prefix) ? ENOSPC : 0;
                });
            break;
        case FailureKind::AccessRefused:
            mode_ = QFileInfo(path_).isDir() ? 0755 : 0644;
            EXPECT_EQ(::chmod(name.constData(), 0), 0) << path_.toStdString();
            break;
        case FailureKind::NotAFile:
        case FailureKind::NotOurFile:
            // The file the program wrote is kept aside and put back; something else lies at its name.
            kept_ = QFile::exists(path_);
            if (kept_)
                EXPECT_TRUE(QFile::rename(path_, aside()));
            if (kind_ == FailureKind::NotAFile) {
                EXPECT_TRUE(QDir().mkpath(path_));
            } else {
                QFile junk(path_);
                EXPECT_TRUE(junk.open(QIODevice::WriteOnly));
                junk.write(QByteArray(8192, 'x'));
            }
            break;
        case FailureKind::Moved:
            // The file the program holds open is renamed away and a copy of it put at its name.
            EXPECT_TRUE(QFile::rename(path_, aside()));
            EXPECT_TRUE(QFile::copy(aside(), path_));
            kept_ = true;
            break;
        default: ADD_FAILURE() << "no such fault";
        }
    }
    ~Fault()
    {
        const QByteArray name = QFile::encodeName(path_);
        if (syncFault_)
            db::setSyncFault(*syncFault_);
        if (kind_ == FailureKind::AccessRefused)
            ::chmod(name.constData(), mode_);
        if (kind_ == FailureKind::NotAFile)
            QDir(path_).removeRecursively();
        if (kind_ == FailureKind::NotOurFile || kind_ == FailureKind::Moved)
            QFile::remove(path_);
        if (kept_)
            QFile::rename(aside(), path_);
    }
    Fault(const Fault &) = delete;
    Fault &operator=(const Fault &) = delete;

private:
    QString aside() const { return path_ + QStringLiteral(".kept"); }

    FailureKind kind_;
    QString path_;
    std::optional<HeldFile> held_;
    std::optional<FullDisk> full_;
    std::optional<FullFileDisk> userDisk_;
    std::optional<db::SyncFault> syncFault_;
    mode_t mode_ = 0644;
    bool kept_ = false;
};

inline QString kindName(FailureKind k)
{
    switch (k) {
    case FailureKind::Held: return QStringLiteral("held past the wait");
    case FailureKind::NoRoom: return QStringLiteral("no room");
    case FailureKind::AccessRefused: return QStringLiteral("access refused");
    case FailureKind::NotAFile: return QStringLiteral("not a file");
    case FailureKind::NotOurFile: return QStringLiteral("not this program's file");
    case FailureKind::Moved: return QStringLiteral("moved while open");
    default: return QStringLiteral("?");
    }
}

inline bool isQuestion(const ui::BoxRecord &b)
{
    const int buttons = b.style & 7;
    return buttons == ui::vbYesNo || buttons == ui::vbYesNoCancel;
}

// What tells a box of the kind where the command's title heads it: the kind's own words.
inline bool toldAsItsKind(const ui::BoxRecord &b, FailureKind kind)
{
    if (b.title == vnt::texts::title(kind))
        return true;
    const char *words[] = {"gesperrt", "voll", "darf", "ist keine Datei", "beschädigt"};
    const char *withAnother[] = {"", "", "Kein Zugriff", "", "keine Datenbank, die das Programm"};
    const int i = int(kind) < 5 ? int(kind) : 0;
    return b.text.contains(QString::fromUtf8(words[i]))
           || (*withAnother[i] && b.text.contains(QString::fromUtf8(withAnother[i])));
}

// The boxes a command showed: exactly one besides the command's own questions (a question about
// the failed file counts), told as its kind, naming `named`; no box with the engine's or the
// system's words.
inline void expectOneBoxOfItsKind(const RuleBoxes &boxes, FailureKind kind, const QString &named)
{
    std::vector<ui::BoxRecord> told;
    for (const ui::BoxRecord &b : boxes.records) {
        for (const char *raw : kRawTexts)
            EXPECT_FALSE(b.text.contains(QLatin1String(raw)) || b.title.contains(QLatin1String(raw)))
                << b.title.toStdString() << ": " << b.text.toStdString();
        if (b.kind == QLatin1String("msgbox") && (!isQuestion(b) || b.text.contains(named)))
            told.push_back(b);
    }
    std::string all;
    for (const ui::BoxRecord &b : boxes.records)
        all += "\n[" + b.title.toStdString() + "] " + b.text.toStdString();
    ASSERT_EQ(told.size(), 1u) << all;
    EXPECT_TRUE(toldAsItsKind(told[0], kind)) << all;
    EXPECT_TRUE(told[0].text.contains(named)) << named.toStdString() << " not in: " << told[0].text.toStdString();
}

// Answers the command's own questions so that it goes on (Ja), a question about the failed file
// with Nein (nothing is replaced unasked), and every other box with OK.
inline void goingOn(RuleBoxes &boxes, const QString &target)
{
    boxes.answer = [target](const ui::BoxRecord &r) {
        if (!isQuestion(r))
            return int(ui::vbOK);
        return r.text.contains(target) ? int(ui::vbNo) : int(ui::vbYes);
    };
}


// One command of a table, the file or folder it is made to fail on for each kind, and what it does.
template <class Session>
struct Row {
    const char *name;
    bool started;   // the command runs in a started run (not: it is the start-up)
    // The file or folder the kind is put on; empty: the cell cannot arise, `why` says so.
    std::function<QString(const Session &, FailureKind)> target;
    // arm: puts the fault in place, at the instant the command's work begins.
    std::function<void(Session &, RuleBoxes &, const std::function<void()> &arm)> act;
    std::function<QString(FailureKind)> why = {};
    // The one box names this instead of the target (a database whose folder is closed, say);
    // none: the target.
    std::function<QString(const Session &, FailureKind, const QString &)> named = {};
    // A cell whose fault is known and not mended yet: what it shows. Skipped, and said so.
    std::function<QString(FailureKind)> open = {};
    Disk disk = Disk::Engine;
};

// One column of a table: each row's command in a session of its own (`make`), the kind put on its
// target, one box of the kind; `after` checks what the command left against the session's
// state() before it.
template <class Session>
void runColumn(const std::vector<Row<Session>> &rows, FailureKind kind,
               const std::function<std::unique_ptr<Session>(const Row<Session> &)> &make,
               const std::function<void(Session &, const Row<Session> &, const QString &before)> &after)
{
    const ShortWaits shortWaits(100);
    for (const Row<Session> &c : rows) {
        SCOPED_TRACE(std::string(c.name) + ", " + kindName(kind).toStdString());
        if (const QString open = c.open ? c.open(kind) : QString(); !open.isEmpty()) {
            std::cout << "[ OPEN     ] " << c.name << ", " << kindName(kind).toStdString() << ": " << open.toStdString()
                      << '\n';
            continue;
        }
        const std::unique_ptr<Session> s = make(c);
        const QString target = c.target(*s, kind);
        if (target.isEmpty()) {
            EXPECT_TRUE(c.why && !c.why(kind).isEmpty()) << "a cell left out says why";
            continue;
        }
        const QString before = s->state();
        RuleBoxes boxes;
        goingOn(boxes, target);
        {
            std::unique_ptr<Fault> fault;
            c.act(*s, boxes, [&] { fault = std::make_unique<Fault>(kind, target, c.disk); });
        }
        expectOneBoxOfItsKind(boxes, kind, c.named ? c.named(*s, kind, target) : target);
        after(*s, c, before);
    }
}

} // namespace vnt::test
