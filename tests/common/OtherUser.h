// A test's part done by another user of one installation: this test executable once more, running
// one of its tests (a DISABLED_ one too), or another program of the build, as the user nobody,
// with a temporary folder every user may write into. Root alone may start a process as another user, and root writes into any folder and
// file whatever their permissions: what permissions decide is seen only this way.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt::test {

class OtherUser {
public:
    static constexpr uid_t kId = 65534;   // nobody, in the group nogroup

    static bool available() { return ::geteuid() == 0; }

    // The other user's name, as the program names an owner.
    static QString name()
    {
        const passwd *p = ::getpwuid(kId);
        return p ? QString::fromLocal8Bit(p->pw_name) : QString::number(kId);
    }
    // Gives the file, folder or link at path (not what a link leads to) to the other user; false
    // where it cannot (root alone may).
    static bool giveAway(const QString &path) { return ::lchown(QFile::encodeName(path).constData(), kId, kId) == 0; }
    // A link at `at` to `to`, made the other user's, its folder made first where missing.
    static bool link(const QString &to, const QString &at)
    {
        QDir().mkpath(QFileInfo(at).path());
        return QFile::link(to, at) && giveAway(at);
    }

    struct Run {
        int exitCode = -1;   // -1: it did not start, or did not end in time
        QString output;      // what it wrote, errors included
    };

    // Where this process is root: runs the current test again as nobody (with the variables `env`
    // added), which must pass, and returns true, leaving the caller nothing to do; false where
    // this process is another user already, which does the test itself.
    static bool ranInstead(const QMap<QString, QString> &env = {})
    {
        if (!available())
            return false;
        const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
        const Run done = run(QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name()), env);
        EXPECT_EQ(done.exitCode, 0) << done.output.toStdString();
        EXPECT_TRUE(done.output.contains("[  PASSED  ] 1 test.")) << done.output.toStdString();
        return true;
    }

    // Runs the test of this executable named `test` as nobody, with the variables `env` added.
    static Run run(const QString &test, const QMap<QString, QString> &env = {}, int ms = 120000)
    {
        return runProgram(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test},
                          env, ms);
    }

    // Runs a program of the build as nobody, with the arguments and the variables `env` added.
    static Run runProgram(QString program, const QStringList &args, const QMap<QString, QString> &env = {},
                          int ms = 120000)
    {
        Run result;
        QTemporaryDir temp;
        if (!temp.isValid() || ::chmod(QFile::encodeName(temp.path()).constData(), 0777) != 0)
            return result;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TMPDIR"), temp.path());
        // Root's own files, which the test main makes anew in the temporary folder.
        for (const char *own :
             {"VANTREL_SETTINGS", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            e.remove(QString::fromLatin1(own));
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            e.insert(it.key(), it.value());
        // A checkout in a folder only root may enter (root's home) is no way to the program for
        // another user: it runs from a copy then.
        if (!othersReach(program)) {
            const QString copy = temp.filePath(QFileInfo(program).fileName());
            if (!QFile::copy(program, copy) || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
                return result;
            program = copy;
        }
        // So is the schema folder the test main found in the checkout: the child gets a copy of it.
        const QString schema = e.value(QStringLiteral("VANTREL_SCHEMA_DIR"));
        if (!schema.isEmpty() && !othersReach(schema + QStringLiteral("/."))) {
            const QString copy = temp.filePath(QStringLiteral("schema"));
            if (!copyFolder(schema, copy))
                return result;
            e.insert(QStringLiteral("VANTREL_SCHEMA_DIR"), copy);
        }
        // And the demo command of the build, which fixtures run to lay out an installation.
        const QString build = e.value(QStringLiteral("VANTREL_BUILD_DIR"));
        const QString demo = build + QStringLiteral("/bin/vantrel-demo");
        if (!build.isEmpty() && QFileInfo::exists(demo) && !othersReach(demo)) {
            const QString copy = temp.filePath(QStringLiteral("build/bin/vantrel-demo"));
            if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(demo, copy)
                || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
                return result;
            for (const QString &folder : {temp.filePath(QStringLiteral("build")), QFileInfo(copy).path()})
                ::chmod(QFile::encodeName(folder).constData(), 0755);
            e.insert(QStringLiteral("VANTREL_BUILD_DIR"), temp.filePath(QStringLiteral("build")));
        }
        QProcess p;
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(temp.path());
        p.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kId) != 0 || ::setuid(kId) != 0)
                ::_exit(125);
        });
        p.start(program, args);
        if (p.waitForFinished(ms) && p.exitStatus() == QProcess::NormalExit)
            result.exitCode = p.exitCode();
        result.output = QString::fromLocal8Bit(p.readAll());
        return result;
    }

private:
    // The files of a folder (not its subfolders) into a new folder every user may read.
    static bool copyFolder(const QString &from, const QString &to)
    {
        if (!QDir().mkpath(to) || ::chmod(QFile::encodeName(to).constData(), 0755) != 0)
            return false;
        for (const QFileInfo &f : QDir(from).entryInfoList(QDir::Files)) {
            const QString target = to + QLatin1Char('/') + f.fileName();
            if (!QFile::copy(f.absoluteFilePath(), target) || ::chmod(QFile::encodeName(target).constData(), 0644) != 0)
                return false;
        }
        return true;
    }

    // Whether a user neither owner nor in the group can run the file: it and every folder above it
    // let others pass.
    static bool othersReach(const QString &file)
    {
        QString path = QFileInfo(file).absoluteFilePath();
        for (;;) {
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
                return false;
            const QString up = QFileInfo(path).absolutePath();
            if (up == path)
                return true;
            path = up;
        }
    }
};

// The two kinds of folder the users of an installation share: one every user may write into, and
// a group's (setgid, of the other user's group), each with the mode a database made there has.
struct SharedSite {
    const char *what;
    mode_t folder, file;
    gid_t group;
};
inline constexpr SharedSite kSharedSites[] = {{"others may write", 0777, 0666, 0},
                                              {"a group folder", 02770, 0660, OtherUser::kId}};

}   // namespace vnt::test
