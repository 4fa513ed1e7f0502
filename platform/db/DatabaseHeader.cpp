/*
 * Reads the first 100 bytes of a database file through the door, retrying interrupted reads, and
 * returns the bytes it got: fewer for a short file, none if it cannot be opened.
 */
#include "DatabaseHeader.h"
#include "platform/door/Door.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vnt::db {

DatabaseHeader readDatabaseHeader(const QString &path)
{
    const int fd = door::open(path, O_RDONLY, 0, nullptr);
    if (fd < 0)
        return {};
    QByteArray bytes(DatabaseHeader::kSize, '\0');
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        // Any other failure or end of file stops the loop with the bytes read so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    // Drops the unread zeros, so whole() is false for a short file.
    bytes.truncate(done);
    return {bytes};
}

}   // namespace vnt::db
