// Files for the user, written whole under their name or not at all.
#include "platform/WholeFile.h"

#include "platform/errors.h"
#include "platform/fso.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <memory>
#include <utility>

namespace vnt {

namespace {

DiskRoom g_room;

// A write the disk refused leaves it with next to nothing: less than this counts as full.
constexpr qint64 kFullBelow = 64 * 1024;

bool noRoomLeft(const QString &file)
{
    QStorageInfo disk(QFileInfo(file).absolutePath());
    return disk.isValid() && disk.bytesAvailable() < kFullBelow;
}

[[noreturn]] void raiseNotWritten(const QString &path, bool full)
{
    const bool en = sys::languageCode() == 1;
    const QString name = QDir::toNativeSeparators(path);
    auto failure = std::make_shared<WriteFailure>();
    failure->number = full ? err::DiskFull : err::DeviceIOError;
    if (full) {
        failure->title = en ? QStringLiteral("Disk full") : QStringLiteral("Datenträger voll");
        failure->description =
            en ? QStringLiteral("The disk is full: the file %1 cannot be written.\nIt was not saved. Free some space "
                                "on the disk, then try again.")
                     .arg(name)
               : QStringLiteral(
                     "Der Datenträger ist voll: die Datei %1 kann nicht geschrieben werden.\nSie wurde nicht "
                     "gespeichert. Schaffen Sie Platz auf dem Datenträger und versuchen Sie es dann noch "
                     "einmal.")
                     .arg(name);
    } else {
        failure->title = en ? QStringLiteral("Write error") : QStringLiteral("Schreibfehler");
        failure->description = en ? QStringLiteral("The file %1 cannot be written whole.\nIt was not saved.").arg(name)
                                  : QStringLiteral("Die Datei %1 kann nicht vollständig geschrieben werden.\nSie wurde "
                                                   "nicht gespeichert.")
                                        .arg(name);
    }
    throw VbError(failure->number, failure->description, failure);
}

} // namespace

DiskRoom setDiskRoom(DiskRoom room) { return std::exchange(g_room, std::move(room)); }

PendingFile::PendingFile(QString path) : path_(std::move(path)), scratch_(FileSystemObject().FreshScratchBeside(path_))
{}

PendingFile::~PendingFile()
{
    if (!committed_)
        QFile::remove(scratch_);
}

void PendingFile::commit(const std::function<bool(const QString &)> &whole)
{
    // A full disk keeps of a file what fitted; a test's disk cuts it there too, and stands in
    // for the real one when it says why the file is not whole.
    bool testDiskFull = false;
    if (g_room) {
        const qint64 room = g_room(path_);
        testDiskFull = room >= 0;
        if (testDiskFull && QFileInfo(scratch_).size() > room)
            QFile::resize(scratch_, room);
    }
    if (!whole(scratch_)) {
        const bool full = testDiskFull || noRoomLeft(scratch_);
        QFile::remove(scratch_);
        raiseNotWritten(path_, full);
    }
    try {
        FileSystemObject().PutInPlace(scratch_, path_);
    } catch (const VbError &e) {
        QFile::remove(scratch_);
        if (e.number == err::DiskFull)
            raiseNotWritten(path_, true);
        throw;
    }
    committed_ = true;
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    PendingFile file(path);
    {
        QFile out(file.scratch());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            raise(err::PathFileAccessError, standardDescription(err::PathFileAccessError) + QStringLiteral(": ")
                                                + QDir::toNativeSeparators(path));
        out.write(bytes);
    }
    // A write the disk refused shows in what the file holds, whether it failed at once or when
    // the file was closed.
    file.commit([&](const QString &written) { return QFileInfo(written).size() == bytes.size(); });
}

} // namespace vnt
