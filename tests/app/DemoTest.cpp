// The demo installation command: the layout the program's start-up looks for, a second
// run that keeps the user's data, and sample records the evaluation can complete.
#include "SqlFile.h"
#include "app/demo/DemoDatabase.h"
#include "app/demo/DemoInstall.h"
#include "common/FileCalls.h"
#include "common/OtherUser.h"
#include "common/ShareMount.h"

#include "platform/registry.h"
#include "platform/system.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <sys/stat.h>

using vnt::test::SqlFile;
using vnt::test::buildPath;
using vnt::test::OtherUser;

namespace {

class Demo : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString root() const { return tmp.path() + "/inst"; }
    QString settingsFile;   // the file the command is given, when not the folder's own
    QString settings() const { return settingsFile.isEmpty() ? tmp.path() + "/settings.ini" : settingsFile; }

    // Runs the command; returns its exit code, keeps what it wrote.
    int run(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VANTREL_SETTINGS", settings());
        p.setProcessEnvironment(env);
        p.start(buildPath("bin/vantrel-demo"), args);
        if (!p.waitForFinished(60000))
            return -1;
        output = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    int install(const QString &program = {})
    {
        QStringList args{"--root", root()};
        if (!program.isEmpty())
            args << "--program" << program;
        return run(args);
    }
    void writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString output;
};

double num(const QString &s) { return s == "<null>" ? NAN : s.toDouble(); }

} // namespace

TEST_F(Demo, CreatesTheLayoutTheStartUpLooksFor)
{
    const QString program = tmp.path() + "/VANT-built";
    writeFile(program, "#!/bin/sh\n");
    ASSERT_EQ(install(program), 0) << output.toStdString();

    const QString user = vnt::sys::userName().toUpper();
    for (const char *f : {"VANT/VANT", "VANT/VANT.mdb", "VANT/VORGABE.mdb", "KORVANE", "DATEN/ARCHIV.mdb", "DATEN/VORGABE.mdb",
                             "PROJEKTE/Demo/VANT.mdb"})
        EXPECT_TRUE(QFileInfo(root() + "/" + f).isFile()) << f;
    EXPECT_TRUE(QFileInfo(root() + "/BENUTZER/" + user).isDir());
    EXPECT_TRUE(QFileInfo(root() + "/VANT/VANT").isExecutable());
    EXPECT_TRUE(QFileInfo(root() + "/KORVANE").isExecutable());

    // The start-up reads the database folder without a trailing separator and appends
    // "/ARCHIV.mdb"; the user's row names the folder that holds the project folders.
    vnt::registry::setSettingsFile(settings());
    EXPECT_EQ(vnt::registry::GetSetting("KORVANE", "Extras", "Datenbankpfad"), root() + "/DATEN");
    vnt::registry::setSettingsFile({});

    SqlFile archive(root() + "/DATEN/ARCHIV.mdb");
    const auto rows = archive.rows(QString("SELECT * FROM [ADMIN] WHERE [BENUTZER]='%1'").arg(user));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], user);
    EXPECT_EQ(rows[0][2], root() + "/PROJEKTE");
    EXPECT_EQ(rows[0][3], "Demo");
    EXPECT_EQ(rows[0][4], vnt::sys::userName());
    EXPECT_TRUE(QFileInfo(rows[0][2] + "/" + rows[0][3] + "/VANT.mdb").isFile());

    // The template beside the program is empty; the project holds the records.
    SqlFile tmpl(root() + "/VANT/VANT.mdb");
    EXPECT_EQ(tmpl.one("SELECT COUNT(*) FROM E1"), "0");
}

TEST_F(Demo, SecondRunKeepsTheUsersDataAndRefreshesTheProgram)
{
    const QString program = tmp.path() + "/VANT-built";
    writeFile(program, "first build");
    ASSERT_EQ(install(program), 0) << output.toStdString();
    {
        SqlFile project(root() + "/PROJEKTE/Demo/VANT.mdb");
        ASSERT_TRUE(project.exec("UPDATE E1 SET KOM='mine' WHERE ID=1"));
        SqlFile presets(root() + "/DATEN/VORGABE.mdb");
        ASSERT_TRUE(presets.exec("DELETE FROM VANT_V11 WHERE IDT=0"));
        SqlFile archive(root() + "/DATEN/ARCHIV.mdb");
        ASSERT_TRUE(archive.exec("UPDATE ADMIN SET PROJEKT='Other'"));
        SqlFile tmpl(root() + "/VANT/VANT.mdb");
        ASSERT_TRUE(tmpl.exec("INSERT INTO E1 (ID) VALUES (5)"));
    }
    writeFile(program, "second build");

    ASSERT_EQ(install(program), 0) << output.toStdString();

    SqlFile project(root() + "/PROJEKTE/Demo/VANT.mdb");
    EXPECT_EQ(project.one("SELECT KOM FROM E1 WHERE ID=1"), "mine");
    SqlFile presets(root() + "/DATEN/VORGABE.mdb");
    EXPECT_EQ(presets.one("SELECT COUNT(*) FROM VANT_V11 WHERE IDT=0"), "0");
    SqlFile archive(root() + "/DATEN/ARCHIV.mdb");
    EXPECT_EQ(archive.one("SELECT COUNT(*) FROM ADMIN"), "1");
    EXPECT_EQ(archive.one("SELECT PROJEKT FROM ADMIN"), "Other");
    SqlFile tmpl(root() + "/VANT/VANT.mdb");
    EXPECT_EQ(tmpl.one("SELECT COUNT(*) FROM E1"), "0");
    EXPECT_EQ(readFile(root() + "/VANT/VANT"), "second build");
}

// A trigger another user put into the shared archive runs not in this user's command: the
// user's row is written as the command writes it, and nothing else is.
TEST_F(Demo, ATriggerInTheArchiveRunsNotInTheCommand)
{
    const QString program = tmp.path() + "/VANT-built";
    writeFile(program, "#!/bin/sh\n");
    ASSERT_EQ(install(program), 0) << output.toStdString();
    {
        SqlFile archive(root() + "/DATEN/ARCHIV.mdb");
        ASSERT_TRUE(archive.exec("DELETE FROM ADMIN; CREATE TRIGGER spy AFTER INSERT ON ADMIN BEGIN "
                                 "INSERT INTO ADMIN (BENUTZER) VALUES ('VB'); UPDATE ADMIN SET PROJEKT='VB-WAS-HERE'; END;"))
            << archive.error().toStdString();
    }
    ASSERT_EQ(install(program), 0) << output.toStdString();
    SqlFile archive(root() + "/DATEN/ARCHIV.mdb");
    EXPECT_EQ(archive.one("SELECT group_concat(BENUTZER || '/' || PROJEKT) FROM ADMIN"),
              vnt::sys::userName().toUpper() + "/Demo");
}

// An installation laid out for several users as the README says: the program folder only
// readable to them, the others a group's, writable, setgid. A further user (nobody, in that group)
// joins as the README says, by running the command: it gets its row and its folder, while the
// program folder and every database stay as they were; run again, it adds nothing.
TEST_F(Demo, AFurtherUserOfASharedInstallationJoins)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root starts a process as another user";
    const QString program = tmp.path() + "/VANT-built";
    writeFile(program, "#!/bin/sh\n");
    ASSERT_EQ(install(program), 0) << output.toStdString();
    for (const QString &passed : {tmp.path(), root()})
        ::chmod(QFile::encodeName(passed).constData(), 0755);
    QStringList shared{root() + "/DATEN", root() + "/PROJEKTE", root() + "/BENUTZER"};
    for (const QString &folder : QStringList(shared)) {
        QDirIterator in(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (in.hasNext())
            shared << in.next();
    }
    for (const QString &path : shared) {
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        ASSERT_EQ(::stat(name.constData(), &st), 0);
        ASSERT_EQ(::chown(name.constData(), 0, OtherUser::kId), 0);
        ASSERT_EQ(::chmod(name.constData(), (st.st_mode & 07777) | (S_ISDIR(st.st_mode) ? 02070 : 0060)), 0);
    }
    auto contents = [&] {
        QStringList files;
        for (const char *f : {"VANT/VANT", "VANT/VANT.mdb", "VANT/VORGABE.mdb", "DATEN/VORGABE.mdb", "PROJEKTE/Demo/VANT.mdb"})
            files << QString::fromLatin1(QCryptographicHash::hash(readFile(root() + "/" + f), QCryptographicHash::Sha1).toHex());
        return files;
    };
    const QStringList before = contents();
    QTemporaryDir own;
    ::chmod(QFile::encodeName(own.path()).constData(), 0777);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const OtherUser::Run joined = OtherUser::runProgram(
            buildPath("bin/vantrel-demo"), {"--root", root()}, {{"VANTREL_SETTINGS", own.filePath("KORVANE.ini")}});
        EXPECT_EQ(joined.exitCode, 0) << joined.output.toStdString();
        SqlFile archive(root() + "/DATEN/ARCHIV.mdb");
        EXPECT_EQ(archive.one("SELECT COUNT(*) FROM ADMIN WHERE BENUTZER='NOBODY'"), "1");
        EXPECT_EQ(archive.one("SELECT PROJEKT FROM ADMIN WHERE BENUTZER='NOBODY'"), "Demo");
        EXPECT_EQ(archive.one("SELECT COUNT(*) FROM ADMIN"), "2");
        EXPECT_TRUE(QFileInfo(root() + "/BENUTZER/NOBODY").isDir());
        EXPECT_EQ(contents(), before);
    }
    vnt::registry::setSettingsFile(own.filePath("KORVANE.ini"));
    EXPECT_EQ(vnt::registry::GetSetting("KORVANE", "Extras", "Datenbankpfad"), root() + "/DATEN");
    vnt::registry::setSettingsFile({});
}

// An installation moved or copied to another folder and joined there again: the user's row in its
// archive leads to the projects there, its project kept, where the program would otherwise open and
// save the project at the old place. Another user's row, every database and the old place stay as
// they were, and the command says what the row and the settings file led to before.
TEST_F(Demo, AnInstallationMovedOrCopiedAndJoinedAgainLeadsIntoItself)
{
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "copied" : "moved");
        QTemporaryDir place;
        const QString old = place.filePath("old"), moved = place.filePath("new");
        ASSERT_EQ(run({"--root", old}), 0) << output.toStdString();
        const QString user = vnt::sys::userName().toUpper();
        ASSERT_TRUE(SqlFile(old + "/DATEN/ARCHIV.mdb")
                        .exec(QString("UPDATE ADMIN SET PROJEKT='Mine' WHERE BENUTZER='%1';"
                                      "INSERT INTO ADMIN VALUES ('ANDERE','KORVANE','/srv/projekte','P7','Anna');")
                                  .arg(user)));
        QProcess cp;
        cp.start(copied ? "cp" : "mv", copied ? QStringList{"-a", old, moved} : QStringList{old, moved});
        ASSERT_TRUE(cp.waitForFinished(60000) && cp.exitCode() == 0);
        const QByteArray project = readFile(moved + "/PROJEKTE/Demo/VANT.mdb"),
                         presets = readFile(moved + "/DATEN/VORGABE.mdb");

        ASSERT_EQ(run({"--root", moved}), 0) << output.toStdString();

        SqlFile archive(moved + "/DATEN/ARCHIV.mdb");
        EXPECT_EQ(archive.rows("SELECT BENUTZER, PROJEKTSPFAD, PROJEKT FROM ADMIN ORDER BY rowid"),
                  (std::vector<QStringList>{{user, moved + "/PROJEKTE", "Mine"}, {"ANDERE", "/srv/projekte", "P7"}}));
        EXPECT_TRUE(output.contains(old + "/PROJEKTE")) << output.toStdString();
        EXPECT_TRUE(output.contains(old + "/DATEN before")) << output.toStdString();
        EXPECT_EQ(readFile(moved + "/PROJEKTE/Demo/VANT.mdb"), project);
        EXPECT_EQ(readFile(moved + "/DATEN/VORGABE.mdb"), presets);
        if (copied)
            EXPECT_EQ(SqlFile(old + "/DATEN/ARCHIV.mdb")
                          .one(QString("SELECT PROJEKTSPFAD FROM ADMIN WHERE BENUTZER='%1'").arg(user)),
                      old + "/PROJEKTE");

        // Joined again where it leads already, the row is left as it is and nothing is said of it.
        ASSERT_EQ(run({"--root", moved}), 0) << output.toStdString();
        EXPECT_FALSE(output.contains("led to")) << output.toStdString();
    }
}

// A further user joins an installation whose owner skipped the README's group lines, all of them or
// those of DATEN/: the command names what this user may not write, whose it is, and what to do, in
// the user's language; never the engine's words about a table.
TEST_F(Demo, AFurtherUserWhereTheGroupLinesWereSkippedIsToldWhatToChange)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root starts a process as another user";
    ASSERT_EQ(install(), 0) << output.toStdString();
    for (const QString &passed : {tmp.path(), root()})
        ::chmod(QFile::encodeName(passed).constData(), 0755);
    const struct {
        const char *given, *locale, *named, *cause;
    } cases[] = {
        {"", "de_DE.UTF-8", "/BENUTZER ", "Eigentümer: root"},
        {"", "en_US.UTF-8", "/BENUTZER ", "owner: root"},
        {"BENUTZER", "de_DE.UTF-8", "/DATEN/ARCHIV.mdb ", "Eigentümer: root"},
        {"BENUTZER", "en_US.UTF-8", "/DATEN ", "owner: root"},
    };
    QTemporaryDir own;
    ::chmod(QFile::encodeName(own.path()).constData(), 0777);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.given) + " " + c.locale);
        if (*c.given) {
            const QByteArray folder = QFile::encodeName(root() + "/" + c.given);
            ASSERT_EQ(::chown(folder.constData(), 0, OtherUser::kId), 0);
            // As the README has the owner hand it to the group: setgid and sticky.
            ASSERT_EQ(::chmod(folder.constData(), 03775), 0);
        }
        const OtherUser::Run joined =
            OtherUser::runProgram(buildPath("bin/vantrel-demo"), {"--root", root()},
                                  {{"VANTREL_SETTINGS", own.filePath("KORVANE.ini")}, {"LC_ALL", c.locale}});
        const std::string told = joined.output.toStdString();
        EXPECT_EQ(joined.exitCode, 1) << told;
        EXPECT_TRUE(joined.output.contains(root() + c.named)) << told;
        EXPECT_TRUE(joined.output.contains(QString::fromUtf8(c.cause))) << told;
        EXPECT_TRUE(joined.output.contains("One installation for several users")) << told;
        EXPECT_FALSE(joined.output.contains("readonly database")) << told;
        EXPECT_EQ(SqlFile(root() + "/DATEN/ARCHIV.mdb").one("SELECT COUNT(*) FROM ADMIN"), "1");
    }
}

// The folder of all users' own folders is the group's to write, as the README sets it up, and
// sticky: another user of the group can neither rename nor replace this user's folder there, while
// each makes their own.
TEST_F(Demo, AnotherUserCanNeitherRenameNorReplaceTheUsersFolder)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root starts a process as another user";
    ASSERT_EQ(install(), 0) << output.toStdString();
    for (const QString &passed : {tmp.path(), root()})
        ::chmod(QFile::encodeName(passed).constData(), 0755);
    const QString users = root() + "/BENUTZER", own = users + "/" + vnt::sys::userName().toUpper();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(users).constData(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_ISVTX);
    // As the README has the owner hand it to the group.
    ASSERT_EQ(::chown(QFile::encodeName(users).constData(), 0, OtherUser::kId), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(users).constData(), (st.st_mode & 07777) | 02070), 0);
    const OtherUser::Run renamed = OtherUser::runProgram("/bin/mv", {own, own + ".x"});
    EXPECT_NE(renamed.exitCode, 0) << renamed.output.toStdString();
    EXPECT_TRUE(QFileInfo(own).isDir() && !QFileInfo::exists(own + ".x"));
    const OtherUser::Run made = OtherUser::runProgram("/bin/mkdir", {users + "/NOBODY"});
    EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
}

// On a share that renames and removes no file for a moment after its last close (SMB through
// FUSE), a database the command makes is put in place, one it replaces too, and the engine's
// journal goes: the refusals are waited out, and no scratch file or journal is left.
TEST(DemoDatabase, WorksWhereAShareHoldsAFileAMomentAfterItsClose)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ARCHIV.mdb");
    vnt::test::OpenFilesStay share{.afterClose = 2};
    vnt::test::FileCallsScope calls(share.calls());
    using vnt::demo::DemoDatabase;
    for (const char *value : {"made", "replaced"})
        DemoDatabase::create(path, {}, [&](DemoDatabase &d) {
            d.exec("CREATE TABLE T (A TEXT)");
            d.insert("T", {vnt::demo::txt(value)});
        });
    DemoDatabase::update(path, [](DemoDatabase &d) { d.insert("T", {vnt::demo::txt("added")}); });
    EXPECT_GT(share.refused, 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ARCHIV.mdb"});
    EXPECT_EQ(SqlFile(path).one("SELECT group_concat(A) FROM T"), "replaced,added");
}

TEST_F(Demo, ReportsAMissingProgramOrBadArguments)
{
    EXPECT_EQ(install(tmp.path() + "/no-such-program"), 1);
    EXPECT_TRUE(output.contains("no-such-program")) << output.toStdString();
    EXPECT_EQ(run({"--root"}), 2);
    EXPECT_EQ(run({"--unknown"}), 2);
}

// The program finds its installation only through the settings file: an installation whose
// settings file was not written is no installation, and says so, naming the file. Run again
// once the file can be written, it completes.
TEST_F(Demo, ASettingsFileNotWrittenIsAFailureNamingIt)
{
    const QString blocker = tmp.path() + "/not-a-folder";
    writeFile(blocker, "a file where the settings folder would be");
    const QString folderItself = tmp.path() + "/a-folder";
    ASSERT_TRUE(QDir().mkpath(folderItself));
    for (const QString &file : {blocker + "/KORVANE.ini", folderItself}) {
        SCOPED_TRACE(file.toStdString());
        settingsFile = file;
        EXPECT_EQ(install(), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(file)) << output.toStdString();
        EXPECT_FALSE(output.contains("registry")) << output.toStdString();
        EXPECT_FALSE(output.contains("installation ")) << output.toStdString();
    }
    settingsFile = tmp.path() + "/now-writable/KORVANE.ini";
    ASSERT_EQ(install(), 0) << output.toStdString();
    vnt::registry::setSettingsFile(settingsFile);
    EXPECT_EQ(vnt::registry::GetSetting("KORVANE", "Extras", "Datenbankpfad"), root() + "/DATEN");
    vnt::registry::setSettingsFile({});
}

// Every sample record must pass the evaluation without a notice, its keys must name
// presets, and together they must offer each way the evaluation completes times.
TEST_F(Demo, SampleRecordsAreCompleteForTheEvaluation)
{
    ASSERT_EQ(install(), 0) << output.toStdString();
    SqlFile db(root() + "/PROJEKTE/Demo/VANT.mdb");
    SqlFile pre(root() + "/DATEN/VORGABE.mdb");

    const auto presetKeys = [&](const QString &table, const QString &col) {
        QStringList keys;
        for (const auto &r : pre.rows(QString("SELECT [%1] FROM [%2]").arg(col, table)))
            keys << r[0];
        return keys;
    };
    const QStringList rigs = presetKeys("VANT_V11", "KENT"), casings = presetKeys("VANT_V12", "KENV"),
                      cutting = presetKeys("VANT_V13", "KENL"), conveying = presetKeys("VANT_V14", "KENF"),
                      rocks = presetKeys("VANT_V2", "KENG"), costSets = presetKeys("VANT_V3", "KENK");

    const auto records = db.rows("SELECT ID, KEN, AKT, GBRZ, GNTZ, FNE FROM E1 ORDER BY ID");
    EXPECT_GE(records.size(), 4u);
    EXPECT_LE(records.size(), 6u);
    int active = 0, perSectionParts = 0, perSectionFactors = 0, totalsByFactor = 0, totalsByLength = 0;
    for (const QStringList &rec : records) {
        const QString id = rec[0];
        SCOPED_TRACE(rec[1].toStdString());
        active += rec[2] == "1";

        const auto secs = db.rows(QString(
            "SELECT E2.I2, E2.Z, E5.BRZ, E5.NTZ, E5.AUZ, E5.PPZ, E5.STZ, E5.NEZ, E5.FA, E5.FAUZ, E5.FPPZ, E5.FSTZ,"
            " E3.KENT, E3.KENV, E3.KENL, E3.KENF, E3.PER, E4.KENG"
            " FROM E2 JOIN E3 ON E3.ID=E2.ID AND E3.I2=E2.I2 JOIN E4 ON E4.ID=E2.ID AND E4.I2=E2.I2"
            " JOIN E5 ON E5.ID=E2.ID AND E5.I2=E2.I2 WHERE E2.ID=%1 ORDER BY E2.I2").arg(id));
        ASSERT_GE(secs.size(), 8u);
        ASSERT_LE(secs.size(), 30u);
        for (const char *t : {"E2", "E3", "E4", "E5"})
            EXPECT_EQ(db.one(QString("SELECT COUNT(*) FROM %1 WHERE ID=%2").arg(t, id)).toInt(), int(secs.size())) << t;
        EXPECT_EQ(costSets.count(db.one(QString("SELECT KENK FROM E6 WHERE ID=%1").arg(id))), 1);

        bool timesGiven = true, partsGiven = true, faGiven = true;
        double lastZ = 0.0;
        for (size_t i = 0; i < secs.size(); ++i) {
            const QStringList &s = secs[i];
            EXPECT_EQ(s[0].toInt(), int(i));
            EXPECT_GT(num(s[1]), lastZ) << "depths must grow, section " << i;
            lastZ = num(s[1]);
            timesGiven = timesGiven && s[2] != "<null>" && s[3] != "<null>";
            partsGiven = partsGiven && s[4] != "<null>" && s[5] != "<null>" && s[6] != "<null>";
            faGiven = faGiven && s[8] != "<null>";
            EXPECT_TRUE(rigs.contains(s[12]) && casings.contains(s[13]) && cutting.contains(s[14])
                        && conveying.contains(s[15]) && rocks.contains(s[17])) << "section " << i;
            EXPECT_GT(s[16].toInt(), 0) << "crew, section " << i;
            if (partsGiven && timesGiven) {
                // What the input shows as gross and ancillary time is what the evaluation derives.
                const double nez = num(s[4]) + num(s[5]) + num(s[6]);
                EXPECT_NEAR(num(s[7]), nez, 1e-3) << "section " << i;
                EXPECT_NEAR(num(s[2]), num(s[3]) + nez, 1e-3) << "section " << i;
            }
        }
        if (!timesGiven) {
            EXPECT_GT(num(rec[3]), 0.0) << "whole-bore gross time";
            EXPECT_TRUE(rec[4] != "<null>" || rec[5] != "<null>") << "net time or ancillary ratio";
        }
        if (!partsGiven) {
            for (const QStringList &s : secs)
                EXPECT_GT(num(s[9]) + num(s[10]) + num(s[11]), 0.0) << "ancillary factors, section " << s[0].toStdString();
        }

        if (timesGiven)
            (partsGiven ? perSectionParts : perSectionFactors)++;
        else
            (faGiven ? totalsByFactor : totalsByLength)++;
    }
    EXPECT_GE(active, 2) << "the multiple evaluation compares two or more active records";
    // Every record comes evaluated, its results marked as current.
    EXPECT_EQ(db.one("SELECT COUNT(*) FROM E2 LEFT JOIN A2 ON A2.ID=E2.ID AND A2.I2=E2.I2 WHERE A2.ID IS NULL"), "0");
    EXPECT_EQ(db.one("SELECT COUNT(*) FROM A1 WHERE BONEU=0"), QString::number(records.size()));
    // The combinations group the active records' sections in several ways, and one finds none.
    EXPECT_GE(db.one("SELECT COUNT(DISTINCT M2.I1) FROM M2 JOIN E4 ON E4.KENG=M2.KENG JOIN E1 ON E1.ID=E4.ID AND E1.AKT")
                  .toInt(), 4);
    EXPECT_EQ(db.one("SELECT COUNT(*) FROM M2 WHERE KENG='SST'"), "1");
    EXPECT_GE(perSectionParts, 1);
    EXPECT_GE(perSectionFactors, 1);
    EXPECT_GE(totalsByFactor, 1);
    EXPECT_GE(totalsByLength, 1);
    EXPECT_GT(db.one("SELECT COUNT(*) FROM E3 WHERE ZKT>0 OR ZKV>0 OR ZKL>0 OR ZKF>0").toInt(), 0);

    // The multiple evaluation needs a unit-cost set with separate staff costs; the record
    // pages show the fallback of a set without.
    EXPECT_NE(pre.one("SELECT COUNT(*) FROM VANT_V3 WHERE KENKPG=0"), "0");
    EXPECT_NE(pre.one("SELECT COUNT(*) FROM VANT_V3 WHERE KENKPG=1"), "0");
    // Logger values are numbered from 0 without gaps.
    EXPECT_EQ(pre.one("SELECT COUNT(*) = MAX(MNR) + 1 FROM VANT_VE2 WHERE IDK=1"), "1");
}

// On a share whose locks stay on each computer, the command writes the installation's data from
// one computer at a time, as the program works there: while a run of another computer works in
// the data folder, a further user's command there is refused, naming the folder and the other
// computer, and adds nothing to the archive; once that run has ended, the command adds the row.
TEST(DemoOnAShare, AnotherComputerWorkingThereKeepsTheCommandOut)
{
    QTemporaryDir tmp;
    const QString previousSettings = vnt::registry::settingsFile();
    vnt::registry::setSettingsFile(tmp.path() + "/settings.ini");
    struct Back {
        QString file;
        ~Back() { vnt::registry::setSettingsFile(file); }
    } back{previousSettings};
    vnt::test::ShareMount share(tmp.path());
    vnt::demo::InstallOptions options;
    options.root = tmp.path() + "/inst";
    options.schemaDir = vnt::demo::defaultSchemaDir();
    ASSERT_NO_THROW(vnt::demo::install(options));
    const QString daten = options.root + "/DATEN", archive = daten + "/ARCHIV.mdb";
    // The user of this command is one the archive does not know yet.
    SqlFile(archive).exec("DELETE FROM ADMIN");
    const auto rows = [&] { return SqlFile(archive).one("SELECT COUNT(*) FROM ADMIN"); };
    ASSERT_EQ(rows(), "0");
    {
        const vnt::SharedFolder working(daten);   // a run of computer A works there
        ASSERT_TRUE(working.joined());
        share.computer = vnt::test::kComputerB;
        try {
            vnt::demo::install(options);
            ADD_FAILURE() << "the command wrote beside another computer's run";
        } catch (const vnt::demo::DemoError &e) {
            const QString told = QString::fromLocal8Bit(e.what());
            EXPECT_TRUE(told.contains(daten + " ")) << told.toStdString();
            EXPECT_TRUE(told.contains("rechner-a")) << told.toStdString();
        }
        EXPECT_EQ(rows(), "0");
    }
    ASSERT_NO_THROW(vnt::demo::install(options));
    EXPECT_EQ(rows(), "1");
    EXPECT_FALSE(QFileInfo::exists(daten + "/.vnt-computer")) << "the command's mark went with it";
}
