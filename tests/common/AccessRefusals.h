// What keeps this user from a database file: the file read only, its folder read only or closed,
// a journal beside it the user may not read or write; each with what the one box about it says.
// Root passes by all of them: a test of them runs as another user (OtherUser::ranInstead).
#pragma once

#include "common/ExpectedTexts.h"

#include <QFileDevice>
#include <QString>
#include <sys/types.h>

namespace vnt::test {

inline const QFileDevice::Permissions kOpenFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline const QFileDevice::Permissions kWritableFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

struct AccessRefusal {
    const char *what;
    bool beforeOpen;                   // the refusal is there before the database is opened
    QFileDevice::Permissions folder;   // the folder's permissions then
    QFileDevice::Permissions file;     // the file's
    const char *tells;                 // %1 the folder, %2 the file

    QString told(const QString &folder, const QString &file) const
    {
        return QString::fromUtf8(tells).replace(QLatin1String("%1"), folder).replace(QLatin1String("%2"), file);
    }
};
inline const AccessRefusal kAccessRefusals[] = {
    {"the file read only", true, kOpenFolder, QFileDevice::ReadOwner, texts::kFileNotWritable},
    {"the folder read only", false, QFileDevice::ReadOwner | QFileDevice::ExeOwner, kWritableFile,
     texts::kFolderNotWritable},
    {"the folder closed", false, {}, kWritableFile, texts::kFolderClosed},
};

struct JournalRefusal {
    mode_t mode;         // the journal's
    const char *cause;   // %1 the journal, %2 its owner
};
inline constexpr JournalRefusal kJournalRefusals[] = {{0000, texts::kJournalNotReadable},
                                                      {0444, texts::kJournalNotWritable}};

}   // namespace vnt::test
