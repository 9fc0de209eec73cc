/*
 * Thin wrappers over ::open that retry interrupted calls and keep descriptors from child programs.
 */
#include "PrivateFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int OpenPrivateFile(const QString& path, int flags)
{
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, kPrivateFileMode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool CreatePrivateFileIfMissing(const QString& path)
{
    // O_EXCL makes an existing file fail with EEXIST, so its content and mode stay untouched.
    const int fd = OpenPrivateFile(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}
