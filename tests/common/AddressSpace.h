// A process's address space limited a little above what it uses: the memory limit a test meets
// near, as a user meets it with a large project on a small machine.
#pragma once

#include <QByteArray>
#include <QFile>
#include <sys/resource.h>

namespace vnt::test {

// The address space the process holds now, in bytes; -1 when it cannot be read.
inline qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Limits the process to what it holds now and `extra` bytes more; false when that cannot be done.
inline bool limitAddressSpace(qint64 extra)
{
    const qint64 size = addressSpaceInUse();
    const rlimit limit{rlim_t(size + extra), RLIM_INFINITY};
    return size > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

inline void unlimitAddressSpace()
{
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &none);
}

} // namespace vnt::test
