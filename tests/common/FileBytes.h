// A file's bytes, put there or read back whole, for tests that look at what a write left.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vnt::test {

inline bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Empty when there is no such file.
inline QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace vnt::test
