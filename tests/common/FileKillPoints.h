// What a kill while a file for the user is written would leave in its folder: at each of the
// write's kill points (platform/WholeFile.h) the folder's files are kept with their bytes, as
// the disk holds them at that instant. A kill there leaves exactly that; the scratch files'
// locks die with the process, so a folder put back in such a state is what the next start sees.
#pragma once

#include "platform/WholeFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>

namespace vnt::test {

class FileKillPoints {
public:
    using State = QMap<QString, QByteArray>;   // file name: its bytes

    explicit FileKillPoints(QString folder)
        : folder_(std::move(folder)), previous_(setKillPoint([this] { states_ << read(folder_); }))
    {}
    ~FileKillPoints() { setKillPoint(previous_); }
    FileKillPoints(const FileKillPoints &) = delete;
    FileKillPoints &operator=(const FileKillPoints &) = delete;

    // The folder at each kill point so far, in order.
    QList<State> states() const { return states_; }

    static State read(const QString &folder)
    {
        State state;
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            QFile f(dir.filePath(name));
            state[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
        return state;
    }

    // Puts the folder back as it was in state.
    static bool restore(const QString &folder, const State &state)
    {
        QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
            if (!dir.remove(name))
                return false;
        for (auto it = state.cbegin(); it != state.cend(); ++it) {
            QFile f(dir.filePath(it.key()));
            if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size())
                return false;
        }
        return true;
    }

private:
    QString folder_;
    QList<State> states_;
    KillPoint previous_;
};

}   // namespace vnt::test
