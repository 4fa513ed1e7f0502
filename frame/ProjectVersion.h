// Which saved state of the project a run's working copy stands on. Save copies the working copy
// over the project whole, so a state another run saved since would be lost without a word: each
// Save leaves a stamp of its own in the database it writes, and the next Save of a run compares
// the project's stamp and change counter with those its working copy was made from.
#pragma once

#include "platform/db/Database.h"

#include <QString>

namespace vnt {

struct ProjectVersion {
    QString stamp;               // the save that wrote this state; "" for a project no run stamped
    QString user, editor;        // who saved it (login and editor's name), when stamped
    double savedAt = 0;          // when, as a day count; 0 when not stamped
    qint64 changeCounter = -1;   // the file's change counter; -1 when not known

    // Another state than base: another save's stamp, or (where both counters are known) a
    // write into the file that left the stamp as it was (a run that writes none, an export
    // into the project).
    bool differsFrom(const ProjectVersion &base) const;
};

// The state of the database at path. A database without the stamp's table is an unstamped
// state; without withCounter the change counter is left unknown. Raises when the file cannot
// be read.
ProjectVersion readProjectVersion(const QString &path, bool withCounter = true);

// Stamps a new state into the working copy (user and editor as given) and returns it without
// its change counter. The working copy's own sync is left out: the stamp matters only once the
// copy reaches the project, which is flushed there, and a stamp lost to a power failure costs
// at worst one needless question.
ProjectVersion stampNewVersion(const db::ConnectionPtr &working, const QString &user, const QString &editor);
// Puts an earlier state's stamp back (a Save whose copy failed), the same way.
void restoreVersion(const db::ConnectionPtr &working, const ProjectVersion &version);

// The question before a Save replaces the project's state now, which differs from the state
// base this run stands on; sprache 1 English, else German.
QString overwriteQuestion(const ProjectVersion &now, const ProjectVersion &base, const QString &project, int sprache);

} // namespace vnt
