// The README's step that gives a computer set up from a cloned image a machine id of its own, run as
// written on a clone of this very machine: a child process in a mount namespace of its own sees
// /etc and /var/lib/dbus through overlays whose changes go into a temporary folder, so that nothing
// of the machine's own ids changes. The clone keeps the image's id in both files, the D-Bus one a
// file of its own (as Debian 12 images often have it), which the toolkit reads first.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *kEtcId = "/etc/machine-id";
constexpr const char *kBusId = "/var/lib/dbus/machine-id";
constexpr int kCannot = 77;   // the child could not make the throwaway root

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The README's shell block that gives the machine id, after its words about a cloned image.
QString stepOfTheReadme()
{
    const QString readme = QString::fromUtf8(readAll(QStringLiteral(VANTREL_SOURCE_DIR "/README.md")));
    for (qsizetype open = readme.indexOf(QLatin1String("```sh\n"), readme.indexOf(QLatin1String("cloned image")));
         open >= 0; open = readme.indexOf(QLatin1String("```sh\n"), open + 1)) {
        const qsizetype close = readme.indexOf(QLatin1String("```"), open + 6);
        const QString block = readme.mid(open + 6, close - open - 6);
        if (close > 0 && block.contains(QLatin1String("machine-id")))
            return block;
    }
    return {};
}

// What a file is and holds, as a text to compare before and after.
QByteArray state(const char *path)
{
    struct stat st {};
    if (::lstat(path, &st) != 0)
        return "missing";
    QByteArray link(256, '\0');
    const ssize_t n = S_ISLNK(st.st_mode) ? ::readlink(path, link.data(), link.size()) : -1;
    return QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(qulonglong(st.st_ino)) + ' '
           + (n >= 0 ? link.left(n) : QByteArray()) + ' ' + readAll(QString::fromLatin1(path));
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The child's part: the throwaway root, the clone's state, the step, and what the toolkit then
// reads. Writes its findings into `out`, one per line: the step's exit code, the toolkit's id, the
// ids of both files, what the step said.
[[noreturn]] void runOnAClone(const QString &scratch, const QString &step, const QString &out)
{
    QStringList lines;
    auto leave = [&](int code, const QString &why) {
        lines << why;
        writeFile(out, lines.join(QLatin1Char('\n')).toUtf8());
        std::_Exit(code);
    };
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        leave(kCannot, QStringLiteral("no mount namespace of its own"));
    for (const char *folder : {"/etc", "/var/lib/dbus"}) {
        const QString upper = scratch + QStringLiteral("/upper") + QString::fromLatin1(folder),
                      work = scratch + QStringLiteral("/work") + QString::fromLatin1(folder);
        QDir().mkpath(upper);
        QDir().mkpath(work);
        const QByteArray options = "lowerdir=" + QByteArray(folder) + ",upperdir=" + QFile::encodeName(upper)
                                   + ",workdir=" + QFile::encodeName(work);
        if (::mount("overlay", folder, "overlay", 0, options.constData()) != 0)
            leave(kCannot, QStringLiteral("no overlay over %1").arg(QString::fromLatin1(folder)));
    }
    // The clone: the image's id in both files, the D-Bus one a copy rather than a link.
    const QByteArray imageId = readAll(QString::fromLatin1(kEtcId));
    ::unlink(kBusId);
    if (imageId.trimmed().isEmpty() || !writeFile(QString::fromLatin1(kBusId), imageId))
        leave(kCannot, QStringLiteral("the clone's ids could not be laid out"));
    const QString script = scratch + QStringLiteral("/step.sh"), said = scratch + QStringLiteral("/said");
    writeFile(script, step.toUtf8());
    const QByteArray command = "sh -e '" + QFile::encodeName(script) + "' > '" + QFile::encodeName(said) + "' 2>&1";
    const int status = std::system(command.constData());
    lines << QString::number(WIFEXITED(status) ? WEXITSTATUS(status) : -1)
          << QString::fromLatin1(QSysInfo::machineUniqueId())
          << QString::fromLatin1(readAll(QString::fromLatin1(kEtcId)).trimmed())
          << QString::fromLatin1(readAll(QString::fromLatin1(kBusId)).trimmed());
    leave(0, QString::fromUtf8(readAll(said)).simplified());
}

}   // namespace

TEST(ClonedComputer, TheReadmesStepGivesItAMachineIdOfItsOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes the mount namespace the step is run in";
    if (QStandardPaths::findExecutable(QStringLiteral("systemd-machine-id-setup")).isEmpty())
        GTEST_SKIP() << "systemd-machine-id-setup is not installed on this machine";
    if (!QFileInfo(QStringLiteral("/var/lib/dbus")).isDir() || !QFileInfo::exists(QString::fromLatin1(kEtcId)))
        GTEST_SKIP() << "this machine keeps no machine id in /etc and /var/lib/dbus to clone";
    const QString step = stepOfTheReadme();
    ASSERT_FALSE(step.isEmpty()) << "the README gives no shell block after its words about a cloned image";
    const QByteArray etcBefore = state(kEtcId), busBefore = state(kBusId);
    const QByteArray imageId = QSysInfo::machineUniqueId();

    QTemporaryDir scratch;
    const QString out = scratch.filePath(QStringLiteral("found"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        runOnAClone(scratch.path(), step, out);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const QStringList found = QString::fromUtf8(readAll(out)).split(QLatin1Char('\n'));
    EXPECT_EQ(state(kEtcId), etcBefore) << "the machine's own id changed";
    EXPECT_EQ(state(kBusId), busBefore) << "the machine's own D-Bus id changed";
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannot)
        GTEST_SKIP() << "no throwaway root here: " << found.value(0).toStdString();
    ASSERT_EQ(found.size(), 5) << found.join(QLatin1Char('|')).toStdString();
    const std::string code = found[0].toStdString(), read = found[1].toStdString(), etc = found[2].toStdString(),
                      bus = found[3].toStdString(), said = found[4].toStdString(), image = imageId.toStdString();
    SCOPED_TRACE(said);
    EXPECT_EQ(code, "0");
    // A virtual machine's or container's own UUID is its own id, however often it is set up.
    if (read == image && found[4].contains(QLatin1String("UUID")))
        GTEST_SKIP() << "the id is this machine's own by its hypervisor or container: " << said;
    EXPECT_NE(read, image) << "the toolkit still reads the image's id";
    EXPECT_EQ(read.size(), 32u);
    EXPECT_EQ(etc, read);
    EXPECT_EQ(bus, read);
}
