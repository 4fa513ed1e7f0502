// The saved state of the project: the stamp each Save leaves in the database it writes, and the
// version of the file's contents. The stamp's table comes into a project with its first Save;
// runs that do not know it leave it alone, and a project without it reads as unstamped. In a
// working copy its row also remembers the project's contents the copy stands on; a project's own
// row has them empty.
#include "frame/ProjectVersion.h"
#include "platform/door/Door.h"

#include "platform/DateText.h"
#include "platform/Variant.h"
#include "platform/db/DatabaseHeader.h"
#include "platform/dbfiles/DatabaseFiles.h"
#include "platform/errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <QUuid>

#include <sys/stat.h>

#include <optional>

namespace vnt {

namespace {

const QString kTable = QStringLiteral("SPEICHERSTAND");
const QString kContents = QStringLiteral("DATEISTAND");
// In a working copy while a Save is under way: the stamp of the state the copy stands on (the
// row's own stamp is the Save's); kUnstamped for a state nobody stamped, NULL when no Save is
// under way.
const QString kBase = QStringLiteral("BASIS");
const QString kUnstamped = QStringLiteral("-");
// Beside it, once a later run took the copy up: the version of the pages that Save wrote into the
// project where its write arrived, as text; NULL when not known.
const QString kWritten = QStringLiteral("GESCHRIEBEN");
// Beside the stamp of a Save under way: the working copy's mark as that Save's stamp left it
// (copyMark), so that a later run tells whether anything wrote the copy since; NULL when not known.
const QString kMark = QStringLiteral("KOPIESTAND");

// What tells whether the database file at path was written since: its change counter (ahead by
// the commits still to come) and the file it is; "" where the counter stays over commits (a file
// in WAL mode) or cannot be read.
QString copyMark(const QString &path, int ahead)
{
    // Through the door: a named pipe there would hold the read for good.
    const int fd = door::open(path, O_RDONLY, 0, nullptr);
    QFile file;
    struct stat st {};
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || ::fstat(fd, &st) != 0) {
        if (fd >= 0 && !file.isOpen())
            ::close(fd);
        return {};
    }
    const db::DatabaseHeader header = db::DatabaseHeader::of(file.read(db::DatabaseHeader::kSize));
    if (!header.holdsChangeCounter() || header.walMode())
        return {};
    const quint32 counter = header.changeCounter();
    return QStringLiteral("%1:%2").arg(quint32(counter + quint32(ahead))).arg(quint64(st.st_ino));
}

// The connection's sync setting for the span of one write (OFF, or FULL: a commit on the disk
// before it returns, in WAL mode too), put back however it is left.
class WriteSync {
public:
    WriteSync(const db::ConnectionPtr &cnn, bool synced) : cnn_(cnn)
    {
        db::Recordset rs;
        rs.Open(QStringLiteral("PRAGMA synchronous"), cnn_);
        if (!rs.isEOF())
            previous_ = rs.Fields(0).toString();
        rs.Close();
        cnn_->Execute(synced ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=OFF"));
    }
    ~WriteSync()
    {
        try {
            cnn_->Execute(QStringLiteral("PRAGMA synchronous=")
                          + (previous_.isEmpty() ? QStringLiteral("FULL") : previous_));
        } catch (const VbError &) {
            // A connection that took the write takes its own setting back; nothing to tell.
        }
    }
    WriteSync(const WriteSync &) = delete;
    WriteSync &operator=(const WriteSync &) = delete;

private:
    db::ConnectionPtr cnn_;
    QString previous_;
};

// The stamp's table, with the columns a table of an earlier version lacks.
void makeTable(const db::ConnectionPtr &cnn)
{
    cnn->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS [") + kTable
                 + QStringLiteral("] ([STEMPEL] TEXT, [BENUTZER] TEXT COLLATE NOCASE, [BEARBEITER] TEXT, "
                                  "[ZEIT] DATETIME, [")
                 + kContents + QStringLiteral("] TEXT, [") + kBase + QStringLiteral("] TEXT)"));
    for (const QString &column : {kContents, kBase, kWritten, kMark}) {
        db::Recordset rs;
        const Variant names[] = {Variant(kTable), Variant(column)};
        rs.Open(QStringLiteral("SELECT [name] FROM pragma_table_info(?) WHERE [name]=?"), names, cnn,
                db::CursorType::ForwardOnly);
        const bool lacking = rs.isEOF();
        rs.Close();
        if (lacking)
            cnn->Execute(QStringLiteral("ALTER TABLE [") + kTable + QStringLiteral("] ADD COLUMN [") + column
                         + QStringLiteral("] TEXT"));
    }
}

// The row: the state v the file carries, and the project's state base the working copy stands
// on where that is another (a Save under way); the contents are the base's, written the version
// of the pages the Save of v wrote (-1: not known), and mark the copy's as this write leaves it.
void writeStamp(const db::ConnectionPtr &cnn, const ProjectVersion &v, const ProjectVersion *base, qint64 written,
                bool synced, const QString &mark = {})
{
    const WriteSync sync(cnn, synced);
    db::TransactionScope unit(cnn);
    makeTable(cnn);
    cnn->Execute(QStringLiteral("DELETE FROM [") + kTable + QLatin1Char(']'));
    const qint64 contents = base ? base->contents : v.contents;
    if (!v.stamp.isEmpty() || contents >= 0 || base) {
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM [") + kTable + QLatin1Char(']'), cnn);
        rs.AddNew();
        if (!v.stamp.isEmpty()) {
            rs.setField(QStringLiteral("STEMPEL"), Variant(v.stamp));
            rs.setField(QStringLiteral("BENUTZER"), Variant(v.user));
            rs.setField(QStringLiteral("BEARBEITER"), Variant(v.editor));
            rs.setField(QStringLiteral("ZEIT"), Variant::date(v.savedAt));
        }
        // As text: a fingerprint has more digits than a number of the recordsets holds.
        if (contents >= 0)
            rs.setField(kContents, Variant(QString::number(contents)));
        if (base)
            rs.setField(kBase, Variant(base->stamp.isEmpty() ? kUnstamped : base->stamp));
        if (base && written >= 0)
            rs.setField(kWritten, Variant(QString::number(written)));
        if (base && !mark.isEmpty())
            rs.setField(kMark, Variant(mark));
        rs.Update();
        rs.Close();
    }
    unit.commit();
}

QString text(const Variant &v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }

// The version a column holds as text; -1 when none.
qint64 versionIn(const Variant &field)
{
    bool ok = false;
    const qint64 version = text(field).toLongLong(&ok);
    return ok && version >= 0 ? version : -1;
}

// The stamp's row of the database at path: the state it names, with the contents it remembers
// (-1 when none), and in base the stamp a working copy stood on while a Save was under way, in
// written the version of the pages that Save wrote where known, in mark the copy's mark its stamp left.
ProjectVersion readRow(const QString &path, std::optional<QString> *base = nullptr, qint64 *written = nullptr,
                       QString *mark = nullptr)
{
    ProjectVersion v;
    db::ConnectionPtr cnn = db::openDatabase(path);
    try {
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM [") + kTable + QLatin1Char(']'), cnn);
        if (!rs.isEOF()) {
            v.stamp = text(rs.Fields(QStringLiteral("STEMPEL")));
            v.user = text(rs.Fields(QStringLiteral("BENUTZER")));
            v.editor = text(rs.Fields(QStringLiteral("BEARBEITER")));
            const Variant at = rs.Fields(QStringLiteral("ZEIT"));
            v.savedAt = at.isNull() || at.isEmpty() ? 0 : at.toDouble();
            for (int i = 0; i < rs.FieldCount(); ++i) {
                if (rs.FieldName(i).compare(kContents, Qt::CaseInsensitive) == 0) {
                    v.contents = versionIn(rs.Fields(i));
                } else if (written && rs.FieldName(i).compare(kWritten, Qt::CaseInsensitive) == 0) {
                    *written = versionIn(rs.Fields(i));
                } else if (mark && rs.FieldName(i).compare(kMark, Qt::CaseInsensitive) == 0) {
                    *mark = text(rs.Fields(i));
                } else if (base && rs.FieldName(i).compare(kBase, Qt::CaseInsensitive) == 0
                           && !rs.Fields(i).isNull()) {
                    const QString stamp = text(rs.Fields(i));
                    *base = stamp == kUnstamped ? QString() : stamp;
                }
            }
        }
        rs.Close();
    } catch (const VbError &e) {
        if (e.number != err::NoSuchTable) {
            cnn->Close();
            throw;
        }
    }
    cnn->Close();
    return v;
}

// What a Save that replaces the project's state loses, and the question.
QString replacingTail(bool english)
{
    return english ? QStringLiteral("\nSaving replaces that state: what was saved there is lost.\n"
                                    "Do you want to overwrite the project anyway?\n"
                                    "(No: nothing is overwritten and your changes stay in this session. To bring "
                                    "your records into the state saved there, export them into another project "
                                    "with Export/Import, end without saving, start again and import them from "
                                    "that project.)")
                   : QString::fromUtf8("\nSpeichern ersetzt diesen Stand: was dort gespeichert wurde, geht verloren.\n"
                                       "Soll das Projekt trotzdem überschrieben werden?\n"
                                       "(Nein: nichts wird überschrieben, und Ihre Änderungen bleiben in dieser "
                                       "Sitzung. Um Ihre Datensätze in den dort gespeicherten Stand zu übernehmen, "
                                       "exportieren Sie sie mit Export/Import in ein anderes Projekt, beenden ohne zu "
                                       "speichern, starten neu und importieren sie aus jenem Projekt.)");
}

} // namespace

bool ProjectVersion::differsFrom(const ProjectVersion &base) const
{
    if (stamp != base.stamp)
        return true;
    return contents >= 0 && base.contents >= 0 && contents != base.contents;
}

ProjectVersion readProjectVersion(const QString &path)
{
    // The contents first: a save landing between the two reads then shows in the stamp.
    ProjectVersion v;
    try {
        v.contents = db::contentVersion(path);
        const qint64 contents = v.contents;
        v = readRow(path);
        v.contents = contents;
    } catch (const VbError &e) {
        // What keeps the file from being read (held, the disk, memory) is no verdict on it.
        if (e.number != err::DatabaseError)
            throw;
        v.unreadable = e.description;
    }
    return v;
}

ProjectVersion readStampOf(const QString &path)
{
    ProjectVersion v = readRow(path);
    v.contents = -1;
    return v;
}

ProjectVersion readRememberedBase(const QString &working)
{
    std::optional<QString> base;
    qint64 written = -1;
    QString mark;
    ProjectVersion v = readRow(working, &base, &written, &mark);
    if (base) {
        v.pending = v.stamp;
        v.pendingPages = written;
        // A run that took the copy up records the pages only where they were proven; else they
        // are the copy's own only while nothing wrote it since the stamp (a run of an earlier
        // version, or one whose record failed after its Save, may have).
        v.pendingProven = written >= 0 || (!mark.isEmpty() && mark == copyMark(working, 0));
        v.stamp = *base;
        v.user.clear();
        v.editor.clear();
        v.savedAt = 0;
    }
    return v;
}

ProjectVersion stampNewVersion(const db::ConnectionPtr &working, const QString &user, const QString &editor,
                               const ProjectVersion &base)
{
    ProjectVersion v;
    v.stamp = QUuid::createUuid().toString(QUuid::WithoutBraces);
    v.user = user;
    v.editor = editor;
    v.savedAt = toDayCount(QDateTime::currentDateTime());
    // The stamp's own commit moves the copy's counter on by one.
    writeStamp(working, v, &base, -1, false, copyMark(working->path(), 1));
    return v;
}

void rememberBase(const db::ConnectionPtr &working, const ProjectVersion &base)
{
    if (base.pending.isEmpty()) {
        writeStamp(working, base, nullptr, -1, true);
        return;
    }
    ProjectVersion pending;
    pending.stamp = base.pending;
    writeStamp(working, pending, &base, base.pendingProven ? base.pendingPages : -1, true);
}

QString overwriteQuestion(const ProjectVersion &now, const ProjectVersion &base, const QString &project, int sprache)
{
    const bool english = sprache == 1;
    QString who = now.editor;
    if (who.isEmpty())
        who = now.user;
    else if (!now.user.isEmpty() && now.user.compare(who, Qt::CaseInsensitive) != 0)
        who += QStringLiteral(" (") + now.user + QLatin1Char(')');
    // The same stamp as before: who wrote into the file since left none.
    QString what;
    if (now.stamp.isEmpty() || now.stamp == base.stamp || who.isEmpty())
        what = english
                   ? QStringLiteral("Project ") + project
                         + QStringLiteral(" was changed by another session after this session opened or last saved it.")
                   : QStringLiteral("Das Projekt ") + project
                         + QString::fromUtf8(" wurde von einer anderen Sitzung geändert, nachdem diese Sitzung es "
                                             "geöffnet oder zuletzt gespeichert hat.");
    else
        what = english ? QStringLiteral("Project ") + project + QStringLiteral(" was saved by ") + who
                             + QStringLiteral(" (") + datetext::show(now.savedAt)
                             + QStringLiteral(") after this session opened or last saved it.")
                       : QStringLiteral("Das Projekt ") + project + QStringLiteral(" wurde von ") + who
                             + QStringLiteral(" (") + datetext::show(now.savedAt)
                             + QString::fromUtf8(") gespeichert, nachdem diese Sitzung es geöffnet oder zuletzt "
                                                 "gespeichert hat.");
    return what + replacingTail(english);
}

QString unprovenSaveQuestion(const ProjectVersion &now, const QString &project, int sprache)
{
    const bool english = sprache == 1;
    QString who = now.editor.isEmpty() ? now.user : now.editor;
    const QString when = datetext::show(now.savedAt);
    const QString saved = who.isEmpty() ? when : who + QStringLiteral(", ") + when;
    return (english ? QStringLiteral("Project %1 holds the state this working copy saved (%2) when its session ended, "
                                     "but other data than the working copy. The working copy did not record what it "
                                     "wrote into the project then: whether the project or only the working copy "
                                     "changed since cannot be told.")
                    : QString::fromUtf8("Das Projekt %1 trägt den Stand, den diese Arbeitskopie gespeichert hat (%2), "
                                        "als ihre Sitzung endete, aber andere Daten als die Arbeitskopie. Diese hat "
                                        "nicht vermerkt, was sie damals ins Projekt schrieb: ob seitdem das Projekt "
                                        "geändert wurde oder nur die Arbeitskopie, lässt sich nicht feststellen."))
               .arg(project, saved)
           + replacingTail(english);
}

QString unknownBaseQuestion(const ProjectVersion &now, const QString &project, int sprache)
{
    const bool english = sprache == 1;
    const QString who = now.editor.isEmpty() ? now.user : now.editor;
    const QString last =
        who.isEmpty() ? QString()
        : english     ? QStringLiteral(" It was last saved by %1 (%2).").arg(who, datetext::show(now.savedAt))
                      : QString::fromUtf8(" Zuletzt gespeichert hat es %1 (%2).").arg(who, datetext::show(now.savedAt));
    return (english ? QStringLiteral("Project %1 holds other data than this working copy held when this session took "
                                     "it up. The working copy did not record which state of the project it was made "
                                     "of, since the session that made it ended first: whether another session or "
                                     "program changed the project since cannot be told.%2")
                    : QString::fromUtf8("Das Projekt %1 enthält andere Daten, als diese Arbeitskopie enthielt, als "
                                        "diese Sitzung sie übernahm. Die Arbeitskopie hat nicht vermerkt, aus welchem "
                                        "Stand des Projekts sie gemacht wurde, da die Sitzung, die sie machte, vorher "
                                        "endete: ob eine andere Sitzung oder ein anderes Programm das Projekt seitdem "
                                        "geändert hat, lässt sich nicht feststellen.%2"))
               .arg(project, last)
           + replacingTail(english);
}

QString unrecordedSaveText(const QString &project, const QString &folder, const QString &cause, bool saved,
                           int sprache)
{
    const QString where = QDir::toNativeSeparators(folder);
    if (sprache == 1)
        return saved ? QStringLiteral("Project %1 was saved, but the working copy in %2 could not record the state it "
                                      "left there (%3). Should this session end unexpectedly before a Save "
                                      "succeeds again, the next session may ask before it overwrites the project.")
                           .arg(project, where, cause)
                     : QStringLiteral("Project %1 was not saved: the working copy in %2 cannot record the state it "
                                      "would leave there (%3). Your changes stay in the working copy; save again once "
                                      "it can be written there.")
                           .arg(project, where, cause);
    return saved ? QString::fromUtf8("Das Projekt %1 wurde gespeichert, doch die Arbeitskopie in %2 konnte nicht "
                                     "vermerken, welchen Stand sie dort hinterlassen hat (%3). Endet diese Sitzung "
                                     "unvorhergesehen, bevor das nächste Speichern gelingt, so fragt die nächste "
                                     "Sitzung womöglich, bevor sie das Projekt überschreibt.")
                       .arg(project, where, cause)
                 : QString::fromUtf8("Das Projekt %1 wurde nicht gespeichert: die Arbeitskopie in %2 kann nicht "
                                     "vermerken, welchen Stand sie dort hinterließe (%3). Ihre Änderungen bleiben in "
                                     "der Arbeitskopie; speichern Sie noch einmal, sobald sie sich dort schreiben lässt.")
                       .arg(project, where, cause);
}

QString unreadableStateQuestion(const QString &project, const QString &reason, int sprache)
{
    const bool english = sprache == 1;
    return (english ? QStringLiteral("The state of project ") + project
                          + QStringLiteral(" cannot be read: whether another session changed it after this session "
                                           "opened or last saved it cannot be told.\n(")
                    : QStringLiteral("Der Stand des Projekts ") + project
                          + QString::fromUtf8(" lässt sich nicht lesen: ob eine andere Sitzung es geändert hat, "
                                              "nachdem diese Sitzung es geöffnet oder zuletzt gespeichert hat, ist "
                                              "nicht festzustellen.\n("))
           + reason + QLatin1Char(')') + replacingTail(english);
}

} // namespace vnt
