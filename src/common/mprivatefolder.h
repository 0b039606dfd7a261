#ifndef MPRIVATEFOLDER_H
#define MPRIVATEFOLDER_H

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A data folder made private (mode 0700, with every missing folder above it) and
// writable; when that cannot be done, why, and what the user can do about it: each cause has
// its own remedy, since taking ownership mends neither a read-only mount nor an immutable
// folder, nor a file where the folder should be.
class MPrivateFolder
{
public:
    enum Cause {
        Usable,
        ReadOnlyMount,   // the folder, or where it would be made, is on a read-only mount
        Immutable,       // the folder, or the one it would be made in, is marked immutable
        FileInPlace,     // a file stands where the folder or one above it should be
        OtherOwner,      // another user owns the folder or the one it would be made in
        HomeNotWritable, // the home folder (or one above it) cannot be written
        NotWritable,     // the user's own folder without write permission
        Unknown,
    };

    static MPrivateFolder make(const QString &path);
    // A folder that cannot even be named, for the reason given.
    static MPrivateFolder unusable(const QString &failure);

    Cause cause() const { return m_cause; }
    // What failed, for the log: "cannot restrict /x: Read-only file system".
    QString failure() const { return m_failure; }
    // What happened, for the user: "it is on a file system mounted read-only at /x".
    QString reason() const;
    // The cause's own remedy, a sentence that ends without its full stop.
    QString remedy() const;

private:
    // Sets the cause of errno err met on folder, the one being restricted or made in.
    void diagnose(int err, const QString &folder);

    Cause m_cause = Usable;
    QString m_culprit;
    QString m_failure;
};

namespace MPrivateFolderDetail {

inline QString errorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The path as a shell command takes it, quoted when it holds more than plain characters.
inline QString shellQuoted(const QString &path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:@%=-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

inline bool isImmutable(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool marked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                        (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    ::close(fd);
    return marked;
}

// The top of the file system folder lies on.
inline QString mountPoint(const QString &folder)
{
    QString current = QDir::cleanPath(folder);
    struct stat info = {};
    if (::stat(QFile::encodeName(current).constData(), &info) != 0)
        return current;
    while (current != QLatin1String("/")) {
        const QString parent = QFileInfo(current).path();
        struct stat above = {};
        if (::stat(QFile::encodeName(parent).constData(), &above) != 0 ||
            above.st_dev != info.st_dev)
            break;
        current = parent;
    }
    return current;
}

inline QString ownerName(uid_t uid)
{
    const passwd *user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
}

} // namespace MPrivateFolderDetail

inline MPrivateFolder MPrivateFolder::make(const QString &path)
{
    MPrivateFolder result;
    const QString clean = QDir::cleanPath(path);
    const QStringList parts = clean.split(QLatin1Char('/'));
    QString current;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            current += QLatin1Char('/');
        current += parts.at(i);
        if (current.isEmpty())
            continue; // the root
        const QFileInfo info(current);
        if (info.isDir())
            continue;
        if (info.exists() || info.isSymLink()) {
            result.m_cause = FileInPlace;
            result.m_culprit = current;
            result.m_failure = QStringLiteral("%1 is not a folder").arg(current);
            return result;
        }
        if (::mkdir(QFile::encodeName(current).constData(), S_IRWXU) != 0 && errno != EEXIST) {
            const int err = errno;
            result.m_failure = QStringLiteral("cannot create %1: %2")
                                   .arg(current, MPrivateFolderDetail::errorText(err));
            result.diagnose(err, QFileInfo(current).path());
            return result;
        }
    }
    const QByteArray encoded = QFile::encodeName(clean);
    if (::chmod(encoded.constData(), S_IRWXU) != 0) {
        const int err = errno;
        result.m_failure = QStringLiteral("cannot restrict %1: %2")
                               .arg(clean, MPrivateFolderDetail::errorText(err));
        result.diagnose(err, clean);
        return result;
    }
    if (::access(encoded.constData(), W_OK | X_OK) != 0) {
        const int err = errno;
        result.m_failure = QStringLiteral("%1 is not writable").arg(clean);
        result.diagnose(err, clean);
    }
    return result;
}

inline MPrivateFolder MPrivateFolder::unusable(const QString &failure)
{
    MPrivateFolder result;
    result.m_cause = Unknown;
    result.m_failure = failure;
    return result;
}

inline void MPrivateFolder::diagnose(int err, const QString &folder)
{
    m_culprit = folder;
    if (err == EROFS) {
        m_cause = ReadOnlyMount;
        m_culprit = MPrivateFolderDetail::mountPoint(folder);
        return;
    }
    if (MPrivateFolderDetail::isImmutable(folder)) {
        m_cause = Immutable;
        return;
    }
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
        m_cause = Unknown;
        return;
    }
    // The home folder and those above it are not the user's to mend alone.
    const QString home = QDir::cleanPath(QDir::homePath());
    if (folder == home || folder == QLatin1String("/") ||
        home.startsWith(folder + QLatin1Char('/'))) {
        m_cause = HomeNotWritable;
        m_culprit = home;
        return;
    }
    m_cause = info.st_uid != ::geteuid() ? OtherOwner : NotWritable;
}

inline QString MPrivateFolder::reason() const
{
    switch (m_cause) {
    case Usable:
        break;
    case ReadOnlyMount:
        return QStringLiteral("it is on a file system mounted read-only at %1").arg(m_culprit);
    case Immutable:
        return QStringLiteral("%1 is marked immutable").arg(m_culprit);
    case FileInPlace:
        return QStringLiteral("%1 is a file where a folder is needed").arg(m_culprit);
    case OtherOwner: {
        struct stat info = {};
        const QString owner = ::stat(QFile::encodeName(m_culprit).constData(), &info) == 0
                                  ? MPrivateFolderDetail::ownerName(info.st_uid)
                                  : QStringLiteral("another user");
        return QStringLiteral("%1 belongs to %2").arg(m_culprit, owner);
    }
    case HomeNotWritable:
        return QStringLiteral("your home folder %1 cannot be written").arg(m_culprit);
    case NotWritable:
        return QStringLiteral("%1 is not writable").arg(m_culprit);
    case Unknown:
        return m_failure;
    }
    return QString();
}

inline QString MPrivateFolder::remedy() const
{
    const QString culprit = MPrivateFolderDetail::shellQuoted(m_culprit);
    switch (m_cause) {
    case Usable:
        break;
    case ReadOnlyMount:
        return QStringLiteral("Remount it writable (for example: sudo mount -o remount,rw %1)")
            .arg(culprit);
    case Immutable:
        return QStringLiteral("Clear the mark (sudo chattr -i %1)").arg(culprit);
    case FileInPlace:
        return QStringLiteral("Move the file aside (for example: mv %1 %2)")
            .arg(culprit, MPrivateFolderDetail::shellQuoted(m_culprit + QStringLiteral(".aside")));
    case OtherOwner:
        return QStringLiteral("Make it yours (sudo chown -R \"$USER\" %1)").arg(culprit);
    case HomeNotWritable:
        return QStringLiteral("Set HOME to a writable folder of yours");
    case NotWritable:
        return QStringLiteral("Make it writable (chmod u+rwx %1)").arg(culprit);
    case Unknown:
        return QStringLiteral("Make the folder writable and yours, or remove it");
    }
    return QString();
}

#endif // MPRIVATEFOLDER_H
