// What the source files of the export and import dialog share: the title of its boxes and what
// each entry of a record list carries besides its text.
#pragma once

#include "platform/ui.h"

#include <QString>

namespace vnt::frmexpimp_shared {

inline const QString kCopyTitle = QStringLiteral("Export/Import");
constexpr int kPlaceholderRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;   // the record's name, for what a box says of it

inline QString boxTitle()
{
    const QString t = ui::programTitle();
    return t.isEmpty() ? QStringLiteral("VANT") : t;
}

} // namespace vnt::frmexpimp_shared
