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

// Mounts an empty file system on the folder, read-only or writable, or takes it off.
inline bool mountEmpty(const QByteArray &folder, bool readOnly)
{
    return ::mount("tmpfs", folder.constData(), "tmpfs",
                   (readOnly ? MS_RDONLY : 0) | MS_NOSUID | MS_NODEV, "size=4m,mode=0755") == 0;
}

inline bool mountReadOnly(const QByteArray &folder)
{
    return mountEmpty(folder, true);
}

inline void unmount(const QByteArray &folder)
{
    ::umount2(folder.constData(), MNT_DETACH);
}

// Bind-mounts the folder source read-only over target, as containers and restores mount
// homes: the same file system seen through a read-only mount.
inline bool bindReadOnly(const QByteArray &source, const QByteArray &target)
{
    if (::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    if (::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
        0)
        return true;
    ::umount2(target.constData(), MNT_DETACH);
    return false;
}

// Sets or clears the folder's marks (FS_IMMUTABLE_FL, FS_APPEND_FL), as chattr +i, +a do.
inline bool setMarks(const QByteArray &folder, int marks, bool marked)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (set) {
        flags = marked ? flags | marks : flags & ~marks;
        set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0)
        ::close(fd);
    return set;
}

// Marks the folder immutable, or clears the mark, as chattr +i and -i do.
inline bool setImmutable(const QByteArray &folder, bool immutable)
{
    return setMarks(folder, FS_IMMUTABLE_FL, immutable);
}

#endif // UNUSABLEFOLDERS_H
