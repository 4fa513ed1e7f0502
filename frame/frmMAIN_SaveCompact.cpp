// Saving the working database back to the project and compacting it.
#include "frame/frmMAIN.h"

#include "frame/FrameRules.h"
#include "frame/frmMAIN_Shared.h"
#include "platform/BusyScope.h"
#include "platform/FailureTexts.h"
#include "platform/Guard.h"
#include "platform/LinkOwners.h"
#include "platform/dbfiles/DatabaseFiles.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <new>
#include <optional>

namespace vnt {

using namespace frmmain_shared;

// ---------------------------------------------------------------- save and compaction

bool frmMAIN::mnuSPEICHERN_Click() { return save(nullptr); }

namespace {

// The wait pointer for the span of a look at the project, however it is left.
struct Hourglass {
    Hourglass() { sys::setHourglass(true); }
    ~Hourglass() { sys::setHourglass(false); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

} // namespace

// Whether the Save goes on to its write: nothing keeps the project from it, and the user did not
// decline replacing it. accepted gets what the answer was about (see overwriteAllowed).
bool frmMAIN::saveMayBegin(const QString &cmdTitle, const std::function<void(const VbError &)> &notSaved,
                           qint64 *accepted)
{
    // Nothing is written into a folder another computer works in now, nor through a share that is
    // no longer the one the run opened its files on.
    if (const std::optional<VbError> refused = shareRefusal()) {
        notSaved(*refused);
        return false;
    }
    try {
        // Neither read through nor written through another user's link: refused before the question.
        raiseIfRefused(filesRefusal());
        if (!overwriteAllowed(cmdTitle, accepted)) {
            saveDeclined_ = true;
            return false;
        }
    } catch (const VbError &e) {
        notSaved(e);
        return false;
    } catch (const std::bad_alloc &) {
        notSaved(savingShortOfMemory());
        return false;
    }
    return true;
}

// A working copy grown large (size in MB): compacted first where the user wants it.
void frmMAIN::offerCompaction(float size, const QString &cmdTitle)
{
    const int answer = ui::MsgBox(
        sprache_ == 1 ? QStringLiteral("Database reaches ") + megabytesText(size, dezimalpunkt_) + QStringLiteral(" MB! \nDo you want to compact the file?")
                  : QStringLiteral("Datenbank hat ") + megabytesText(size, dezimalpunkt_) + QStringLiteral(" MB erreicht! \nSoll die Datei komprimiert werden?"),
        ui::vbYesNo | ui::vbQuestion, cmdTitle, programFolder_ + QLatin1Char('/') + title() + QStringLiteral(".hlp"), 34);
    if (answer == ui::vbYes)
        mnuKOMPRIMIEREN_Click();
}

bool frmMAIN::save(std::optional<VbError> *copyFailure)
{
    const QString cmdTitle = caption(QStringLiteral("mnuSPEICHERN"));
    // A close or quit that reaches the window while a box of the Save is open follows once it
    // has returned, instead of ending the run under it.
    const BusyScope busy;
    saveDeclined_ = false;
    // Nothing was written: the working copy is then the only place of the changes.
    const auto notSaved = [&](const VbError &e) {
        copyBackFailed_ = true;
        if (copyFailure)
            *copyFailure = e;
        else
            tellNotSaved(e, cmdTitle);
    };
    // What the question reads of a project in WAL mode serves the write's look under the lock,
    // where nobody committed to it in between.
    const db::KeptVersions keptVersions;
    // Before the compaction offer: a Save the user declines here needs no compaction.
    qint64 accepted = db::kWhateverItHolds;
    if (!saveMayBegin(cmdTitle, notSaved, &accepted))
        return false;
    Guard g(kErrorPrefix, cmdTitle);
    float size = 0;
    bool copied = false, declined = false;
    qint64 copiedContents = -1;
    g.step([&] { size = sizeInMegabytes(fsoX.FileSize(XMDBPFAD())); });
    if (!g.left() && size > 10)
        offerCompaction(size, cmdTitle);
    bool attempted = false;
    g.step([&] { sys::setHourglass(true); });
    // Without its stamp a copy kept after a crash could not tell this Save from another
    // session's: a working copy that refuses it has nothing written into the project.
    std::optional<ProjectVersion> stamped;
    if (!g.left() && cnnX_ && cnnX_->isOpen()) {
        try {
            stamped = stampNewVersion(cnnX_, BENUTZER(), bearbeiter_, projectBase_ ? *projectBase_ : ProjectVersion{});
        } catch (const VbError &e) {
            sys::setHourglass(false);
            copyBackFailed_ = true;
            tellUnrecorded(e, false, copyFailure);
            return false;
        } catch (const std::bad_alloc &) {
            sys::setHourglass(false);
            notSaved(savingShortOfMemory());
            return false;
        }
    }
    bool told = false;
    g.step([&] {
        attempted = true;
        // Looked at again right before the write: the questions may have taken a while.
        if (const std::optional<VbError> refused = shareRefusal()) {
            notSaved(*refused);
            told = true;
            return;
        }
        try {
            // The project is replaced only in the state the user was asked about (or that needed
            // no question): one that changed since, another session's Save a moment earlier
            // included, is asked about again.
            while (db::writeDatabaseOver(XMDBPFAD(), projectDatabase(), accepted, &copiedContents)
                   == db::Overwrite::Changed) {
                sys::setHourglass(false);
                const bool allowed = overwriteAllowed(cmdTitle, &accepted);
                sys::setHourglass(true);
                if (!allowed) {
                    declined = true;
                    return;
                }
            }
        } catch (const VbError &e) {
            // What keeps the project from being read or written now is told as what it is, once.
            if (!copyFailure && !isNotSavedError(e))
                throw;
            notSaved(e);
            told = true;
            return;
        }
        copied = true;
    });
    // Only a copy that arrived clears the flag: otherwise the end of the run would delete the
    // only copy of the changes.
    if (copied) {
        geaendert_ = false;
        copyBackFailed_ = false;
    } else if (attempted && !declined && !told) {
        copyBackFailed_ = true;
    }
    saveDeclined_ = declined;
    const std::optional<VbError> unrecorded = movedOnBySave(copied, stamped, copiedContents);
    g.always([&] { sys::setHourglass(false); });
    if (copied && unrecorded)
        tellUnrecorded(*unrecorded, true, nullptr);
    return copied;
}

VbError frmMAIN::savingShortOfMemory() const
{
    const std::shared_ptr<Failure> failure =
        makeFailure(FailureKind::Memory, err::OutOfMemory,
                    texts::memoryShortage(QStringLiteral("das Projekt %1 zu speichern").arg(projekt_),
                                          QStringLiteral("save project %1").arg(projekt_)));
    return VbError(failure->number, failure->description, failure);
}

void frmMAIN::tellUnrecorded(const VbError &e, bool saved, std::optional<VbError> *copyFailure)
{
    // Named only, never looked at again here: a folder another user swapped meanwhile is told by
    // the refusal itself, and this box must not become a refusal of its own.
    const QString text = unrecordedSaveText(projekt_, userFolderPath(), e.description, saved, sprache_);
    // The quit tells it with the file the changes stay in, under the number of no full disk of the
    // project's own.
    if (copyFailure)
        *copyFailure = VbError(75, text);
    else
        ui::MsgBox(text, ui::vbOKOnly | ui::vbExclamation, caption(QStringLiteral("mnuSPEICHERN")));
}

void frmMAIN::tellNotSaved(const VbError &e, const QString &title)
{
    const QString kept = sprache_ == 1
                             ? QStringLiteral("The project was not saved; your changes stay in the working copy.")
                             : u("Das Projekt wurde nicht gespeichert; Ihre Änderungen bleiben in der "
                                 "Arbeitskopie.");
    // A failure is told in its own box, once, with what became of the changes.
    if (tellFailure(e.failure, kept))
        return;
    ui::MsgBox(e.description, ui::vbOKOnly | ui::vbExclamation, title);
}

bool frmMAIN::noteProjectVersion(const QString &working, std::optional<qint64> copiedContents)
{
    // A fresh copy stands on the project's contents as they were copied; a working copy kept
    // from an interrupted run has moved on since, and remembers them itself.
    try {
        if (copiedContents) {
            projectBase_ = readStampOf(working);
            projectBase_->contents = *copiedContents;
        } else {
            projectBase_ = readRememberedBase(working);
        }
    } catch (const VbError &) {
        // Not known: the Save asks.
        projectBase_ = ProjectVersion{};
        return false;
    }
    if (projectBase_->pending.isEmpty() && projectBase_->contents < 0)
        return baseOfUnrecordedCopy(working);
    if (projectBase_->pending.isEmpty() || projectBase_->pendingPages >= 0)
        return false;
    // The run ended during a Save, before the copy recorded where it went: the copy's pages are
    // what that Save wrote, if its write arrived, until this run changes them.
    // Where the project is a WAL file of another page size, that Save wrote them made over in it.
    try {
        const Hourglass busy;
        projectBase_->pendingPages = db::pagesVersionWrittenInto(working, projectDatabase());
        // Pages the copy may have taken on since that Save are no record of it, unless the
        // project holds them now.
        if (!projectBase_->pendingProven)
            projectBase_->pendingProven = db::pagesVersion(projectDatabase()) == projectBase_->pendingPages;
    } catch (const VbError &) {
        return false;   // the project is asked about at the next Save
    }
    return projectBase_->pendingProven;
}

bool frmMAIN::baseOfUnrecordedCopy(const QString &working)
{
    // The copy's pages are those it was made of until anything writes it: where the project holds
    // them now, it stands where the copy was made (what the project's contents and stamp are read
    // before, a write landing meanwhile changes the pages).
    try {
        const Hourglass busy;
        const ProjectVersion now = readProjectVersion(projectDatabase());
        if (now.unreadable.isEmpty() && now.contents >= 0
            && db::pagesVersion(projectDatabase()) == db::pagesVersion(working)) {
            projectBase_ = now;
            return true;
        }
    } catch (const VbError &) {
        // Not known: the Save asks.
    }
    return false;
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
    if (!fsoX.FileExists(projectDatabase())) {
        *accepted = db::kNothingThere;
        return true;
    }
    ProjectVersion now;
    try {
        const Hourglass busy;
        now = readProjectVersion(projectDatabase());
    } catch (const std::bad_alloc &) {
        raiseMemoryShortage(QStringLiteral("den Stand des Projekts %1 zu lesen").arg(projekt_),
                            QStringLiteral("read the state of project %1").arg(projekt_));
    }
    QString question;
    qint64 answerIsAbout = now.contents;
    if (!now.unreadable.isEmpty()) {
        // Whether somebody else wrote the project cannot be told: the user decides, about this
        // very file, or about any file that cannot be read where its version is not known.
        question = unreadableStateQuestion(projekt_, now.unreadable, sprache_);
        if (answerIsAbout < 0)
            answerIsAbout = db::kNotADatabase;
    } else {
        *accepted = now.contents;
        if (!projectBase_)
            return true;
        if (!projectBase_->pending.isEmpty() && now.stamp == projectBase_->pending) {
            // The project holds the stamp of the Save this working copy's run was making when it
            // ended: the project stands where the copy does only while its pages are what that
            // Save wrote, since another program may have written into it since, leaving the stamp.
            if (holdsPendingSave()) {
                projectBase_ = now;
                projectBase_->pending.clear();
            } else if (projectBase_->pendingProven) {
                question = overwriteQuestion(now, now, projekt_, sprache_);   // changed under that stamp
            } else {
                question = unprovenSaveQuestion(now, projekt_, sprache_);
            }
        }
        if (question.isEmpty() && projectBase_->pending.isEmpty() && projectBase_->contents < 0 && now.contents >= 0)
            question = unknownBaseQuestion(now, projekt_, sprache_);
        if (question.isEmpty()) {
            if (!now.differsFrom(*projectBase_))
                return true;
            question = overwriteQuestion(now, *projectBase_, projekt_, sprache_);
        }
    }
    if (ui::MsgBox(question, ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2, title) != ui::vbYes)
        return false;
    *accepted = answerIsAbout;
    return true;
}

bool frmMAIN::holdsPendingSave()
{
    if (projectBase_->pendingPages < 0)
        return false;
    try {
        const Hourglass busy;
        return db::pagesVersion(projectDatabase()) == projectBase_->pendingPages;
    } catch (const VbError &e) {
        // A file that no longer reads as a database changed since the look at it.
        if (e.number != err::DatabaseError)
            throw;
        return false;
    }
}

std::optional<VbError> frmMAIN::movedOnBySave(bool copied, const std::optional<ProjectVersion> &stamped,
                                              qint64 copiedContents)
{
    if (!copied) {
        // The working copy goes on standing on the state it stood on before.
        if (stamped)
            rememberProjectVersion();
        return std::nullopt;
    }
    // The copy told the contents it left, so that a write landing in the project right after it
    // shows at the next Save, and the project is not read once more for them.
    try {
        projectBase_ = stamped ? *stamped : readStampOf(projectDatabase());
        projectBase_->contents = copiedContents;
    } catch (const VbError &) {
        if (projectBase_)
            projectBase_->contents = -1;
    } catch (const std::bad_alloc &) {
        if (projectBase_)
            projectBase_->contents = -1;
    }
    if (!projectBase_ || !cnnX_ || !cnnX_->isOpen())
        return std::nullopt;
    try {
        rememberBase(cnnX_, *projectBase_);
    } catch (const VbError &e) {
        return e;
    } catch (const std::bad_alloc &) {
        // Told as the cause inside "saved, but …": the shortage text's "nothing was changed" would
        // read as if the project had not been saved.
        return VbError(err::OutOfMemory, sprache_ == 1 ? QStringLiteral("not enough memory")
                                                       : QStringLiteral("nicht genug Arbeitsspeicher"));
    }
    return std::nullopt;
}

void frmMAIN::mnuKOMPRIMIEREN_Click()
{
    const QString cmdTitle = caption(QStringLiteral("mnuKOMPRIMIEREN"));
    // Its copy is written under a name beside the working copy, which must be this user's own.
    if (!filesOwn(cmdTitle))
        return;
    Guard g(kErrorPrefix, cmdTitle);
    // The one failure the compaction meets is told once at its end, with whether the working copy
    // opened again.
    g.keepFailureUntold();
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
        db::compactInto(source, destination);
        compacted = true;
    });
    if (compacted)
        g.step([&] { db::replaceDatabase(destination, source); replaced = true; });
    if (!replaced && !destination.isEmpty()) {
        try {
            if (fsoX.FileExists(destination))
                fsoX.DeleteFile(destination);
        } catch (const VbError &) {
            // What the compaction met is told; a copy left is removed by the next start.
        }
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
    reopenAfterCompaction(g, source);
    g.always([&] { sys::setHourglass(false); });
    if (!cnnX_ || !cnnX_->isOpen())
        loseDatabase();
}

void frmMAIN::reopenAfterCompaction(Guard &g, const QString &source)
{
    // The same connection object opens again, so that column accessors holding it go on working.
    // It opens also after Cancel, and its failure has its box even then.
    std::optional<VbError> notOpened;
    if (!cnnX_ || !cnnX_->isOpen()) {
        try {
            if (!cnnX_)
                cnnX_ = std::make_shared<db::Connection>();
            cnnX_->ConnectionTimeout = 30;
            cnnX_->Open(db::connectionStringFor(source.isEmpty() ? cnnX_->path() : source));
        } catch (const VbError &e) {
            notOpened = e;
        }
    }
    // Not open again, the run ends: said in the one box of the failure the compaction met.
    const QString ends =
        !notOpened ? QString()
        : sprache_ == 1
            ? QStringLiteral(
                  "The working copy %1 cannot be opened again, so the program ends. Your changes stay in it; "
                  "the next start offers them.")
                  .arg(source)
            : u("Die Arbeitskopie %1 lässt sich nicht wieder öffnen; das Programm wird daher beendet. Ihre Änderungen "
                "bleiben in ihr; der nächste Start bietet sie an.")
                  .arg(source);
    const std::shared_ptr<Failure> met = g.failure() ? g.failure() : notOpened ? notOpened->failure : nullptr;
    if (met) {
        // The reopen's own cause is said where it is another than what the compaction met.
        QString note = ends;
        if (notOpened && notOpened->failure != met && notOpened->description != met->description)
            note = notOpened->description + QStringLiteral("\n") + ends;
        tellFailure(met, note);
    } else if (notOpened) {
        g.report(notOpened->number, notOpened->description + QStringLiteral("\n") + ends);
    }
}

void frmMAIN::loseDatabase()
{
    // Every later command would fail on the closed connection: the run ends once the command
    // that compacted has returned (a Save still copies the working copy back), and the working
    // copy stays, so that the next start offers what it holds.
    databaseLost_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!BusyScope::later(this, [this] { endRun(1); }))
                endRun(1);
        },
        Qt::QueuedConnection);
}

} // namespace vnt
