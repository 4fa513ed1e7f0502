// The saved state of the project: the stamp each Save leaves in the database it writes, and the
// version of the file's contents. The stamp's table comes into a project with its first Save;
// runs that do not know it leave it alone, and a project without it reads as unstamped. In a
// working copy its row also remembers the project's contents the copy stands on; a project's own
// row has them empty.
#include "frame/ProjectVersion.h"

#include "platform/DateText.h"
#include "platform/Variant.h"
#include "platform/db/DatabaseFile.h"
#include "platform/errors.h"

#include <QDateTime>
#include <QUuid>

namespace vnt {

namespace {

const QString kTable = QStringLiteral("SPEICHERSTAND");
const QString kContents = QStringLiteral("DATEISTAND");

// The connection's sync setting for the span of one write, put back however it is left.
class UnsyncedWrite {
public:
    explicit UnsyncedWrite(const db::ConnectionPtr &cnn) : cnn_(cnn)
    {
        db::Recordset rs;
        rs.Open(QStringLiteral("PRAGMA synchronous"), cnn_);
        if (!rs.isEOF())
            previous_ = rs.Fields(0).toString();
        rs.Close();
        cnn_->Execute(QStringLiteral("PRAGMA synchronous=OFF"));
    }
    ~UnsyncedWrite()
    {
        try {
            cnn_->Execute(QStringLiteral("PRAGMA synchronous=")
                          + (previous_.isEmpty() ? QStringLiteral("FULL") : previous_));
        } catch (const VbError &) {
            // A connection that took the write takes its own setting back; nothing to tell.
        }
    }
    UnsyncedWrite(const UnsyncedWrite &) = delete;
    UnsyncedWrite &operator=(const UnsyncedWrite &) = delete;

private:
    db::ConnectionPtr cnn_;
    QString previous_;
};

// The stamp's table, with the column of the contents a table of an earlier version lacks.
void makeTable(const db::ConnectionPtr &cnn)
{
    cnn->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS [") + kTable
                 + QStringLiteral("] ([STEMPEL] TEXT, [BENUTZER] TEXT COLLATE NOCASE, [BEARBEITER] TEXT, "
                                  "[ZEIT] DATETIME, [")
                 + kContents + QStringLiteral("] TEXT)"));
    db::Recordset rs;
    const Variant names[] = {Variant(kTable), Variant(kContents)};
    rs.Open(QStringLiteral("SELECT [name] FROM pragma_table_info(?) WHERE [name]=?"), names, cnn,
            db::CursorType::ForwardOnly);
    const bool lacking = rs.isEOF();
    rs.Close();
    if (lacking)
        cnn->Execute(QStringLiteral("ALTER TABLE [") + kTable + QStringLiteral("] ADD COLUMN [") + kContents
                     + QStringLiteral("] TEXT"));
}

void writeStamp(const db::ConnectionPtr &cnn, const ProjectVersion &v)
{
    UnsyncedWrite unsynced(cnn);
    db::TransactionScope unit(cnn);
    makeTable(cnn);
    cnn->Execute(QStringLiteral("DELETE FROM [") + kTable + QLatin1Char(']'));
    if (!v.stamp.isEmpty() || v.contents >= 0) {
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
        if (v.contents >= 0)
            rs.setField(kContents, Variant(QString::number(v.contents)));
        rs.Update();
        rs.Close();
    }
    unit.commit();
}

QString text(const Variant &v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }

// The stamp's row of the database at path, with the contents it remembers (-1 when none).
ProjectVersion readRow(const QString &path)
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
                if (rs.FieldName(i).compare(kContents, Qt::CaseInsensitive) != 0)
                    continue;
                bool ok = false;
                const qint64 contents = text(rs.Fields(i)).toLongLong(&ok);
                if (ok && contents >= 0)
                    v.contents = contents;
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
                                    "(No: nothing is overwritten and your changes are kept; you can bring your "
                                    "records into the project with export and import.)")
                   : QString::fromUtf8("\nSpeichern ersetzt diesen Stand: was dort gespeichert wurde, geht verloren.\n"
                                       "Soll das Projekt trotzdem überschrieben werden?\n"
                                       "(Nein: nichts wird überschrieben, und Ihre Änderungen bleiben erhalten; Ihre "
                                       "Datensätze können Sie mit Export und Import in das Projekt übernehmen.)");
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
    const qint64 contents = db::contentVersion(path);
    ProjectVersion v = readRow(path);
    v.contents = contents;
    return v;
}

ProjectVersion readStampOf(const QString &path)
{
    ProjectVersion v = readRow(path);
    v.contents = -1;
    return v;
}

ProjectVersion readRememberedBase(const QString &working) { return readRow(working); }

ProjectVersion stampNewVersion(const db::ConnectionPtr &working, const QString &user, const QString &editor)
{
    ProjectVersion v;
    v.stamp = QUuid::createUuid().toString(QUuid::WithoutBraces);
    v.user = user;
    v.editor = editor;
    v.savedAt = toDayCount(QDateTime::currentDateTime());
    writeStamp(working, v);
    return v;
}

void rememberBase(const db::ConnectionPtr &working, const ProjectVersion &base) { writeStamp(working, base); }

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
