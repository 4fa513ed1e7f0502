// The demo installation. Databases that exist are the user's data and are kept as they
// are; only the program copy and the empty templates, which belong to the build, are
// replaced. New files appear only when complete, so an interrupted run is simply repeated.
#include "DemoInstall.h"

#include "DemoData.h"
#include "DemoDatabase.h"
#include "platform/FailureTexts.h"
#include "platform/LinkOwners.h"
#include "platform/NotAFile.h"
#include "platform/ScratchFile.h"
#include "platform/SharedFolder.h"
#include "platform/fso.h"
#include "platform/registry.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vnt::demo {

namespace {

const QString kTitle = QStringLiteral("VANT");
const QString kProject = QStringLiteral("Demo");

// The user's language, as the program's boxes speak it.
QString say(const char *german, const char *english)
{
    return QString::fromUtf8(sys::languageCode() == 1 ? english : german);
}

// What an installation's owner changes so that a further user may write there: whose the file or
// folder is, its group and its mode.
QString refusedWrite(const char *whatGerman, const char *whatEnglish, const QString &path)
{
    struct stat st {};
    QString group = QStringLiteral("?"), mode = group;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        const struct group *g = ::getgrgid(st.st_gid);
        group = g && g->gr_name ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
        mode = QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    }
    return texts::accessRefused(QString::fromUtf8(whatGerman), QString::fromUtf8(whatEnglish), path, false)
           + say(" Gruppe: %1, Rechte: %2.", " Group: %1, mode: %2.").arg(group, mode);
}

QString groupRemedy()
{
    return say("Eine Installation für mehrere Benutzer gibt ihre Ordner einer Gruppe, die sie schreiben darf (README, "
               "„One installation for several users“): ihr Eigentümer legt die Gruppe an, gibt ihr die Ordner und "
               "nimmt jeden Benutzer in sie auf; der Benutzer meldet sich danach neu an und führt diesen Befehl erneut "
               "aus.",
               "An installation for several users gives its folders to a group that may write them (README, \"One "
               "installation for several users\"): its owner creates the group, gives it the folders and adds every "
               "user to it; the user then logs in again and runs this command again.");
}

// The deepest folder on the way to path that is there.
QString deepestFolder(QString path)
{
    while (!QFileInfo(path).isDir() && path != QDir::cleanPath(path + QStringLiteral("/..")))
        path = QDir::cleanPath(path + QStringLiteral("/.."));
    return path;
}

void makeFolder(const QString &path)
{
    const int error = door::makeFolders(path);
    if (error == 0)
        return;
    // The folder the first missing one was to be made in, and the system's word why it was not.
    const QString in = deepestFolder(path);
    const QString next =
        QDir::cleanPath(in + QLatin1Char('/') + QDir(in).relativeFilePath(path).section(QLatin1Char('/'), 0, 0));
    const QString head = say("Der Ordner %1 lässt sich nicht anlegen. ", "The folder %1 cannot be created. ").arg(path);
    if (error == EACCES || error == EPERM)
        throw DemoError(
            (head + refusedWrite("den Ordner", "the folder", in) + QLatin1Char('\n') + groupRemedy()).toStdString());
    const QString inTheWay = notAFileText(next, false);
    throw DemoError(
        (head
         + (inTheWay.isEmpty() ? QStringLiteral("%1: %2").arg(next, QString::fromLocal8Bit(std::strerror(error)))
                               : inTheWay))
            .toStdString());
}

// Writes bytes (or what remains of in) into a new file at path, with mode: false where it cannot.
bool writeNew(const QString &path, mode_t mode, const QByteArray &bytes, int in = -1)
{
    const int out = door::open(path, O_WRONLY | O_CREAT | O_EXCL, 0600, nullptr);
    if (out < 0)
        return false;
    bool ok = true;
    QByteArray chunk = bytes;
    for (;;) {
        for (qsizetype done = 0; ok && done < chunk.size();) {
            const ssize_t w = ::write(out, chunk.constData() + done, size_t(chunk.size() - done));
            ok = w > 0 || (w < 0 && errno == EINTR);
            done += w > 0 ? w : 0;
        }
        if (!ok || in < 0)
            break;
        chunk.resize(1 << 20);
        const ssize_t n = ::read(in, chunk.data(), size_t(chunk.size()));
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        chunk.resize(n);
    }
    ok = ok && ::fchmod(out, mode) == 0;
    return ::close(out) == 0 && ok;
}

// Copies through a temporary name and renames, so a running program keeps its file
// and a broken copy never replaces a good one.
void refreshCopy(const QString &source, const QString &target, bool executable)
{
    const QString tmp = target + QStringLiteral(".tmp");
    const QByteArray from = QFile::encodeName(tmp), to = QFile::encodeName(target);
    removeFile(from.constData());
    const int in = door::open(source, O_RDONLY, 0, nullptr);
    const bool copied = in >= 0 && writeNew(tmp, executable ? 0755 : 0644, {}, in);
    if (in >= 0)
        ::close(in);
    if (!copied) {
        removeFile(from.constData());
        throw DemoError(QStringLiteral("cannot copy %1 to %2").arg(source, target).toStdString());
    }
    if (renameFile(from.constData(), to.constData()) != 0) {
        const int error = errno;
        removeFile(from.constData());
        throw DemoError(QStringLiteral("cannot replace %1: %2")
                            .arg(target, QString::fromLocal8Bit(std::strerror(error)))
                            .toStdString());
    }
}

// Whether this user may make and replace files in the folder: a further user of an installation
// for several users only reads its program folder.
bool userMayWrite(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

void writeFrameProgram(const QString &path)
{
    removeFile(QFile::encodeName(path).constData());
    if (!writeNew(path, 0755,
                  "#!/bin/sh\n"
                  "# Stand-in for the family's frame program in the demo installation.\n"
                  "echo \"KORVANE: Rahmenprogramm (Demo-Platzhalter). Das Programm wurde geschlossen.\"\n"))
        throw DemoError(QStringLiteral("cannot write %1").arg(path).toStdString());
}

QString quoted(QString text) { return text.replace(QLatin1Char('\''), QStringLiteral("''")); }

// Why this user's row could not be written. Where the README's group lines were skipped, the archive
// or its folder, where the engine makes the archive's journal, is not this user's to write.
std::string rowRefusal(const QString &archive, const char *engineText)
{
    const QString folder = QFileInfo(archive).absolutePath();
    QStringList refused;
    if (::access(QFile::encodeName(archive).constData(), W_OK) != 0)
        refused << refusedWrite("die Datei", "the file", archive);
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        refused << refusedWrite("den Ordner", "the folder", folder);
    const QString head =
        say("Ihre Zeile im Archiv %1 lässt sich nicht schreiben. ", "Your row in the archive %1 cannot be written. ")
            .arg(archive);
    if (refused.isEmpty())
        return (head + QString::fromLocal8Bit(engineText)).toStdString();
    return (head + refused.join(QLatin1Char('\n')) + QLatin1Char('\n') + groupRemedy()).toStdString();
}

// The user's row in the archive leads into this installation. A user who has none gets one beside
// the others' rows. A row that names the projects of another place (the installation was moved or
// copied here, or the user joined one elsewhere before) would have the program open that project and
// save into it: it is led here, its project kept. Nothing else of the archive changes.
QStringList joinArchive(const QString &archive, const QString &user, const QString &login, const QString &projectsDir)
{
    QStringList report{QStringLiteral("archive    %1").arg(archive)};
    try {
        DemoDatabase::update(archive, [&](DemoDatabase &db) {
            const auto rows =
                db.rows(QStringLiteral("SELECT rowid, [PROJEKTSPFAD], [PROJEKT] FROM [ADMIN] WHERE [BENUTZER]='%1'")
                            .arg(quoted(user)));
            if (rows.empty())
                db.insert("ADMIN", {txt(user), txt("KORVANE"), txt(projectsDir), txt(kProject), txt(login)});
            for (const QStringList &row : rows) {
                if (samePlace(row[1], projectsDir))
                    continue;
                db.exec(QStringLiteral("UPDATE [ADMIN] SET [PROJEKTSPFAD]='%1' WHERE rowid=%2")
                            .arg(quoted(projectsDir), row[0]));
                report << QStringLiteral(
                              "your row   led to the projects in %1; it now leads to %2 (its project %3 kept)")
                              .arg(row[1].isEmpty() ? QStringLiteral("(none)") : row[1], projectsDir, row[2]);
            }
        });
    } catch (const DemoError &e) {
        throw DemoError(rowRefusal(archive, e.what()));
    }
    return report;
}

// The build's own files: refreshed by whoever may write the program folder. A further user, who
// may only read it, finds them as its owner last put them there. The lines to report.
QStringList installProgram(const QString &program, const QString &programDir, const QString &projectSql,
                           const QString &presetsSql)
{
    QStringList report;
    const QString programFile = programDir + QLatin1Char('/') + kTitle;
    const QStringList templates{programFile + QStringLiteral(".mdb"), programDir + QStringLiteral("/VORGABE.mdb")};
    if (!program.isEmpty() && !QFileInfo(program).isFile())
        throw DemoError(QStringLiteral("program not found: %1").arg(program).toStdString());
    if (userMayWrite(programDir)) {
        if (!program.isEmpty()) {
            refreshCopy(program, programFile, true);
            report << QStringLiteral("program    %1").arg(programFile);
        }
        DemoDatabase::create(templates[0], {projectSql}, {});
        DemoDatabase::create(templates[1], {presetsSql}, {});
        for (const QString &t : templates)
            report << QStringLiteral("template   %1").arg(t);
    } else {
        QStringList needed = templates;
        if (!program.isEmpty())
            needed.prepend(programFile);
        for (const QString &file : needed) {
            if (!QFileInfo::exists(file))
                throw DemoError(QStringLiteral("cannot write %1: this user may not write the program folder %2; run "
                                               "the command once as its owner")
                                    .arg(file, programDir)
                                    .toStdString());
            report << QStringLiteral("kept       %1 (this user may only read the program folder)").arg(file);
        }
    }
    return report;
}

// The settings file decides which installation the user's program opens: from now on this one.
// Where it led to another, the report says so, since that one's program now opens this one.
QStringList pointSettingsAt(const QString &dataDir)
{
    const QString app = QStringLiteral("KORVANE"), section = QStringLiteral("Extras"),
                  key = QStringLiteral("Datenbankpfad");
    const QString before = registry::GetSetting(app, section, key);
    // The program finds the installation by this value alone: without it there is none.
    if (!registry::SaveSetting(app, section, key, dataDir))
        throw DemoError(QStringLiteral("cannot write the settings file %1; free some space there or make its folder "
                                       "writable, then run again")
                            .arg(registry::settingsFile())
                            .toStdString());
    QStringList report{
        QStringLiteral("registry   KORVANE/Extras/Datenbankpfad = %1 (%2)").arg(dataDir, registry::settingsFile())};
    if (!before.isEmpty() && !samePlace(before, dataDir))
        report << QStringLiteral("           it led to %1 before: the program of every installation now opens this one")
                      .arg(before);
    return report;
}

} // namespace

QString defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vantrel");
}

QString defaultSchemaDir()
{
    const QByteArray env = qgetenv("VANTREL_SCHEMA_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    // The build names its checkout: a compiler cache may give this file a name relative to the
    // build folder, which would lead elsewhere from any other working folder.
    return QStringLiteral(VANTREL_SOURCE_DIR "/schema");
}

QStringList install(const InstallOptions &o)
{
    QStringList report;
    const QString root = QDir::cleanPath(QDir(o.root).absolutePath());
    const QString schema = QDir::cleanPath(o.schemaDir);
    const QString projectSql = schema + QStringLiteral("/project.sql");
    const QString presetsSql = schema + QStringLiteral("/presets.sql");
    const QString archiveSql = schema + QStringLiteral("/archive.sql");
    const QString programDir = root + QStringLiteral("/VANT");
    const QString dataDir = root + QStringLiteral("/DATEN");
    const QString projectsDir = root + QStringLiteral("/PROJEKTE");
    const QString projectDir = projectsDir + QLatin1Char('/') + kProject;
    const QString login = sys::userName();
    const QString user = login.toUpper();       // the form the program looks the user up by
    const QString userDir = root + QStringLiteral("/BENUTZER/") + user;

    if (programDir.contains(QStringLiteral("SOURCE"), Qt::CaseInsensitive))
        report << QStringLiteral("warning: %1 contains \"source\"; the program would start in its development mode there").arg(programDir);

    // A further user of an installation for several users finds every folder made, and the
    // schema is needed only for what is still missing.
    const bool made = QFileInfo(programDir).isDir() && QFileInfo::exists(dataDir + QStringLiteral("/ARCHIV.mdb"));
    for (const QString &sql : {projectSql, presetsSql, archiveSql})
        if (!made && !QFileInfo::exists(sql))
            throw DemoError(QStringLiteral("schema file missing: %1").arg(sql).toStdString());

    for (const QString &dir : {programDir, dataDir, projectDir, root + QStringLiteral("/BENUTZER")})
        makeFolder(dir);
    // The group may write the folder of all users, never a user's own, and nobody may rename or
    // replace another's there: the program works only in a folder nobody else may write.
    PathRefusal why;
    if (const door::Folder users = door::folder(root + QStringLiteral("/BENUTZER"), &why))
        door::keepNamesToOwners(users);
    // A folder that could not be made is named with why, as every folder the command makes.
    if (!door::makeOwnFolder(userDir) && !QFileInfo(userDir).isDir())
        makeFolder(userDir);
    if (const PathRefusal refused = refusedOwnFolder(userDir))
        throw DemoError(refused.text().toStdString());

    // On a share whose locks stay on each computer, the data is written from one computer at a
    // time, as the program works there: another computer's runs keep this command out until they
    // end, and its own mark keeps theirs out while it writes.
    std::vector<SharedFolder> sharedFolders;
    for (const QString &dir : {dataDir, projectDir}) {
        SharedFolder folder(dir);
        if (folder.other())
            throw DemoError(folder.refusal(false).toStdString());
        if (folder.error())
            throw DemoError(QStringLiteral("cannot mark %1/.vnt-computer: %2")
                                .arg(dir, QString::fromLocal8Bit(std::strerror(folder.error())))
                                .toStdString());
        sharedFolders.push_back(std::move(folder));
    }

    report << installProgram(o.program, programDir, projectSql, presetsSql);

    const QString frame = root + QStringLiteral("/KORVANE");
    if (!QFileInfo::exists(frame))
        writeFrameProgram(frame);

    // The user's data: made once, then left alone.
    const QString archive = dataDir + QStringLiteral("/ARCHIV.mdb");
    if (!QFileInfo::exists(archive))
        DemoDatabase::create(archive, {archiveSql}, {});
    report << joinArchive(archive, user, login, projectsDir);

    const QString presets = dataDir + QStringLiteral("/VORGABE.mdb");
    if (!QFileInfo::exists(presets))
        DemoDatabase::create(presets, {presetsSql}, fillPresets);
    report << QStringLiteral("presets    %1").arg(presets);

    const QString project = projectDir + QLatin1Char('/') + kTitle + QStringLiteral(".mdb");
    if (!QFileInfo::exists(project))
        DemoDatabase::create(project, {projectSql}, fillProject);
    report << QStringLiteral("project    %1").arg(project);

    report << pointSettingsAt(dataDir);
    return report;
}

} // namespace vnt::demo
