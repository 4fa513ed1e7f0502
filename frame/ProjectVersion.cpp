// The saved state of the project: the stamp each Save leaves in the database it writes, and the
// file's change counter. The stamp's table is created by the first Save of a project; runs
// that do not know it leave it alone, and a project without it reads as unstamped.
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

void writeStamp(const db::ConnectionPtr &cnn, const ProjectVersion &v)
{
    UnsyncedWrite unsynced(cnn);
    db::TransactionScope unit(cnn);
    cnn->Execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS [") + kTable
        + QStringLiteral("] ([STEMPEL] TEXT, [BENUTZER] TEXT COLLATE NOCASE, [BEARBEITER] TEXT, [ZEIT] DATETIME)"));
    cnn->Execute(QStringLiteral("DELETE FROM [") + kTable + QLatin1Char(']'));
    if (!v.stamp.isEmpty()) {
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM [") + kTable + QLatin1Char(']'), cnn);
        rs.AddNew();
        rs.setField(QStringLiteral("STEMPEL"), Variant(v.stamp));
        rs.setField(QStringLiteral("BENUTZER"), Variant(v.user));
        rs.setField(QStringLiteral("BEARBEITER"), Variant(v.editor));
        rs.setField(QStringLiteral("ZEIT"), Variant::date(v.savedAt));
        rs.Update();
        rs.Close();
    }
    unit.commit();
}

QString text(const Variant &v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }

} // namespace

bool ProjectVersion::differsFrom(const ProjectVersion &base) const
{
    if (stamp != base.stamp)
        return true;
    return changeCounter >= 0 && base.changeCounter >= 0 && changeCounter != base.changeCounter;
}

ProjectVersion readProjectVersion(const QString &path, bool withCounter)
{
    ProjectVersion v;
    // The counter first: a save landing between the two reads then shows in the stamp.
    if (withCounter)
        v.changeCounter = db::changeCounter(path);
    db::ConnectionPtr cnn = db::openDatabase(path);
    try {
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT [STEMPEL], [BENUTZER], [BEARBEITER], [ZEIT] FROM [") + kTable + QLatin1Char(']'),
                cnn);
        if (!rs.isEOF()) {
            v.stamp = text(rs.Fields(0));
            v.user = text(rs.Fields(1));
            v.editor = text(rs.Fields(2));
            const Variant at = rs.Fields(3);
            v.savedAt = at.isNull() || at.isEmpty() ? 0 : at.toDouble();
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

void restoreVersion(const db::ConnectionPtr &working, const ProjectVersion &version) { writeStamp(working, version); }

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
    return what
           + (english
                  ? QStringLiteral("\nSaving replaces that state: what was saved there is lost.\n"
                                   "Do you want to overwrite the project anyway?\n"
                                   "(No: nothing is overwritten and your changes are kept; you can bring your "
                                   "records into the project with export and import.)")
                  : QString::fromUtf8("\nSpeichern ersetzt diesen Stand: was dort gespeichert wurde, geht verloren.\n"
                                      "Soll das Projekt trotzdem überschrieben werden?\n"
                                      "(Nein: nichts wird überschrieben, und Ihre Änderungen bleiben erhalten; Ihre "
                                      "Datensätze können Sie mit Export und Import in das Projekt übernehmen.)"));
}

} // namespace vnt
