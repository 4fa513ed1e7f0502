// A window's load from one state of its file: taken at once, told once when it cannot be.
#include "platform/WholeRead.h"

#include "platform/errors.h"
#include "platform/ui.h"

namespace vnt {

WholeRead::WholeRead(const db::ConnectionPtr &cnn)
{
    if (!cnn || !cnn->isOpen())
        return;
    scope_.emplace(*cnn);
    // The first read of the unit takes the state (and, in rollback mode, keeps writers from
    // replacing it) until the unit ends.
    cnn->Execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
}

WholeRead::~WholeRead()
{
    if (!scope_)
        return;
    try {
        scope_->commit();
    } catch (const VbError &) {
    }
}

bool beginWholeRead(std::optional<WholeRead> &read, const db::ConnectionPtr &cnn, const QString &consequence,
                    const QString &title)
{
    try {
        read.emplace(cnn);
        return true;
    } catch (const VbError &e) {
        if (e.failure && e.failure->told)
            return false;
        if (e.failure)
            e.failure->told = true;
        ui::MsgBox(e.description + QStringLiteral("\n\n") + consequence, ui::vbOKOnly | ui::vbExclamation, title);
        return false;
    }
}

}   // namespace vnt
