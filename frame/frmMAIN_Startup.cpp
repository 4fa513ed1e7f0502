// The start-up of the main window: language and user, the archive and presets databases, the
// project folder, the checks of the databases before any is opened, the working copy of the
// project database and the start window.
#include "frame/frmMAIN.h"
#include "platform/ScratchFile.h"
#include "platform/door/Door.h"

#include "frame/FrameRules.h"
#include "frame/frmMAIN_Shared.h"
#include "frame/mdiAUTOSTART.h"
#include "platform/Guard.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseHeader.h"
#include "platform/dbfiles/DatabaseFiles.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace vnt {

using namespace frmmain_shared;

void frmmain_shared::removeScratchFiles(const QString &working, const QString &project)
{
    FileSystemObject fso;
    fso.RemoveScratchBeside(working);
    if (!project.isEmpty())
        fso.RemoveScratchBeside(project);
    const QString compaction = compactionFilePath(working);
    removeFile(QFile::encodeName(compaction).constData());
    for (const char *suffix : db::kCompanionSuffixes)
        removeFile(QFile::encodeName(compaction + QLatin1String(suffix)).constData());
}

void frmmain_shared::removeColdJournals(const QStringList &databases)
{
    for (const QString &file : databases)
        db::removeColdJournal(file);
}

// ---------------------------------------------------------------- start-up

namespace {

// A project made before an index of the template had it gets it in the working copy, and
// with the next Save in the project; nothing else of the file changes. Without it the program
// still works, only slower: a copy that takes no index (read only) starts all the same.
void addMissingIndexes(const db::ConnectionPtr &cnn)
{
    static const char *const kIndexes[][2] = {{"IX_E1_AKT", "CREATE INDEX IX_E1_AKT ON E1 (AKT)"},
                                              {"IX_E1_KEN", "CREATE INDEX IX_E1_KEN ON E1 (KEN)"}};
    for (const auto &[name, statement] : kIndexes) {
        try {
            db::Recordset rs;
            const Variant wanted[] = {Variant(QString::fromLatin1(name))};
            rs.Open(QStringLiteral("SELECT [name] FROM [sqlite_master] WHERE [type]='index' AND [name]=?"), wanted, cnn,
                    db::CursorType::ForwardOnly);
            const bool missing = rs.isEOF();
            rs.Close();
            if (missing)
                cnn->Execute(QString::fromLatin1(statement));
        } catch (const VbError &) {
        }
    }
}

// A step of the start-up that failed for want of memory ends it after its box, whichever button:
// nothing after it can be done without the memory, and what it did not read is not absent.
bool shortOfMemory(const Guard &g, bool done) { return !done && g.lastError() == err::OutOfMemory; }

// A check of a database as a step of the start-up: a file that holds what the program neither
// runs nor reads through is no damage and no error of the step, and its text comes back in
// `foreign` for a box of its own.
template <class Check>
bool checkStep(Guard &g, QString &foreign, Check &&check)
{
    return g.step([&] {
        try {
            check();
        } catch (const VbError &e) {
            if (e.number != err::ForeignContents)
                throw;
            foreign = e.description;
        }
    });
}

} // namespace

std::optional<frmMAIN::FreshCopy> frmMAIN::freshCopyAt(const QString &path)
{
    QByteArray leaf;
    door::Refusal why;
    struct stat st {};
    const door::Folder in = door::folderOf(path, &leaf, &why);
    if (!in || !door::lookAt(in, leaf, &st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FreshCopy{path, quint64(st.st_dev), quint64(st.st_ino)};
}

bool frmMAIN::sharedFolderJoined(Guard &g, const QString &folder)
{
    bool joined = false;
    if (!g.step([&] { joined = joinSharedFolder(folder); }) || !joined)
        return abandonStart();
    return true;
}

bool frmMAIN::abandonStart()
{
    // Nothing of the run may stay behind invisibly; the working database is left as it is,
    // so that changes kept from an interrupted run are not lost.
    for (db::ConnectionPtr *c : {&cnnX_, &cnnX_V_, &cnnARCHIV_}) {
        if (*c && (*c)->isOpen()) {
            try { (*c)->Close(); } catch (const VbError &) {}
        }
        c->reset();
    }
    dropFreshCopy();
    runLock_.reset();
    sharedFolders_.clear();
    hide();
    return false;
}

void frmMAIN::dropFreshCopy()
{
    // A copy left behind would be offered at the next start as the changes of an interrupted run,
    // though the user never worked on it. Taken away under the run's lock, the file first (a
    // journal without its file is cleared by the next start's copy), and only while its name still
    // leads to the very file this start-up made.
    if (!freshCopy_)
        return;
    const FreshCopy copy = *std::exchange(freshCopy_, std::nullopt);
    QByteArray leaf;
    door::Refusal why;
    const door::Folder in = door::folderOf(copy.path, &leaf, &why);
    struct stat st {};
    if (!in || !door::lookAt(in, leaf, &st) || quint64(st.st_dev) != copy.device || quint64(st.st_ino) != copy.inode
        || door::removeIfStill(in, leaf, st) != 0)
        return;
    for (const char *suffix : db::kCompanionSuffixes)
        removeFile(QFile::encodeName(copy.path + QLatin1String(suffix)).constData());
}

bool frmMAIN::refuseForeign(const QString &text)
{
    ui::MsgBox(text, ui::vbOKOnly | ui::vbExclamation, title());
    return abandonStart();
}

bool frmMAIN::refuseDatabase(const QString &file, const QString &defect)
{
    ui::MsgBox(sprache_ == 1 ? QStringLiteral("The database ") + file + QStringLiteral(" is damaged and cannot be used!\n") + defect
                             : QStringLiteral("Die Datenbank ") + file + u(" ist beschädigt und kann nicht verwendet werden!\n") + defect,
               ui::vbOKOnly | ui::vbExclamation, title());
    return abandonStart();
}

void frmMAIN::tellForeignSql(const QString &file)
{
    // Triggers and views another user put into a shared database never run on the program's
    // connections; the user learns once that they are there.
    if (const QString notice = db::foreignSqlNotice(file); !notice.isEmpty())
        ui::MsgBox(notice, ui::vbOKOnly | ui::vbExclamation, title());
}

bool frmMAIN::presetsTrusted(Guard &g, const QString &presets)
{
    // Every command reads the preset tables: a file that lacks one (an empty file lacks all)
    // would meet the user as an error box in each of them, so it is refused here, measured
    // against the empty preset database installed beside the program.
    const QString model = programFolder_ + QStringLiteral("/VORGABE.mdb");
    bool modelExists = false, presetsExist = false;
    if (!g.step([&] {
            modelExists = fsoX.FileExists(model);
            presetsExist = fsoX.FileExists(presets);
        }))
        return abandonStart();
    if (!modelExists) {
        ui::MsgBox(sprache_ == 1 ? QStringLiteral("The empty database VORGABE.mdb dosn't exist!\n") + QString::fromLatin1(FAMILIENNAME)
                                       + QStringLiteral(" has to be installed again!")
                                 : QStringLiteral("Die leere Datenbank VORGABE.mdb existiert nicht!\n") + QString::fromLatin1(FAMILIENNAME)
                                       + u(" muß neu installiert werden!"),
                   ui::vbOKOnly | ui::vbExclamation, title());
        return abandonStart();
    }
    if (!presetsExist)
        return true;   // reported by its open
    QString defect, foreign;
    bool checked = false;
    if (!checkStep(g, foreign, [&] {
            defect = db::databaseDefect(presets, model);
            checked = true;
        }))
        return abandonStart();
    if (!foreign.isEmpty())
        return refuseForeign(foreign);
    if (!checked)
        return abandonStart();
    if (!defect.isEmpty())
        return refuseDatabase(presets, defect);
    tellForeignSql(presets);
    return true;
}

bool frmMAIN::MDIForm_Load(const QString &programFolder)
{
    programFolder_ = programFolder;
    // The installation's owner laid it out: that one's links in it are followed like the user's.
    door::setInstallationRoot(fsoX.GetParentFolderName(programFolder_));
    Guard g(kErrorPrefix, title());

    if (!readRunSettings(g))
        return false;
    if (!developmentMode_) {
        if (!installationFound() || !installationOfTheProgram() || !sharedFolderJoined(g, DATENBANKPFAD())
            || !openArchiveAndPresets(g) || !readUserRow(g) || !projectFolderAndTemplateExist(g)
            || !sharedFolderJoined(g, projektspfad_ + QLatin1Char('/') + projekt_))
            return false;
    } else {
        if (!g.step([&] {
                projektspfad_ = fsoX.GetParentFolderName(programFolder_);
                projekt_ = QStringLiteral("TE0000.00");
                bearbeiter_ = BENUTZER();
            }))
            return abandonStart();
    }

    if (!g.step([&] {
            panels_[1]->setText(shortenedProjectPath(projektspfad_) + QLatin1Char('/'));
            panels_[1]->setToolTip(projektspfad_);
            panels_[2]->setText(projekt_);
            panels_[2]->setToolTip(bearbeiter_);
            panels_[4]->setText(title());
            panels_[4]->setToolTip(QString::fromLatin1(PRODUKTNAME));
        }))
        return abandonStart();

    if (!openWorkingCopy(g))
        return false;
    fillPrimaryScreen();
    showMaximized();
    if (!openStartWindow(g))
        return false;
    freshCopy_.reset();   // the run has begun on it: from now on it may hold the user's changes
    return true;
}

bool frmMAIN::readRunSettings(Guard &g)
{
    if (!g.step([&] {
            const bool previous = sys::setSystemBeep(false);
            signalton_ = previous ? 1 : 0;
            spiok_ = 1;
        }))
        return abandonStart();

    if (!g.step([&] {
            const QString iso = sys::locale().name().section(QLatin1Char('_'), 0, 0);
            sprache_ = languageCodeFor(iso);
        }))
        return abandonStart();
    if (!g.step([&] { dezimalpunkt_ = sys::decimalSign(); }))
        return abandonStart();
    if (sprache_ == 1 && !g.step([&] { applyEnglishTexts(); }))
        return abandonStart();

    developmentMode_ = false;
    if (!g.step([&] { developmentMode_ = programFolder_.contains(QLatin1String("SOURCE"), Qt::CaseInsensitive); }))
        return abandonStart();
    return true;
}

bool frmMAIN::openArchiveAndPresets(Guard &g)
{
    const QString dbFolder = DATENBANKPFAD();
    const QString archive = dbFolder + QStringLiteral("/ARCHIV.mdb"), presets = dbFolder + QStringLiteral("/VORGABE.mdb");
    // A damaged archive must not get the user's row written into it; a missing one is
    // reported by its open below. A check that could not be done lets nothing through.
    QString defect, foreign;
    bool checked = false;
    if (!checkStep(g, foreign, [&] {
            if (fsoX.FileExists(archive))
                defect = db::databaseDefect(archive, {{QStringLiteral("ADMIN"), {QStringLiteral("BENUTZER"), QStringLiteral("PROG"),
                                                                                  QStringLiteral("PROJEKTSPFAD"), QStringLiteral("PROJEKT"),
                                                                                  QStringLiteral("BEARBEITER")}}});
            checked = true;
        }))
        return abandonStart();
    if (!foreign.isEmpty())
        return refuseForeign(foreign);
    if (!checked)
        return abandonStart();
    if (!defect.isEmpty())
        return refuseDatabase(archive, defect);
    tellForeignSql(archive);
    // An archive not opened was told in its box: the user's row cannot be read.
    if (!g.step([&] { cnnARCHIV_ = db::openDatabase(archive); }) || !cnnARCHIV_)
        return abandonStart();
    if (!presetsTrusted(g, presets))
        return false;
    if (!g.step([&] { cnnX_V_ = db::openDatabase(presets); }) || shortOfMemory(g, cnnX_V_ != nullptr))
        return abandonStart();
    return true;
}

bool frmMAIN::readUserRow(Guard &g)
{
    db::Recordset rs;
    bool read = false, found = false;
    if (!g.step([&] {
            rs.Open(QStringLiteral("SELECT * FROM [ADMIN] WHERE [BENUTZER]=") + db::sqlText(BENUTZER()), cnnARCHIV_);
            found = !rs.isEOF();
            read = true;
        })
        // A table that could not be read was told as what kept it: whether it holds the user's row
        // is not known.
        || !read)
        return abandonStart();
    if (!found) {
        ui::MsgBox(missingRowText(), ui::vbOKOnly | ui::vbExclamation, title());
        return abandonStart();
    }
    bool marked = false;
    if (!g.step([&] {
            rs.MoveFirst();
            rs.setField(QStringLiteral("PROG"), Variant(title()));
            rs.Update();
            marked = true;
        })
        || shortOfMemory(g, marked))
        return abandonStart();
    if (!g.step([&] { projektspfad_ = rs.Fields(QStringLiteral("PROJEKTSPFAD")).toString(); }))
        return abandonStart();
    if (!g.step([&] { projekt_ = rs.Fields(QStringLiteral("PROJEKT")).toString(); }))
        return abandonStart();
    if (!g.step([&] { bearbeiter_ = rs.Fields(QStringLiteral("BEARBEITER")).toString(); }))
        return abandonStart();
    if (!g.step([&] { rs.Close(); }))
        return abandonStart();
    return true;
}

bool frmMAIN::projectFolderAndTemplateExist(Guard &g)
{
    bool folderExists = false;
    if (!g.step([&] { folderExists = fsoX.FolderExists(projektspfad_ + QLatin1Char('/') + projekt_); }))
        return abandonStart();
    if (!folderExists) {
        // The folder the frame program named may be anywhere: the path tells the user where to look.
        ui::MsgBox((sprache_ == 1
                        ? QStringLiteral("Project directory ") + projekt_ + QStringLiteral(" dosn't exist!")
                        : QStringLiteral("Projektsverzeichnis ") + projekt_ + QStringLiteral(" existiert nicht!"))
                       + QLatin1Char('\n') + projektspfad_ + QLatin1Char('/') + projekt_,
                   ui::vbOKOnly | ui::vbExclamation, title());
        return abandonStart();
    }
    bool templateExists = false;
    if (!g.step([&] { templateExists = fsoX.FileExists(programFolder_ + QLatin1Char('/') + title() + QStringLiteral(".mdb")); }))
        return abandonStart();
    if (!templateExists) {
        ui::MsgBox(sprache_ == 1 ? QStringLiteral("The empty database ") + title() + QStringLiteral(".mdb dosn't exist!\n")
                                       + QString::fromLatin1(FAMILIENNAME) + QStringLiteral(" has to be installed again!")
                                 : QStringLiteral("Die leere Datenbank ") + title() + QStringLiteral(".mdb existiert nicht!\n")
                                       + QString::fromLatin1(FAMILIENNAME) + u(" muß neu installiert werden!"),
                   ui::vbOKOnly | ui::vbExclamation, title());
        return abandonStart();
    }
    return true;
}

bool frmMAIN::openWorkingCopy(Guard &g)
{
    // Nothing is written, nor offered as an interrupted run's changes, through another user's link.
    if (!filesOwn(title()))
        return abandonStart();
    // A working database left from an earlier run holds the changes of an interrupted run.
    QString working;
    bool workingExists = true;
    if (!g.step([&] { working = XMDBPFAD(); workingExists = fsoX.FileExists(working); }))
        return abandonStart();
    if (working.isEmpty())
        return abandonStart();
    if ((developmentMode_ && !sharedFolderJoined(g, projektspfad_ + QLatin1Char('/') + projekt_))
        || !sharedFolderJoined(g, fsoX.GetParentFolderName(working)))
        return false;
    if (!takeRunLock(working))
        return abandonStart();
    removeScratchFiles(working, projectDatabase());
    {
        QStringList databases = {working, projectDatabase()};
        if (!developmentMode_)
            databases << DATENBANKPFAD() + QStringLiteral("/ARCHIV.mdb") << DATENBANKPFAD() + QStringLiteral("/VORGABE.mdb");
        removeColdJournals(databases);
    }
    const bool copy = !workingExists || !interruptedChangesKept();
    qint64 copiedContents = -1;
    if (!checkWorkingCopy(g, working, copy, &copiedContents))
        return false;
    if (copy)
        freshCopy_ = freshCopyAt(working);
    const bool remember =
        noteProjectVersion(working, copy ? std::optional<qint64>(copiedContents) : std::nullopt) || copy;

    // Changes kept from an interrupted run are not in the project yet: the end of the run
    // must offer to save them like any other change.
    geaendert_ = !copy;

    // Only this run writes the copy: where it could be written in WAL mode only by one connection
    // holding it alone, it leaves that mode (its pages stay as they are).
    if (!g.step([&] {
            db::leaveWalWhereUnsure(working);
            cnnX_ = db::openDatabase(working);
        })
        || !cnnX_)
        return abandonStart();
    // Before anything else is written into a kept copy: what its pages were is remembered first.
    if (remember)
        rememberProjectVersion();
    addMissingIndexes(cnnX_);
    if (!g.step([&] { PANELDATENSATZ(); }))
        return abandonStart();
    return true;
}

bool frmMAIN::interruptedChangesKept()
{
    const int answer = ui::MsgBox(
        sprache_ == 1 ? QStringLiteral("Program was interuped during the execution!\nDo you want to save the changes till the interuption?")
                      : u("Programm wurde während der Ausführung unterbrochen!\nSoll die bis zum Abbruch vorhandenen Daten gepeichert werden?"),
        ui::vbYesNo | ui::vbQuestion, title());
    return answer == ui::vbYes;
}

bool frmMAIN::checkWorkingCopy(Guard &g, const QString &working, bool copy, qint64 *copiedContents)
{
    // The program does not run without its database: a database that cannot be trusted is
    // refused before anything is copied from it or over it, and every failure to copy or open
    // it ends the start-up after its box, whichever button was pressed.
    // The copy is checked as it is made, so that the project's bytes are read once.
    const QString trusted = copy ? projectDatabase() : working;
    const QString model = programFolder_ + QLatin1Char('/') + title() + QStringLiteral(".mdb");
    QString defect, foreign;
    bool checked = false, diskFull = false;
    if (!checkStep(g, foreign, [&] {
            try {
                defect = copy ? db::copyCheckedDatabase(trusted, working, model, copiedContents)
                              : db::databaseDefect(trusted, model);
                checked = true;
            } catch (const VbError &e) {
                // Only the copy writes, into the user folder: told as the lock's full disk is. The
                // project's own disk may be full too, with no room to read it in WAL mode: told
                // as the error names it.
                if (!copy || e.number != err::DiskFull || !e.description.contains(working))
                    throw;
                diskFull = true;
            }
        }))
        return abandonStart();
    if (!foreign.isEmpty())
        return refuseForeign(foreign);
    if (!checked && !diskFull)
        return abandonStart();
    if (diskFull) {
        refuseUserFolder(fsoX.GetParentFolderName(working), ENOSPC);
        return abandonStart();
    }
    if (!defect.isEmpty())
        return refuseDatabase(trusted, defect);
    tellForeignSql(trusted);
    return true;
}

void frmMAIN::fillPrimaryScreen()
{
    // Without a window manager nothing maximises the window: its normal place fills the
    // screen. A fractional scale factor rounds the last logical pixel row and column past
    // the screen's edge, so those stay free.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect room = screen->availableGeometry();
        const qreal ratio = screen->devicePixelRatio();
        if (ratio != std::floor(ratio))
            room.adjust(0, 0, -1, -1);
        setGeometry(room);
        setProperty(kScreenFillingSize, room.size());
    }
}

bool frmMAIN::openStartWindow(Guard &g)
{
    autostart_ = new mdiAUTOSTART;
    autostartFrame_ = mdiArea_->addSubWindow(autostart_, Qt::FramelessWindowHint);
    autostartFrame_->setObjectName(QStringLiteral("mdiAUTOSTART_Frame"));
    autostartFrame_->installEventFilter(this);
    const QSize client = mdiArea_->viewport()->size();
    if (!g.step([&] { autostart_->Form_Load(*this, float(client.width() * TWIPS_PER_PIXEL), float(client.height() * TWIPS_PER_PIXEL)); }))
        return abandonStart();
    sys::DoEvents();
    // Its normal size is the whole area too: a child window maximised over it restores it to
    // that size, and it must still fill the area when the child goes.
    autostartFrame_->setGeometry(mdiArea_->viewport()->rect());
    autostartFrame_->showMaximized();
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &frmMAIN::keepStartWindowBehind);
    return true;
}

void frmMAIN::keepStartWindowBehind(QMdiSubWindow *w)
{
    // The start window stays behind the other child windows: a click on it hands the focus
    // back to the child in front, and once it is alone it fills the area again.
    if (!w || w != autostartFrame_.data() || unloading_)
        return;
    const QList<QMdiSubWindow *> stack = mdiArea_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (*it != w && (*it)->isVisible()) {
            // after the area has finished raising the start window
            QMetaObject::invokeMethod(this, [this, front = QPointer<QMdiSubWindow>(*it)] {
                if (front)
                    mdiArea_->setActiveSubWindow(front);
            }, Qt::QueuedConnection);
            return;
        }
    }
    if (!w->isMaximized())
        w->showMaximized();
}

} // namespace vnt
