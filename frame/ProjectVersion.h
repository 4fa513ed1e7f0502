// Which saved state of the project a run's working copy stands on. Save copies the working copy
// over the project whole, so a state another run saved since would be lost without a word: each
// Save leaves a stamp of its own in the database it writes, and the next Save of a run compares
// the project's stamp and contents with those its working copy was made from or last saved.
#pragma once

#include "platform/db/Database.h"

#include <QString>

namespace vnt {

struct ProjectVersion {
    QString stamp;               // the save that wrote this state; "" for a project no run stamped
    QString user, editor;        // who saved it (login and editor's name), when stamped
    double savedAt = 0;          // when, as a day count; 0 when not stamped
    qint64 contents = -1;        // the project file's db::contentVersion; -1 when not known
    QString unreadable;          // why the state could not be read ("" when it could); contents may be known
    QString pending;             // in a working copy: the stamp of a Save that was under way when the run
                                 // ended, which the project may or may not hold ("" when none was)
    qint64 pendingPages = -1;    // with pending: the db::pagesVersion of what that Save wrote, where its write
                                 // arrived (the working copy's pages as the next run found them); -1 when not known
    bool pendingProven = false;  // with pendingPages: known to be what that Save wrote, not pages the copy
                                 // took on since (a run that recorded nothing, or a record that failed)

    // Another state than base: another save's stamp, or (where both are known) other contents
    // under the same stamp (a run that writes none, an export into the project, another program).
    bool differsFrom(const ProjectVersion &base) const;
};

// The state of the project database at path now: its stamp and the version of its contents.
// A database without the stamp's table is an unstamped state. Contents the engine cannot read
// (a file that is no database, a damaged one) give a state with `unreadable` set; a file another
// session or program holds past the wait, a fault of the disk and a shortage of memory raise.
ProjectVersion readProjectVersion(const QString &path);

// The stamp of the database at path (who saved it, when), without the version of its contents.
ProjectVersion readStampOf(const QString &path);

// The state of the project the working copy at path stands on, as the copy remembers it
// (rememberBase): its stamp, and the project's contents when it was copied or last saved. A
// working copy that remembers no contents (one an earlier version made, or whose start-up ended
// before it recorded them) gives its stamp alone, which tells nothing of another program's write.
// A copy whose run ended during a Save stands on the state before that Save, and names the
// Save's stamp as pending, with the version of the pages that Save wrote where the copy remembers
// it (rememberBase).
ProjectVersion readRememberedBase(const QString &working);

// Stamps a new state into the working copy (user and editor as given) and returns it without
// its contents, which only the project has once the copy reaches it. The copy goes on standing
// on base until the project holds the new state: a run that ends before never takes the stamp
// for the project's. The working copy's own sync is left out: the stamp matters only once the
// copy reaches the project, which is flushed there, and a stamp lost to a power failure costs at
// worst one needless question.
ProjectVersion stampNewVersion(const db::ConnectionPtr &working, const QString &user, const QString &editor,
                               const ProjectVersion &base);

// Writes base into the working copy, beside its stamp, and syncs it: a copy kept from an
// interrupted run, however it ended, must still know the state it stands on when the next run
// saves it, also what nobody stamped. Also puts an earlier state back (a Save whose copy failed),
// and keeps a pending Save with the version of the pages it wrote.
void rememberBase(const db::ConnectionPtr &working, const ProjectVersion &base);

// The question before a Save replaces the project's state now, which differs from the state
// base this run stands on; sprache 1 English, else German.
QString overwriteQuestion(const ProjectVersion &now, const ProjectVersion &base, const QString &project, int sprache);

// The question before a Save replaces the project in state now, where the working copy does not
// know the project's contents it was made of (a start-up that ended before it recorded them),
// and the project holds other pages than the copy held when this run took it up.
QString unknownBaseQuestion(const ProjectVersion &now, const QString &project, int sprache);

// The question before a Save replaces the project that holds the stamp of the Save pending in
// base, in other contents than the working copy, which cannot prove what it held at that Save.
QString unprovenSaveQuestion(const ProjectVersion &now, const QString &project, int sprache);

// What the user is told where the working copy (in folder) refused the record of the state a
// Save leaves in the project (cause: why): saved, the project was written all the same; else
// nothing was written.
QString unrecordedSaveText(const QString &project, const QString &folder, const QString &cause, bool saved,
                           int sprache);

// The question before a Save replaces the project whose state cannot be read (reason: why), so
// that whether another run or program wrote it since cannot be told.
QString unreadableStateQuestion(const QString &project, const QString &reason, int sprache);

} // namespace vnt
