// The export and import dialog: choosing the other project, listing the records of both
// sides, and copying records table by table, each record as one unit of work in its target.
#include "frame/frmEXPIMP.h"

#include "frame/FrameRules.h"
#include "frame/frmEXPIMP_Shared.h"
#include "platform/Guard.h"
#include "platform/HeldFiles.h"
#include "platform/NotAFile.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFiles.h"
#include "platform/door/Door.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <optional>

namespace vnt {

using namespace frmexpimp_shared;

namespace {

// Two names of one file: the same text, or the same file once links and dots are resolved.
bool sameFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

} // namespace

frmEXPIMP::frmEXPIMP(RunContext &ctx, QWidget *parent)
    : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmEXPIMP"));
    buildWindow();
    Form_Load();
}

frmEXPIMP::~frmEXPIMP()
{
    // Hiding the dialog on its way out moves the focus off the path field, which would take a
    // typed path with the dialog's own members already gone.
    disconnect(dirEXP_, nullptr, this, nullptr);
    dirEXP_->removeEventFilter(this);
    if (external_)
        external_->Close();
}

QString frmEXPIMP::text(const char *german, const char *english) const
{
    return QString::fromUtf8(sprache_ == 1 ? english : german);
}

QString frmEXPIMP::databaseFile() const
{
    return boxTitle() + QStringLiteral(".mdb");
}

QString frmEXPIMP::externalDatabase() const
{
    return external_ && external_->isOpen() ? external_->path() : QString();
}

void frmEXPIMP::buildWindow()
{
    setWindowTitle(QStringLiteral("Export/Import"));
    setFixedSize(640, 440);
    QFont frameFont(QStringLiteral("Liberation Sans"));
    frameFont.setPointSizeF(11.25);
    frameFont.setBold(true);
    QFont listFont(QStringLiteral("Liberation Sans"), 9);
    listFont.setBold(false);   // stated, or the lists take the bold of their frames

    fraEXP_ = new QGroupBox(QStringLiteral("Externes Projekt"), this);
    fraEXP_->setObjectName(QStringLiteral("fraEXP"));
    fraEXP_->setGeometry(10, 10, 305, 360);
    fraEXP_->setFont(frameFont);
    // The folder chooser stands where the drive and folder lists were.
    dirEXP_ = new QLineEdit(fraEXP_);
    dirEXP_->setObjectName(QStringLiteral("dirEXP"));
    dirEXP_->setFont(listFont);
    // Enter in the path takes the path; it must not reach the dialog's default button.
    dirEXP_->installEventFilter(this);
    dirEXP_->setGeometry(10, 30, 245, 26);
    cmdORDNER_ = new QToolButton(fraEXP_);
    cmdORDNER_->setObjectName(QStringLiteral("cmdORDNER"));
    cmdORDNER_->setText(QStringLiteral("…"));
    cmdORDNER_->setFont(listFont);
    cmdORDNER_->setGeometry(260, 30, 35, 26);
    lstEXP_ = new QListWidget(fraEXP_);
    lstEXP_->setObjectName(QStringLiteral("lstEXP"));
    lstEXP_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstEXP_->setFont(listFont);
    lstEXP_->setGeometry(10, 64, 285, 286);

    fraIMP_ = new QGroupBox(this);
    fraIMP_->setObjectName(QStringLiteral("fraIMP"));
    fraIMP_->setGeometry(325, 10, 305, 360);
    fraIMP_->setFont(frameFont);
    lstIMP_ = new QListWidget(fraIMP_);
    lstIMP_->setObjectName(QStringLiteral("lstIMP"));
    lstIMP_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstIMP_->setFont(listFont);
    lstIMP_->setGeometry(10, 30, 285, 320);

    QFont arrows(QStringLiteral("DejaVu Sans"));
    arrows.setPointSizeF(14.25);
    cmdEXP_ = new QPushButton(QStringLiteral("←"), this);
    cmdEXP_->setObjectName(QStringLiteral("cmdEXP"));
    cmdEXP_->setToolTip(QStringLiteral("Export"));
    cmdEXP_->setFont(arrows);
    cmdEXP_->setGeometry(255, 385, 60, 40);
    cmdEXP_->setAutoDefault(false);
    cmdIMP_ = new QPushButton(QStringLiteral("→"), this);
    cmdIMP_->setObjectName(QStringLiteral("cmdIMP"));
    cmdIMP_->setToolTip(QStringLiteral("Import"));
    cmdIMP_->setFont(arrows);
    cmdIMP_->setGeometry(325, 385, 60, 40);
    cmdIMP_->setAutoDefault(false);
    cmdSCHLIESSEN_ = new QPushButton(QStringLiteral("Schließen"), this);
    cmdSCHLIESSEN_->setObjectName(QStringLiteral("cmdSCHLIESSEN"));
    cmdSCHLIESSEN_->setGeometry(520, 390, 110, 32);
    cmdSCHLIESSEN_->setDefault(true);

    connect(dirEXP_, &QLineEdit::editingFinished, this, [this] {
        if (dirEXP_->isModified())
            dirEXP_Validate();
    });
    connect(cmdORDNER_, &QToolButton::clicked, this, &frmEXPIMP::cmdORDNER_Click);
    connect(cmdEXP_, &QPushButton::clicked, this, &frmEXPIMP::cmdEXP_Click);
    connect(cmdIMP_, &QPushButton::clicked, this, &frmEXPIMP::cmdIMP_Click);
    connect(cmdSCHLIESSEN_, &QPushButton::clicked, this, &frmEXPIMP::cmdSCHLIESSEN_Click);
}

void frmEXPIMP::Form_Load()
{
    Guard g(QStringLiteral("VB-Error: "), boxTitle());
    g.step([&] { sys::setHourglass(true); });
    g.step([&] { sprache_ = ctx_.SPRACHE(); });
    g.step([&] {
        fraIMP_->setTitle(QStringLiteral("Aktuelles Projekt: ") + ctx_.PROJEKT());
        const QString project = ctx_.PROJEKTSPFAD() + QLatin1Char('/') + ctx_.PROJEKT();
        dirEXP_Change(fso_.GetParentFolderName(project));
    });
    g.step([&] {
        if (sprache_ == 1) {
            fraIMP_->setTitle(QStringLiteral("Selected Projekt: ") + ctx_.PROJEKT());
            fraEXP_->setTitle(QStringLiteral("External Project"));
            cmdSCHLIESSEN_->setText(QStringLiteral("Quit"));
            cmdORDNER_->setToolTip(QStringLiteral("Choose the folder of a project"));
        } else {
            cmdORDNER_->setToolTip(QStringLiteral("Ordner eines Projekts wählen"));
        }
        dirEXP_->setToolTip(text("Ordner eines Projekts: eintippen und mit Enter übernehmen",
                                 "Folder of a project: type it and press Enter"));
    });
    g.step([&] { LISTEFUELLEN(ctx_.cnnX(), lstIMP_); });
    g.step([&] { imported_ = false; });
    g.always([&] { sys::setHourglass(false); });
}

void frmEXPIMP::cmdORDNER_Click()
{
    QString folder = dirEXP_->text();
    if (!ui::folderDialog(folder, text("Projektordner", "Project folder")))
        return;
    // A database that cannot be opened is reported, and the dialog stays as it was.
    Guard g(QStringLiteral("VB-Error: "), boxTitle());
    g.step([&] { dirEXP_Change(folder); });
}

void frmEXPIMP::dirEXP_Validate()
{
    dirEXP_->setModified(false);
    QString folder = dirEXP_->text().trimmed();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    Guard g(QStringLiteral("VB-Error: "), boxTitle());
    bool there = false;
    // Behind a folder this user may not enter no project can be reached: told as that, once.
    if (!g.step([&] { there = fso_.FolderExists(folder); })) {
        closeExternal(g.lastDescription());
        return;
    }
    if (!there) {
        const QString missing = text("Der Ordner %1 existiert nicht", "The folder %1 doesn't exist").arg(folder);
        closeExternal(missing + QLatin1Char('.'));
        ui::MsgBox(missing + QLatin1Char('!'), ui::vbOKOnly | ui::vbExclamation, kCopyTitle);
        return;
    }
    g.step([&] { dirEXP_Change(folder); });
}

bool frmEXPIMP::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dirEXP_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            dirEXP_Validate();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmEXPIMP::dirEXP_Change(const QString &folder)
{
    dirEXP_->setText(folder);
    dirEXP_->setModified(false);
    lstEXP_->clear();
    const QString database = folder + QLatin1Char('/') + databaseFile();
    // The working copy is never opened as another project.
    if (sameFile(database, ctx_.XMDBPFAD())) {
        closeExternal(text("Im Ordner %1 liegt die Arbeitskopie des geöffneten Projekts, kein anderes Projekt.",
                           "The folder %1 holds the working copy of the open project, not another project.")
                          .arg(folder));
        return;
    }
    // Neither written nor read through a link another user put there: it may lead to a private
    // project of this user's, whose records an Export would overwrite or an Import hand on.
    if (const PathRefusal refused = door::linkRefusal(database)) {
        closeExternal(refused.text());
        ui::MsgBox(refused.text(), ui::vbOKOnly | ui::vbExclamation, kCopyTitle);
        return;
    }
    bool there = false;
    try {
        // A folder, a pipe or a device at the project's name is no project missing: named as what it is.
        raiseIfNotAFile(database);
        there = fso_.FileExists(database);
    } catch (const VbError &e) {
        closeExternal(e.description);   // behind a folder this user may not enter: not "no project"
        if (tellFailure(e))
            return;
        throw;
    }
    if (!there) {
        closeExternal(
            text("Im Ordner %1 liegt kein Projekt (keine Datei %2).", "The folder %1 holds no project (no file %2).")
                .arg(folder, databaseFile()));
        return;
    }
    closeExternal(QString());
    // Another computer working on the other project over a share that keeps each computer's
    // locks to itself would lose what the export writes there, or the export what it saves.
    SharedFolder shared(folder);
    if (!shared.joined()) {
        noExternal_ = shared.refusal(false);
        if (!shared.other()) {
            try {
                shared.raiseError();
            } catch (const VbError &e) {
                noExternal_ = e.description;
            }
        }
        ui::MsgBox(noExternal_, ui::vbOKOnly | ui::vbExclamation, kCopyTitle);
        return;
    }
    auto cnn = std::make_shared<db::Connection>();
    cnn->ConnectionTimeout = 30;
    // Checked once here, so that no copy later runs into a table or column that is not there.
    QString problem;
    // Listing its records reads every record id: an id that is no Long refuses the database here
    // rather than leaving it chosen for an Export that cannot number what it writes.
    try {
        // A journal a killed run left there would stay beside the other project for good.
        db::removeColdJournal(database);
        // A damaged file is not written into: an Export would put records on broken pages. Checked
        // before the dialog's own connection reads it: until then, a log beside it is not known to
        // be its own, and that connection's close would put it into the file.
        const QString defect = db::databaseDefect(database);
        if (defect.isEmpty())
            cnn->Open(db::connectionStringFor(database));
        else
            problem = text("Die Datenbank %1 ist beschädigt und kann nicht verwendet werden!\n%2",
                           "The database %1 is damaged and cannot be used!\n%2")
                          .arg(database, defect);
        if (problem.isEmpty())
            problem = notAProject(cnn, database);
        // Triggers and views another user put into that project never run on the program's
        // connections; the user learns once that they are there.
        if (const QString notice = problem.isEmpty() ? db::foreignSqlNotice(database) : QString(); !notice.isEmpty())
            ui::MsgBox(notice, ui::vbOKOnly | ui::vbExclamation, kCopyTitle);
        if (problem.isEmpty())
            LISTEFUELLEN(cnn, lstEXP_);
    } catch (const VbError &e) {
        lstEXP_->clear();
        // SQL another user wrote into it is told as that, not as a file that is no project.
        problem = e.number == err::ForeignContents
                      ? e.description
                      : text("Die Datei %1 kann nicht als Projektdatenbank geöffnet werden:\n%2",
                             "The file %1 cannot be opened as a project database:\n%2")
                            .arg(database, e.description);
    }
    if (!problem.isEmpty()) {
        cnn->Close();
        noExternal_ = problem;
        ui::MsgBox(problem, ui::vbOKOnly | ui::vbExclamation, kCopyTitle);
        return;
    }
    external_ = cnn;
    externalFolder_.emplace(std::move(shared));
    noExternal_.clear();
    fraEXP_->setTitle((sprache_ == 1 ? QStringLiteral("Project ") : QStringLiteral("Projekt ")) + fso_.GetBaseName(folder));
}

void frmEXPIMP::closeExternal(const QString &why)
{
    lstEXP_->clear();
    if (external_)
        external_->Close();
    external_.reset();
    externalFolder_.reset();
    noExternal_ = why;
    fraEXP_->setTitle(text("Externes Projekt", "External Project"));
}

bool frmEXPIMP::cannotCopy(bool exporting, const QListWidget *source)
{
    QString why;
    if (!external_ || !external_->isOpen())
        why = (exporting ? text("Es kann nicht exportiert werden: kein externes Projekt ist geöffnet.",
                                "Nothing can be exported: no external project is open.")
                         : text("Es kann nicht importiert werden: kein externes Projekt ist geöffnet.",
                                "Nothing can be imported: no external project is open."))
              + QLatin1Char('\n') + (noExternal_.isEmpty() ? QString() : noExternal_ + QLatin1Char('\n'))
              + text("Wählen Sie den Ordner eines Projekts.", "Choose the folder of a project.");
    else if (source->selectedItems().isEmpty())
        why = exporting
                  ? text("Wählen Sie in der Liste des aktuellen Projekts die Datensätze, die exportiert werden sollen.",
                         "Select the records to export in the list of the current project.")
                  : text("Wählen Sie in der Liste des externen Projekts die Datensätze, die importiert werden sollen.",
                         "Select the records to import in the list of the external project.");
    if (why.isEmpty())
        return false;
    ui::MsgBox(why, ui::vbOKOnly | ui::vbExclamation, kCopyTitle);
    return true;
}

// What the other database lacks of the thirteen tables that a record is copied into, compared
// with the open project's own: rows go column by column by position, so every column must be
// there, in the same place. "" when nothing is missing.
QString frmEXPIMP::notAProject(const db::ConnectionPtr &other, const QString &database) const
{
    auto columns = [](const db::ConnectionPtr &cnn, const QString &table) {
        QStringList names;
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT [name] FROM pragma_table_info(") + db::sqlText(table) + QLatin1Char(')'), cnn);
        for (; !rs.isEOF(); rs.MoveNext())
            names << rs.Fields(0).text().toUpper();
        return names;
    };
    QStringList missing;
    for (const QString &table : tables_) {
        const QStringList own = columns(ctx_.cnnX(), table);
        const QStringList theirs = columns(other, table);
        if (theirs.isEmpty()) {
            missing << text("Tabelle ", "table ") + table;
            continue;
        }
        bool absent = false;
        for (const QString &c : own)
            if (!theirs.contains(c)) {
                missing << text("Spalte ", "column ") + table + QLatin1Char('.') + c;
                absent = true;
            }
        if (!absent && theirs.mid(0, own.size()) != own)
            missing << text("Spalten von %1 in dieser Reihenfolge: ", "columns of %1 in this order: ").arg(table) + own.join(QStringLiteral(", "));
    }
    if (missing.isEmpty())
        return {};
    return text("Die Datei %1 ist keine Projektdatenbank. Es fehlen:\n%2", "The file %1 is no project database. Missing:\n%2")
        .arg(database, missing.join(QStringLiteral(", ")));
}

void frmEXPIMP::LISTEFUELLEN(const db::ConnectionPtr &cnn, QListWidget *list)
{
    db::Recordset rs;
    // The multiple evaluation's row is told by its id: "M" is a name a user may give a record
    // too. A row without an id stays in, so that the id check below refuses the database.
    // A database that cannot be read (another program holds it past the wait) leaves the list
    // as it showed it.
    rs.Open(QStringLiteral("SELECT * FROM [E1] WHERE ([ID]<>0 OR [ID] IS NULL) ORDER BY [KEN]"), cnn);
    list->clear();
    if (!rs.isEOF()) {
        for (; !rs.isEOF(); rs.MoveNext()) {
            // The id is read before the entry is made: an id that is no Long leaves no entry behind.
            const int32_t id = rs.Fields(0).toLong();
            list->addItem(rs.Fields(1).text() + QStringLiteral(" (") + rs.Fields(2).text() + QLatin1Char(')'));
            list->item(list->count() - 1)->setData(Qt::UserRole, id);
            list->item(list->count() - 1)->setData(kNameRole, rs.Fields(1).text());
        }
        rs.Close();
    } else {
        // The placeholder stands for no record and can be neither selected nor copied.
        auto *item = new QListWidgetItem(QStringLiteral("<leer>"));
        item->setData(Qt::UserRole, 0);
        item->setData(kPlaceholderRole, true);
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        list->addItem(item);
    }
}

bool frmEXPIMP::isOpenProject(const QString &database) const
{
    const QString stored = ctx_.PROJEKTSPFAD() + QLatin1Char('/') + ctx_.PROJEKT() + QLatin1Char('/') + databaseFile();
    return sameFile(database, stored);
}

void frmEXPIMP::cmdEXP_Click()
{
    if (cannotCopy(true, lstIMP_))
        return;
    if (externalFolder_ && !externalFolder_->stillMarked()) {
        ui::MsgBox(externalFolder_->takenText() + text("\nEs wurde nichts exportiert.", "\nNothing was exported."),
                   ui::vbOKOnly | ui::vbExclamation, kCopyTitle);
        return;
    }
    // The open project's stored database is overwritten by its working copy at the next Save.
    if (isOpenProject(external_->path())) {
        ui::MsgBox(text("In das geöffnete Projekt kann nicht exportiert werden: seine Datenbank wird beim nächsten "
                        "Speichern durch die Arbeitskopie ersetzt.",
                        "Records cannot be exported into the open project: its database is replaced by the working "
                        "copy at the next Save."),
                   ui::vbOKOnly | ui::vbExclamation, boxTitle());
        return;
    }
    // A project the copy found held past the wait, and said so, is not waited for again to show
    // its list: the list stays as it was.
    const HeldSince copy;
    if (!KOPIEREN(ctx_.cnnX(), lstIMP_, external_))
        return;   // its list would fail on the same ids that were just reported
    const NoSecondWait refill(copy);
    Guard g(QStringLiteral("VB-Error: "), kCopyTitle);
    g.step([&] { LISTEFUELLEN(external_, lstEXP_); });
}

void frmEXPIMP::cmdIMP_Click()
{
    if (cannotCopy(false, lstEXP_))
        return;
    int copied = 0;
    const HeldSince copy;
    KOPIEREN(external_, lstEXP_, ctx_.cnnX(), &copied);
    // Only this run writes its working copy: without a record copied its list is as shown, and a
    // working copy another program held through the copy would be waited for once more.
    if (copied > 0) {
        const NoSecondWait refill(copy);
        Guard g(QStringLiteral("VB-Error: "), kCopyTitle);
        g.step([&] { LISTEFUELLEN(ctx_.cnnX(), lstIMP_); });
    }
    imported_ = true;
}

void frmEXPIMP::cmdSCHLIESSEN_Click()
{
    close();
}

void frmEXPIMP::done(int r)
{
    if (imported_) {
        if (external_)
            external_->Close();
        ctx_.setTag(QStringLiteral("OK"));
    }
    QDialog::done(r);
}

} // namespace vnt
