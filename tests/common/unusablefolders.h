#ifndef UNUSABLEFOLDERS_H
#define UNUSABLEFOLDERS_H

#include <QByteArray>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

// Folders that nobody may change, root included, for the cases of a data folder that cannot be
// used. Each needs root (and for the mark, a file system that keeps it): false when it could not
// be done here.

// Mounts an empty read-only file system on the folder, or takes it off.
inline bool mountReadOnly(const QByteArray &folder)
{
    return ::mount("tmpfs", folder.constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                   "size=64k,mode=0755") == 0;
}

inline void unmount(const QByteArray &folder)
{
    ::umount2(folder.constData(), MNT_DETACH);
}

// Marks the folder immutable, or clears the mark, as chattr +i and -i do.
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

#endif // UNUSABLEFOLDERS_H
