// The end of the run: closing to the frame program or quitting, the question about unsaved
// changes, and the unload that closes the windows and connections and removes the working copy.
#include "frame/frmMAIN.h"
#include "platform/ScratchFile.h"

#include "frame/RecordCommands.h"
#include "frame/frmMAIN_Shared.h"
#include "input/mdiEINGABE.h"
#include "platform/BusyScope.h"
#include "platform/Guard.h"
#include "platform/TypedInput.h"
#include "platform/db/DatabaseHeader.h"
#include "platform/dbfiles/DatabaseFiles.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/ui.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include "platform/RunLock.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <optional>

namespace vnt {

using namespace frmmain_shared;

// ---------------------------------------------------------------- end of the run

void frmMAIN::mnuSCHLIESSEN_Click()
{
    if (BusyScope::later(this, [this] { mnuSCHLIESSEN_Click(); }))
        return;
    rahmenprogramm_ = true;
    unloadMainWindow();
}

void frmMAIN::mnuBEENDEN_Click()
{
    // A window still loading or drawing would lose its objects under its feet: the quit
    // follows once it has returned.
    if (BusyScope::later(this, [this] { mnuBEENDEN_Click(); }))
        return;
    rahmenprogramm_ = false;
    unloadMainWindow();
}

bool frmMAIN::quitConfirmed()
{
    if (ended_ || quitAnswered_)
        return true;
    rahmenprogramm_ = false;
    if (MDIForm_QueryUnload(1))
        return false;
    quitAnswered_ = true;
    return true;
}

void frmMAIN::unloadMainWindow()
{
    endRun(1);
}

bool frmMAIN::endRun(int unloadMode)
{
    if (ended_)
        return true;
    if (!quitAnswered_ && MDIForm_QueryUnload(unloadMode))
        return false;
    MDIForm_Unload();
    return true;
}

void frmMAIN::closeEvent(QCloseEvent *e)
{
    if (ended_) {
        e->accept();
        return;
    }
    if (BusyScope::later(this, [this] { endRun(0); })) {
        e->ignore();
        return;
    }
    if (endRun(0))
        e->accept();
    else
        e->ignore();
}

bool frmMAIN::inputMayBeDiscarded()
{
    const QString title = caption(QStringLiteral("mnuBEENDEN"));
    // An editor open over the run holds its edits until its own OK: the end of the run would
    // drop them as silently as those of the input window.
    for (QDialog *d : findChildren<QDialog *>()) {
        const auto *editor = dynamic_cast<const TypedInput *>(d);
        if (!editor || !editor->hasTypedInput())
            continue;
        const QString text = sprache_ == 1 ? QStringLiteral("The input in window ") + d->windowTitle()
                                                 + QStringLiteral(" has not been saved and will be lost!")
                                           : u("Die Eingaben im Fenster ") + d->windowTitle()
                                                 + u(" sind nicht gespeichert und gehen verloren!");
        if (ui::MsgBox(text, ui::vbOKCancel | ui::vbExclamation, title) != ui::vbOK)
            return false;
    }
    mdiEINGABE *input = inputWindow(mdiArea_);
    if (!input || !input->hasTypedInput())
        return true;
    return ui::MsgBox(sprache_ == 1 ? QStringLiteral("The input of the file has not been saved and will be lost!")
                                    : u("Die Eingaben des Datensatzes sind nicht gespeichert und gehen verloren!"),
                      ui::vbOKCancel | ui::vbExclamation, title)
           == ui::vbOK;
}

bool frmMAIN::MDIForm_QueryUnload(int unloadMode)
{
    Guard g(kErrorPrefix, title());
    bool cancel = false;
    // Without its database nothing can be saved: the working copy stays for the next start.
    if (databaseLost_)
        keepChanges_ = true;
    // Nor through a share mounted anew under the run: no Save is offered that cannot succeed, and
    // changes not yet in the project are told once to stay for the next start.
    const QString remounted = shareMountedAnew();
    if (!remounted.isEmpty() && (geaendert_ || copyBackFailed_) && (unloadMode == 0 || unloadMode == 1)) {
        ui::MsgBox(remountedText(remounted, true), ui::vbOKOnly | ui::vbExclamation,
                   caption(QStringLiteral("mnuBEENDEN")));
        unsavedToldAtQuit_ = true;
    }
    const bool asking = (unloadMode == 0 || unloadMode == 1) && !databaseLost_ && remounted.isEmpty();
    if (asking && !inputMayBeDiscarded())
        return true;
    // Nobody is asked when the session ends: changes not yet saved stay in the working copy,
    // and the next start offers them as the changes of an interrupted run.
    if (!asking && geaendert_)
        keepChanges_ = true;
    if (asking && geaendert_) {
        int answer = ui::vbCancel;
        if (!g.step([&] {
                answer = ui::MsgBox(sprache_ == 1 ? QStringLiteral("Do you want to save changes to project ") + projekt_ + QStringLiteral("?")
                                                  : u("Sollen die Änderungen in Projekt ") + projekt_ + u(" gespeichert werden?"),
                                    ui::vbYesNoCancel | ui::vbQuestion, caption(QStringLiteral("mnuBEENDEN")));
            }))
            return cancel;
        // The user wants the changes kept: whatever stopped the save, the working copy is
        // then the only place they are, and the end of the run must not delete it.
        if (answer == ui::vbYes) {
            bool declined = false;
            g.step([&] {
                std::optional<VbError> failure;
                const bool saved = save(&failure);
                // The user kept another session's state in the project: the run goes on, so
                // that the changes can still be brought there another way.
                declined = !saved && saveDeclined_;
                if (!saved && !declined)
                    copyBackFailed_ = true;
                if (failure)
                    tellUnsavedAtQuit(*failure);
            });
            if (declined)
                return true;
        } else if (answer == ui::vbCancel) {
            return true;
        } else {
            // The user has let the changes go: a Save that failed earlier keeps no copy of them
            // for the next start to offer as those of an interrupted run.
            copyBackFailed_ = false;
        }
    } else if (asking) {
        // Nothing changed since the last Save or the start: a Save that failed in between left
        // nothing unsaved behind.
        copyBackFailed_ = false;
    }
    if (unloadMode == 0 || rahmenprogramm_) {
        g.step([&] {
            const QString frame = fsoX.GetParentFolderName(programFolder_) + QStringLiteral("/KORVANE");
            if (fsoX.FileExists(frame))
                shell::startDetached(frame);
        });
    }
    return cancel;
}

void frmMAIN::tellUnsavedAtQuit(const VbError &failure)
{
    const bool en = sprache_ == 1;
    const bool full = failure.number == err::DiskFull;
    const QString file = QDir::toNativeSeparators(projectDatabase());
    const QString why =
        full ? (en ? QStringLiteral("The disk is full: the changes to project %1 cannot be saved to %2.")
                   : u("Der Datenträger ist voll: die Änderungen in Projekt %1 können nicht in %2 gespeichert werden."))
                   .arg(projekt_, file)
             : (en ? QStringLiteral("The changes to project %1 cannot be saved to %2 (error %3: %4).")
                   : u("Die Änderungen in Projekt %1 können nicht in %2 gespeichert werden (Fehler %3: %4)."))
                   .arg(projekt_, file, QString::number(failure.number), failure.description);
    const QString kept =
        en ? QStringLiteral("They are not lost: they stay in the working copy, and the next start offers them.")
           : u("Sie gehen nicht verloren: sie bleiben in der Arbeitskopie, und der nächste Start bietet "
               "sie an.");
    const QString title =
        full ? (en ? QStringLiteral("Disk full") : u("Datenträger voll")) : caption(QStringLiteral("mnuBEENDEN"));
    ui::MsgBox(why + QLatin1Char('\n') + kept, ui::vbOKOnly | (full ? ui::vbCritical : ui::vbExclamation), title);
    unsavedToldAtQuit_ = true;
}

void frmMAIN::MDIForm_Unload()
{
    Guard g(kErrorPrefix, title());
    unloading_ = true;
    g.step([&] {
        for (QMdiSubWindow *w : mdiArea_->subWindowList())
            w->close();
        for (QWidget *w : findChildren<QDialog *>())
            w->close();
    });
    // The user's row is left as it is where its share was mounted anew: nothing reaches it now.
    const bool archiveReached = shareMountedAnew().isEmpty();
    if (!developmentMode_) {
        g.step([&] {
            if (!archiveReached)
                return;
            try {
                // Other sessions write the archive too: the mark is written as a unit that looks at
                // what they may have put into its schema before it writes.
                std::optional<db::TransactionScope> unit;
                if (cnnARCHIV_ && cnnARCHIV_->isOpen())
                    unit.emplace(*cnnARCHIV_, db::TransactionScope::Unchanged::Keep,
                                 db::TransactionScope::Lock::AtBegin);
                db::Recordset rs;
                rs.Open(QStringLiteral("SELECT [PROG] FROM [ADMIN] WHERE [BENUTZER]=") + db::sqlText(BENUTZER()),
                        cnnARCHIV_);
                rs.MoveFirst();
                rs.setField(QStringLiteral("PROG"), Variant(QStringLiteral("KORVANE")));
                rs.Update();
                rs.Close();
                if (unit)
                    unit->commit();
            } catch (const VbError &e) {
                if (!e.failure && e.number != err::ForeignContents)
                    throw;
                // An archive that refuses the mark (the next start sets it anew), or SQL another user
                // put into it meanwhile that the mark would run, holds nothing of the user's work: it
                // is told once, and the run ends as it would have, its working copy kept or removed
                // as the changes ask. Where the quit has told already that the changes were not
                // saved and stay, a second box would add nothing.
                const QString note = sprache_ == 1
                                         ? QStringLiteral("The program ends all the same; the project is not "
                                                          "affected by this.")
                                         : u("Das Programm wird trotzdem beendet; das Projekt ist davon nicht "
                                             "betroffen.");
                if (unsavedToldAtQuit_)
                    return;
                if (e.failure)
                    tellFailure(e.failure, note);
                else
                    ui::MsgBox(e.description + QLatin1Char('\n') + note, ui::vbOKOnly | ui::vbExclamation, title());
            }
        });
        g.step([&] {
            if (cnnARCHIV_) cnnARCHIV_->Close();
            if (cnnX_V_) cnnX_V_->Close();
            cnnARCHIV_.reset();
            cnnX_V_.reset();
        });
    }
    g.step([&] {
        if (cnnX_) cnnX_->Close();
        cnnX_.reset();
    });
    // After a failed copy back the working database holds the only copy of the changes: it
    // stays, and the next start offers it as the changes of an interrupted run.
    if (!copyBackFailed_ && !keepChanges_)
        g.step([&] {
            const QString working = XMDBPFAD();
            fsoX.DeleteFile(working);
            // The journals go only after their database: one of them alone cannot harm it.
            for (const char *suffix : db::kCompanionSuffixes)
                removeFile(QFile::encodeName(working + QLatin1String(suffix)).constData());
            removeScratchFiles(working, {});
        });
    // Cancel in the error box skips the remaining steps, but the run ends all the same: a
    // hidden window must not stay behind as a process without a face.
    ended_ = true;
    runLock_.reset();
    sharedFolders_.clear();
    hide();
    emit programEnded();
}

} // namespace vnt
