// The main window: keeper of the run's context (language, user, project, working database and
// connections), its menus and the fifteen status panels, the start-up, saving and compaction of
// the working database, and the end of the run. Lower subsystems see it as a RunContext.
#pragma once

#include "ProjectVersion.h"
#include "RecordCommands.h"
#include "StatusPanel.h"
#include "mdiAUTOSTART.h"
#include "platform/RunLock.h"
#include "platform/RunContext.h"
#include "platform/SharedFolder.h"
#include "platform/errors.h"
#include "platform/fso.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace vnt {

struct PathRefusal;

class Guard;

class frmMAIN : public QMainWindow, public RunContext, public RecordHost {
    Q_OBJECT
public:
    explicit frmMAIN(QWidget *parent = nullptr);
    ~frmMAIN() override;

    // The start-up of the program for the program folder given. False when the run ends
    // without a window: an unknown user, a missing project folder or template database, or
    // Cancel in one of its error boxes.
    bool MDIForm_Load(const QString &programFolder);

    // ---- run context ----
    int SPRACHE() const override { return sprache_; }
    QString DEZIMALPUNKT() const override { return dezimalpunkt_; }
    QString BENUTZER() const override;
    QString PROJEKT() const override { return projekt_; }
    QString PROJEKTSPFAD() const override { return projektspfad_; }
    QString BEARBEITER() const override { return bearbeiter_; }
    QString DATENBANKPFAD() const override;
    void setDATENBANKPFAD(const QString &path);
    QString XMDBPFAD() const override;              // creates the folders on the way
    int EBOINF() const { return 0; }
    db::ConnectionPtr cnnX() const override { return cnnX_; }
    db::ConnectionPtr cnnX_V() const override { return cnnX_V_; }
    void setCnnX(const db::ConnectionPtr &c) { cnnX_ = c; }
    void setCnnX_V(const db::ConnectionPtr &c) { cnnX_V_ = c; }
    QString programPath() const override { return programFolder_; }

    void stbMAIN_PanelClick(int panel) override;
    void setProgress(int value) override;
    int progress() const override;
    QString Tag() const override { return tag_; }
    void setTag(const QString &t) override { tag_ = t; }
    void setGEAENDERT(bool b) override { geaendert_ = b; }
    bool GEAENDERT() const { return geaendert_; }
    bool RAHMENPROGRAMM() const { return rahmenprogramm_; }
    QWidget *mainWidget() const override { return const_cast<frmMAIN *>(this); }

    // Quit without returning to the frame program; other windows call it for their quit key.
    void mnuBEENDEN_Click() override;
    bool quitConfirmed() override;
    // The help file; also the F1 key of the editors and dialogs.
    void mnuHILFE_Click() override;
    void setPanelVisible(int index, bool visible) override;
    bool unloading() const override { return unloading_; }

    // ---- commands of this window ----
    void mnuSCHLIESSEN_Click();
    bool mnuSPEICHERN_Click();     // true when the project database was written
    void mnuKOMPRIMIEREN_Click();
    void mnuFRAGEZEICHEN_Click();  // the "?" menu opens
    void mnuAUSWERTEN_Click();     // the evaluate menu opens: its items follow the active records
    void mnuREADME_Click();
    void mnuHINWEISE_Click();
    void mnuINFO_Click();

    // The end of the run. QueryUnload returns Cancel (true keeps the run); unloadMode 0 is the
    // close box, 1 the program's own Close or Quit, 2 the session ending, 3 a task manager.
    bool MDIForm_QueryUnload(int unloadMode);
    void MDIForm_Unload();
    bool endRun(int unloadMode);   // both, as the platform runs them; false when cancelled
    bool ended() const { return ended_; }

    // The pressed look: panels 8 to 15 under x (status bar coordinates) go inset, then a pause.
    void stbMAIN_MouseDown(int x);

    // ---- the window's parts ----
    QMdiArea *mdiArea() const override { return mdiArea_; }
    mdiAUTOSTART *startWindow() const { return autostart_; }
    StatusPanel *panel(int index) const;           // 1..15, nullptr outside
    QAction *menuItem(const QString &name) const;  // by program name, menus included
    QMenu *menu(const QString &name) const;

    // The record commands see this window as their host.
    RunContext &context() override { return *this; }

    // Command states: the start window only, the input window open, the result pages shown.
    void enterInputState() override;
    void leaveInputState() override;
    void enterPageState(bool multiple);
    void showCommandPanels(std::initializer_list<int> indexes);
    void hideCommandPanels(std::initializer_list<int> indexes);

    // Panel 6 from the active records, and what record commands need to title their boxes.
    void PANELDATENSATZ() override;
    void setRecordPanel(const QString &text, const QString &tip);
    QString menuCaption(const QString &menuName) const { return caption(menuName); }
    QString panelCaption(int index) const { return panel(index) ? panel(index)->text() : QString(); }

    // A working copy whose copy back failed, or that holds changes nobody was asked about (the
    // session ended, the database was lost), is kept at the end of the run.
    bool keepsWorkingCopy() const { return copyBackFailed_ || keepChanges_; }

signals:
    void programEnded();

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    // The command of a panel 8 to 15; errors reach the panel frame's error box.
    virtual void runPanelCommand(int index);

private:
    void buildMenus();
    void buildStatusBar();
    void applyEnglishTexts();
    bool abandonStart();
    struct FreshCopy {
        QString path;
        quint64 device = 0, inode = 0;
    };
    static std::optional<FreshCopy> freshCopyAt(const QString &path);
    void dropFreshCopy();
    // The run's lock beside the working copy; false after the message that says why the run
    // cannot have it (another run here or on another machine, a lock this user may not read, a
    // folder that takes no file).
    bool takeRunLock(const QString &working);
    bool userFolderWritable(const QString &folder);   // false after the message naming it
    QString userFolderPath() const;   // BENUTZER/<user>, as it is, nothing made
    // What keeps the run from its files: another user's link on the way to the working copy, the
    // compaction file or the project, a user folder not the user's own, a project that is the
    // working copy under a second name. filesOwn: false after the box naming it.
    PathRefusal filesRefusal() const;
    bool filesOwn(const QString &title);
    // That message, for the system's error number of the failed write (a full disk is told as
    // such); false.
    bool refuseUserFolder(const QString &folder, int error);
    // The message naming a lock this user may not read, with its owner, that no run of this
    // computer holds; false.
    bool refuseUnreadableLock(const QString &path);
    // Asks whether the lock of a run on another machine may go; true when the user says so.
    bool foreignLockMayGo(const QString &file, const QString &host);
    // The run's place in a folder whose locks stay on each computer, before anything is written
    // there; false after the box that says why the run cannot work there now (raises where the
    // folder takes no mark).
    bool joinSharedFolder(const QString &folder);
    // What keeps this run from writing into the folders of a share it joined: the share mounted
    // anew under the run (shareMountedAnew, told by remountedText), or the project's folder taken
    // by another computer; nothing where neither does.
    std::optional<VbError> shareRefusal() const;
    // A folder the run joined whose share was mounted anew, or went, under the run; else empty.
    QString shareMountedAnew() const;
    // The text for that folder: the changes stay in the working copy, offered by the next start
    // (with atTheEnd, the run ends anyway: no advice to end it).
    QString remountedText(const QString &folder, bool atTheEnd) const;
    bool inputMayBeDiscarded();                 // asks before typed input of the input window or an editor is lost
    void loseDatabase();                        // the working copy could not be opened again
    // Opens the working copy at source again where the compaction closed it, and tells the one
    // failure the compaction met (g's), or the reopen's, with the end of the run where it stays shut.
    void reopenAfterCompaction(Guard &g, const QString &source);
    bool refuseDatabase(const QString &file, const QString &defect);   // the message, then abandonStart
    bool refuseForeign(const QString &text);    // SQL or a log the file must not bring: its box, then abandonStart
    void tellForeignSql(const QString &file);   // once a run: the file holds SQL the program does not run
    // Whether the start may go on with the preset database at presets; false after its box.
    bool presetsTrusted(Guard &g, const QString &presets);
    // The steps of MDIForm_Load. Those that take the guard return false once the start was
    // abandoned (its box shown, abandonStart done), and MDIForm_Load then returns false too.
    bool readRunSettings(Guard &g);   // beep, language, decimal sign, development mode
    // Whether the settings file leads to a database folder that holds an archive; false after the
    // box that names the file and how to join the installation.
    bool installationFound();
    // Whether the run may work with the installation the settings file leads to where the program
    // belongs to another; false after the user's No.
    bool installationOfTheProgram();
    QString joinRemedy(const QString &root) const;   // how to join; root "" where it is not known
    QString missingRowText() const;                  // the archive has no row for the user
    bool openArchiveAndPresets(Guard &g);
    bool readUserRow(Guard &g);   // the project and editor the frame program chose
    bool sharedFolderJoined(Guard &g, const QString &folder);   // joinSharedFolder
    bool projectFolderAndTemplateExist(Guard &g);
    bool openWorkingCopy(Guard &g);   // lock, clean-up, copy or keep, open
    bool interruptedChangesKept();    // asks whether a working copy left behind is kept
    // Checks the database the run works on, and makes the fresh copy when copy is true
    // (copiedContents gets the project's contents as copied).
    bool checkWorkingCopy(Guard &g, const QString &working, bool copy, qint64 *copiedContents);
    void fillPrimaryScreen();
    bool openStartWindow(Guard &g);
    void keepStartWindowBehind(QMdiSubWindow *w);
    void openDocumentCommand(const QString &suffix, const QString &title);
    QString caption(const QString &menuName) const;
    QString projectDatabase() const;
    // The project's state this run's working copy stands on: taken when the copy is made (with
    // the project's contents as copied) or kept, moved on by each Save. True where a kept copy
    // has learnt what a Save under way when its run ended wrote, which it should remember.
    bool noteProjectVersion(const QString &working, std::optional<qint64> copiedContents);
    // For a kept copy that never recorded the project's contents it was made of (its start-up
    // ended first): the project's state now, where the project holds the copy's pages (true: to be
    // remembered); else the base stays unknown, and the Save asks.
    bool baseOfUnrecordedCopy(const QString &working);
    // Writes it into the working copy, for a next run that keeps the copy after an interruption.
    void rememberProjectVersion();
    // Whether Save may replace the project: asks when another run saved it in the meantime, or
    // when the project's contents cannot be read. accepted gets what the answer is about: the
    // version of the project's contents, or db::kNotADatabase, db::kNothingThere. A project
    // held by another session past the wait, a fault of the disk and a shortage of memory raise.
    bool overwriteAllowed(const QString &title, qint64 *accepted);
    // Whether the project holds exactly what the Save pending in projectBase_ wrote (false where
    // that cannot be told); raises as overwriteAllowed.
    bool holdsPendingSave();
    // The box of a Save that wrote nothing for the error e.
    void tellNotSaved(const VbError &e, const QString &title);
    // copiedContents: the version of the contents the copy left in the project. The error where
    // the working copy refused the record of what a copy that arrived left there.
    std::optional<VbError> movedOnBySave(bool copied, const std::optional<ProjectVersion> &stamped,
                                         qint64 copiedContents);
    // What a Save that found no memory for its work tells: nothing was written.
    VbError savingShortOfMemory() const;
    // Where the working copy refused the record of a Save (e): what it left in the project when
    // saved, else that nothing was written; handed to copyFailure where given.
    void tellUnrecorded(const VbError &e, bool saved, std::optional<VbError> *copyFailure);
    // Save's steps before its write: whether it goes on (notSaved has told why not, unless the user
    // declined), and the offer to compact a working copy grown large.
    bool saveMayBegin(const QString &cmdTitle, const std::function<void(const VbError &)> &notSaved, qint64 *accepted);
    void offerCompaction(float size, const QString &cmdTitle);
    // Save; with copyFailure a failed copy back is handed there instead of to Save's own box
    // (the quit tells it, with what becomes of the changes).
    bool save(std::optional<VbError> *copyFailure);
    void tellUnsavedAtQuit(const VbError &failure);
    void unloadMainWindow();

    FileSystemObject fsoX;
    db::ConnectionPtr cnnX_, cnnX_V_, cnnARCHIV_;
    QString programFolder_;
    QString projekt_, projektspfad_, bearbeiter_;
    int signalton_ = 0, spiok_ = 0;
    bool geaendert_ = false;
    bool rahmenprogramm_ = false;
    int sprache_ = 3;
    QString dezimalpunkt_;
    QString tag_;
    bool developmentMode_ = false;
    bool copyBackFailed_ = false;
    bool saveDeclined_ = false;   // the last Save stopped at the user's Nein to replacing the project
    bool keepChanges_ = false;    // the end of the run leaves the working copy in place
    bool databaseLost_ = false;   // the working copy could not be opened again
    std::optional<ProjectVersion> projectBase_;   // none before the start-up: Save asks nothing
    std::unique_ptr<RunLock> runLock_;
    // The working copy this start-up made from the project, until the run begins on it: holding
    // nothing of the user's, it goes again with a start-up that ends before (abandonStart).
    std::optional<FreshCopy> freshCopy_;
    std::vector<SharedFolder> sharedFolders_;
    QSet<QByteArray> endedComputers_;   // whose marks the user said are left over (OtherComputer::computer)
    bool ended_ = false;
    bool quitAnswered_ = false;   // the quit's question was answered by quitConfirmed()
    bool unsavedToldAtQuit_ = false;   // the quit has told that the project was not saved
    bool unloading_ = false;

    QMdiArea *mdiArea_ = nullptr;
    QPointer<mdiAUTOSTART> autostart_;
    QPointer<QMdiSubWindow> autostartFrame_;
    std::array<StatusPanel *, 16> panels_{};
    QHash<QString, QAction *> actions_;
    QHash<QString, QMenu *> menus_;
};

} // namespace vnt
