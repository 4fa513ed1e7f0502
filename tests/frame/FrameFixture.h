// A throw-away installation of the program in a temporary folder: program folder with the
// templates, archive with the user's row, presets, one project, and the registry value; the
// frame program and the desktop's opener are replaced by recorders.
#pragma once

#include "common/RawSql.h"
#include "common/SchemaDb.h"
#include "common/TestSupport.h"
#include "frame/frmMAIN.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace vnt::test {

struct Recorder {
    QStringList started, opened;
};
inline Recorder &recorder()
{
    static Recorder r;
    return r;
}

class Installation {
public:
    // in: the folder to lay it out in, where not a temporary folder of its own.
    explicit Installation(const QString &programFolderName = QStringLiteral("VANT"), const QString &in = {})
    {
        root = in.isEmpty() ? tmp.path() : in;
        program = root + QLatin1Char('/') + programFolderName;
        daten = root + QStringLiteral("/DATEN");
        projekte = root + QStringLiteral("/PROJEKTE");
        projectFolder = projekte + QStringLiteral("/Demo");
        for (const QString &d : {program, daten, projectFolder})
            QDir().mkpath(d);
        user = sys::userName().toUpper();

        sql(program + QStringLiteral("/VANT.mdb"), kProjectSchema);
        sql(program + QStringLiteral("/VORGABE.mdb"), kPresetSchema);
        sql(daten + QStringLiteral("/VORGABE.mdb"), kPresetSchema);
        makeArchiveDatabase(archive());
        sql(archive(), QStringLiteral("INSERT INTO ADMIN VALUES ('%1','KORVANE','%2','Demo','Erika Muster');").arg(user, projekte));
        sql(projectDb(), kProjectSchema);

        previousSettings_ = registry::settingsFile();
        registry::setSettingsFile(root + QStringLiteral("/settings.ini"));
        registry::SaveSetting(QStringLiteral("KORVANE"), QStringLiteral("Extras"), QStringLiteral("Datenbankpfad"), daten);

        recorder() = {};
        shell::setStarter([](const QString &p) { recorder().started << p; return true; });
        shell::setOpener([](const QString &p) { recorder().opened << p; return true; });
    }
    ~Installation() { registry::setSettingsFile(previousSettings_); }

    QString archive() const { return daten + QStringLiteral("/ARCHIV.mdb"); }
    QString projectDb() const { return projectFolder + QStringLiteral("/VANT.mdb"); }
    QString working() const { return root + QStringLiteral("/BENUTZER/") + user + QStringLiteral("/VANT.mdb"); }
    QString frameProgram() const { return root + QStringLiteral("/KORVANE"); }
    QString prog() const { return scalar(archive(), QStringLiteral("SELECT PROG FROM ADMIN")); }
    void makeFrameProgram() const
    {
        QFile f(frameProgram());
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
    }

    static constexpr const char *kProjectSchemaText =
        "CREATE TABLE E1 (ID INTEGER, KEN TEXT COLLATE NOCASE, KOM TEXT COLLATE NOCASE, AKT BOOLEAN);";
    inline static const QString kProjectSchema = QString::fromLatin1(kProjectSchemaText);
    inline static const QString kPresetSchema = QStringLiteral("CREATE TABLE VANT_V11 (IDT INTEGER, KENT TEXT COLLATE NOCASE);");

    QTemporaryDir tmp;
    QString root, program, daten, projekte, projectFolder, user;

private:
    QString previousSettings_;
};

// The input window and the preset editor read every preset table, which the installation's
// small preset database lacks: the full preset schema in its place.
inline void withPresetTables(const Installation &inst)
{
    QFile presets(schemaSqlFile(QStringLiteral("presets.sql")));
    ASSERT_TRUE(presets.open(QIODevice::ReadOnly));
    sql(inst.daten + QStringLiteral("/VORGABE.mdb"), QStringLiteral("DROP TABLE VANT_V11;") + QString::fromUtf8(presets.readAll()));
}

} // namespace vnt::test
