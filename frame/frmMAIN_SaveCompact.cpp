// Saving the working database back to the project and compacting it.
#include "frame/frmMAIN.h"

#include "frame/FrameRules.h"
#include "frame/frmMAIN_Shared.h"
#include "platform/Guard.h"
#include "platform/db/DatabaseFile.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "platform/ui.h"

namespace vnt {

using namespace frmmain_shared;

// ---------------------------------------------------------------- save and compaction

bool frmMAIN::mnuSPEICHERN_Click() { return save(nullptr); }

bool frmMAIN::save(std::optional<VbError> *copyFailure)
{
    const QString cmdTitle = caption(QStringLiteral("mnuSPEICHERN"));
    // Before the compaction offer: a Save the user declines here needs no compaction.
    qint64 accepted = -1;
    try {
        if (!overwriteAllowed(cmdTitle, &accepted))
            return false;
    } catch (const VbError &e) {
        // Not saved, and the working copy is then the only place of the changes.
        copyBackFailed_ = true;
        if (copyFailure)
            *copyFailure = e;
        else
            ui::MsgBox(e.description, ui::vbOKOnly | ui::vbExclamation, cmdTitle);
        return false;
    }
    Guard g(kErrorPrefix, cmdTitle);
    float size = 0;
    bool copied = false, declined = false;
    qint64 copiedContents = -1;
    g.step([&] { size = sizeInMegabytes(fsoX.FileSize(XMDBPFAD())); });
    if (!g.left() && size > 10) {
        const int answer = ui::MsgBox(
            sprache_ == 1 ? QStringLiteral("Database reaches ") + megabytesText(size, dezimalpunkt_) + QStringLiteral(" MB! \nDo you want to compact the file?")
                          : QStringLiteral("Datenbank hat ") + megabytesText(size, dezimalpunkt_) + QStringLiteral(" MB erreicht! \nSoll die Datei komprimiert werden?"),
            ui::vbYesNo | ui::vbQuestion, cmdTitle, programFolder_ + QLatin1Char('/') + title() + QStringLiteral(".hlp"), 34);
        if (answer == ui::vbYes)
            mnuKOMPRIMIEREN_Click();
    }
    bool attempted = false;
    g.step([&] { sys::setHourglass(true); });
    // The stamp is an aid: a working copy that refuses it is saved all the same.
    std::optional<ProjectVersion> stamped;
    if (!g.left() && cnnX_ && cnnX_->isOpen()) {
        try {
            stamped = stampNewVersion(cnnX_, BENUTZER(), bearbeiter_);
        } catch (const VbError &) {
        }
    }
    g.step([&] {
        attempted = true;
        try {
            // The project is replaced only in the state the user was asked about (or that needed
            // no question): one that changed since, another session's Save a moment earlier
            // included, is asked about again.
            while (db::writeDatabaseOver(XMDBPFAD(), projectDatabase(), accepted, &copiedContents)
                   == db::Overwrite::Changed) {
                sys::setHourglass(false);
                if (!overwriteAllowed(cmdTitle, &accepted)) {
                    declined = true;
                    return;
                }
                sys::setHourglass(true);
            }
        } catch (const VbError &e) {
            if (!copyFailure)
                throw;
            *copyFailure = e;
            return;
        }
        copied = true;
    });
    // Only a copy that arrived clears the flag: otherwise the end of the run would delete the
    // only copy of the changes.
    if (copied) {
        geaendert_ = false;
        copyBackFailed_ = false;
    } else if (attempted && !declined) {
        copyBackFailed_ = true;
    }
    movedOnBySave(copied, stamped, copiedContents);
    g.always([&] { sys::setHourglass(false); });
    return copied;
}

void frmMAIN::noteProjectVersion(const QString &working, std::optional<qint64> copiedContents)
{
    // A fresh copy stands on the project's contents as they were copied; a working copy kept
    // from an interrupted run has moved on since, and remembers them itself.
    try {
        projectBase_ = readRememberedBase(working);
        if (copiedContents)
            projectBase_->contents = *copiedContents;
    } catch (const VbError &) {
        projectBase_.reset();
    }
}

void frmMAIN::rememberProjectVersion()
{
    if (!projectBase_ || !cnnX_ || !cnnX_->isOpen())
        return;
    try {
        rememberBase(cnnX_, *projectBase_);
    } catch (const VbError &) {
        // An aid: a working copy that refuses it asks at worst once more than needed.
    }
}

bool frmMAIN::overwriteAllowed(const QString &title, qint64 *accepted)
{
    *accepted = -1;
    if (!projectBase_ || !fsoX.FileExists(projectDatabase()))
        return true;
    QString question;
    try {
        const ProjectVersion now = readProjectVersion(projectDatabase());
        *accepted = now.contents;
        if (!now.differsFrom(*projectBase_))
            return true;
        question = overwriteQuestion(now, *projectBase_, projekt_, sprache_);
    } catch (const std::bad_alloc &) {
        raiseMemoryShortage(QStringLiteral("den Stand des Projekts %1 zu lesen").arg(projekt_),
                            QStringLiteral("read the state of project %1").arg(projekt_));
    } catch (const VbError &e) {
        // A project that could be read with more memory, or with room on its disk for what a
        // read in WAL mode writes beside it, is not asked about: the Save stops.
        if (e.number == err::OutOfMemory || e.number == err::DiskFull)
            throw;
        // Whether somebody else wrote the project cannot be told: the user decides.
        *accepted = -1;
        question = unreadableStateQuestion(projekt_, e.description, sprache_);
    }
    return ui::MsgBox(question, ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2, title) == ui::vbYes;
}

void frmMAIN::movedOnBySave(bool copied, const std::optional<ProjectVersion> &stamped, qint64 copiedContents)
{
    if (!copied) {
        // The working copy goes on standing on the state it stood on before.
        if (stamped)
            rememberProjectVersion();
        return;
    }
    // The copy told the contents it left, so that a write landing in the project right after it
    // shows at the next Save, and the project is not read once more for them.
    try {
        projectBase_ = stamped ? *stamped : readStampOf(projectDatabase());
        projectBase_->contents = copiedContents;
    } catch (const VbError &) {
        if (projectBase_)
            projectBase_->contents = -1;
    }
    rememberProjectVersion();
}

void frmMAIN::mnuKOMPRIMIEREN_Click()
{
    const QString cmdTitle = caption(QStringLiteral("mnuKOMPRIMIEREN"));
    Guard g(kErrorPrefix, cmdTitle);
    sys::setHourglass(true);
    QString source, destination;
    float before = 0, after = 0;
    int64_t bytesBefore = 0, bytesAfter = 0;
    bool compacted = false, replaced = false;

    g.step([&] { source = XMDBPFAD(); destination = compactionFilePath(source); });
    g.step([&] { bytesBefore = fsoX.FileSize(source); before = sizeInMegabytes(bytesBefore); });
    g.step([&] { if (cnnX_) cnnX_->Close(); });
    // The compacted copy is written first; the working database is replaced only once the
    // copy is complete, so that a failure never leaves it missing.
    g.step([&] {
        if (fsoX.FileExists(destination))
            fsoX.DeleteFile(destination);
        db::ConnectionPtr c = db::openDatabase(source);
        try {
            c->Execute(QStringLiteral("VACUUM INTO ") + db::sqlText(destination));
        } catch (...) {
            c->Close();
            throw;
        }
        c->Close();
        compacted = true;
    });
    if (compacted)
        g.step([&] { db::replaceDatabase(destination, source); replaced = true; });
    if (!replaced && !destination.isEmpty() && fsoX.FileExists(destination)) {
        try { fsoX.DeleteFile(destination); } catch (const VbError &) {}
    }
    if (replaced) {
        g.step([&] { bytesAfter = fsoX.FileSize(source); after = sizeInMegabytes(bytesAfter); });
        g.step([&] {
            const float gain = compactionGain(before, after, bytesBefore, bytesAfter);
            ui::MsgBox(sprache_ == 1
                           ? QStringLiteral("Database was compact about ") + megabytesText(gain, dezimalpunkt_) + QStringLiteral(" % to ")
                                 + megabytesText(after, dezimalpunkt_) + QStringLiteral(" MB!")
                           : QStringLiteral("Datenbank wurde um ") + megabytesText(gain, dezimalpunkt_) + QStringLiteral(" % auf ")
                                 + megabytesText(after, dezimalpunkt_) + QStringLiteral(" MB komprimiert !"),
                       ui::vbOKOnly | ui::vbInformation, cmdTitle);
        });
    }
    // The same connection object opens again, so that column accessors holding it go on working.
    // It opens also after Cancel, and its failure has its box even then.
    try {
        const QString path = source.isEmpty() ? XMDBPFAD() : source;
        if (!cnnX_)
            cnnX_ = std::make_shared<db::Connection>();
        cnnX_->ConnectionTimeout = 30;
        cnnX_->Open(db::connectionStringFor(path));
    } catch (const VbError &e) {
        g.report(e.number, e.description);
    }
    g.always([&] { sys::setHourglass(false); });
    if (!cnnX_ || !cnnX_->isOpen())
        loseDatabase();
}

void frmMAIN::loseDatabase()
{
    // Every later command would fail on the closed connection: the run ends once the command
    // that compacted has returned (a Save still copies the working copy back), and the working
    // copy stays, so that the next start offers what it holds.
    databaseLost_ = true;
    QMetaObject::invokeMethod(this, [this] { endRun(1); }, Qt::QueuedConnection);
}

} // namespace vnt
