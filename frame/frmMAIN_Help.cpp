// The Help menu: the help file and the two documents beside the program, and the about window.
#include "frame/frmMAIN.h"

#include "frame/frmINFO.h"
#include "frame/frmMAIN_Shared.h"
#include "frame/mdiAUTOSTART.h"
#include "platform/Guard.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <QAction>
#include <QLabel>

namespace vnt {

using namespace frmmain_shared;

void frmMAIN::mnuFRAGEZEICHEN_Click()
{
    const QString base = programFolder_ + QLatin1Char('/') + title();
    // A menu that opens says nothing: a document that cannot be reached is not offered.
    const auto reached = [&](const char *suffix) {
        try {
            return fsoX.FileExists(base + QLatin1String(suffix));
        } catch (const VbError &) {
            return false;
        }
    };
    actions_.value(QStringLiteral("mnuHILFE"))->setEnabled(reached(".hlp"));
    actions_.value(QStringLiteral("mnuREADME"))->setEnabled(reached(".doc"));
    actions_.value(QStringLiteral("mnuHINWEISE"))->setEnabled(reached("_H.doc"));
}

void frmMAIN::mnuHILFE_Click()
{
    // The F1 keys call this without the menu's file test: a missing file gets an error box
    // instead of ending the program.
    Guard g(kErrorPrefix, QStringLiteral("?/Hilfe"));
    sys::setHourglass(true);
    g.step([&] {
        const QString file = programFolder_ + QLatin1Char('/') + title() + QStringLiteral(".hlp");
        if (!fsoX.FileExists(file))
            vnt::raise(err::FileNotFound, QStringLiteral("File not found: ") + file);
        if (!shell::openDocument(file))
            vnt::raise(err::FileNotFound, QStringLiteral("No program opens ") + file);
    });
    g.always([&] { sys::setHourglass(false); });
}

void frmMAIN::openDocumentCommand(const QString &suffix, const QString &cmdTitle)
{
    Guard g(kErrorPrefix, cmdTitle);
    sys::setHourglass(true);
    g.step([&] {
        const QString file = programFolder_ + QLatin1Char('/') + title() + suffix;
        if (!fsoX.FileExists(file))
            vnt::raise(err::FileNotFound, QStringLiteral("File not found: ") + file);
        if (!shell::openDocument(file))
            vnt::raise(429, QStringLiteral("No program opens ") + file);
    });
    g.always([&] { sys::setHourglass(false); });
}

void frmMAIN::mnuREADME_Click() { openDocumentCommand(QStringLiteral(".doc"), QStringLiteral("?/ReadMe")); }
void frmMAIN::mnuHINWEISE_Click() { openDocumentCommand(QStringLiteral("_H.doc"), QStringLiteral("?/Hinweise")); }

void frmMAIN::mnuINFO_Click()
{
    frmINFO dlg(this);
    if (autostart_)
        dlg.Form_Load(*this, autostart_->lblTITEL()->text(), autostart_->lblUNTERTITEL()->text(), autostart_->lblVERSION()->text());
    else
        dlg.Form_Load(*this, QString(), QString(), QString());
    ui::showModal(dlg);
}

} // namespace vnt
