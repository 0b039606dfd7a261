#ifndef IMMUTABLEFOLDER_H
#define IMMUTABLEFOLDER_H

#include <QByteArray>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Marks the folder immutable, or clears the mark, as chattr +i and -i do: nobody may then
// change it, root included. Needs root and a file system that keeps the mark: false when the
// mark could not be changed here.
inline bool setImmutable(const QByteArray &folder, bool immutable)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (set) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0)
        ::close(fd);
    return set;
}

#endif // IMMUTABLEFOLDER_H
