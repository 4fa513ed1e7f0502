// What the source files of the main window share: the prefix of its error boxes, the program's
// title and the clean-up of what a killed run left.
#pragma once

#include "frame/FrameRules.h"
#include "platform/errors.h"

#include <QString>
#include <QStringList>

namespace vnt::frmmain_shared {

inline const QString kErrorPrefix = QStringLiteral("VB-Error: ");
inline QString title() { return QString::fromLatin1(PROGRAMMTITEL); }
inline QString u(const char *s) { return QString::fromUtf8(s); }

// The window's normal size when the start-up gave it the whole screen (a QSize property): a
// restore to it is put back inside the screen once a window manager's frame is around it.
inline const char *const kScreenFillingSize = "vantrelScreenFillingSize";

// What only a killed run leaves behind: the compaction file with its journals and the scratch
// files of copies to the working and the project database. No later run needs any of them.
void removeScratchFiles(const QString &working, const QString &project);
// A Save that met this error wrote nothing: it is told in a box of its own, which says so.
inline bool isNotSavedError(const VbError &e) { return e.number == err::DatabaseHeld; }

// Journals a killed run left beside these databases that no open would ever play back.
void removeColdJournals(const QStringList &databases);

} // namespace vnt::frmmain_shared
