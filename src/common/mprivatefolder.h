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
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A data folder made private (mode 0700, with every missing folder above it) and
// writable; when that cannot be done, why, and what the user can do about it: each cause has
// its own remedy, a command that mends it when run as written, since taking ownership mends
// neither a read-only mount nor a marked folder, nor a file where the folder should be.
class MPrivateFolder
{
public:
    enum Cause {
        Usable,
        ReadOnlyMount,   // the folder, or where it would be made, is on a read-only mount
        Immutable,       // the folder, or the one it would be made in, is marked immutable
        AppendOnly,      // the folder is marked append-only (its mode cannot change)
        FileInPlace,     // a file stands where the folder or one above it should be
        OtherOwner,      // another user owns the folder or the one it would be made in
        HomeNotWritable, // the home folder cannot be written, or is missing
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
    QString homeRemedy() const;

    Cause m_cause = Usable;
    QString m_culprit;
    QString m_failure;
    // The culprit's FS_IMMUTABLE_FL and FS_APPEND_FL.
    int m_marks = 0;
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

// The folder's FS_IMMUTABLE_FL and FS_APPEND_FL, as chattr sets them; 0 when unknown.
inline int marks(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = 0;
    ::close(fd);
    return flags & (FS_IMMUTABLE_FL | FS_APPEND_FL);
}

// A path field of /proc/self/mountinfo, whose space, tab, newline and backslash are written
// as octal escapes (\040).
inline QByteArray unescapedMountPath(const QByteArray &field)
{
    QByteArray path;
    path.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            bool octal = true;
            int value = 0;
            for (int k = 1; k <= 3 && octal; ++k) {
                const char digit = field.at(i + k);
                octal = digit >= '0' && digit <= '7';
                value = value * 8 + (digit - '0');
            }
            if (octal) {
                path.append(char(value));
                i += 3;
                continue;
            }
        }
        path.append(c);
    }
    return path;
}

// The top of the file system folder lies on, found by its device: a bind mount of a folder of
// the same file system is not found so.
inline QString deviceTop(const QString &folder)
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

// The mount that holds folder: the longest mount point of the process's mount table that the
// folder's real path lies under (the last one mounted there, when several are), which also
// finds a bind mount. mountinfo is the table's file; by the device where it cannot be read.
inline QString mountPoint(const QString &folder,
                          const QString &mountinfo = QStringLiteral("/proc/self/mountinfo"))
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    QFile table(mountinfo);
    if (real.isEmpty() || !table.open(QIODevice::ReadOnly))
        return deviceTop(folder);
    const QByteArray path = QFile::encodeName(real);
    QByteArray best;
    for (const QByteArray &line : table.readAll().split('\n')) {
        // ID, parent ID, major:minor, root, mount point, ...
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray point = unescapedMountPath(fields.at(4));
        const bool holds = point == "/" || path == point || path.startsWith(point + '/');
        if (holds && point.size() >= best.size())
            best = point;
    }
    return best.isEmpty() ? deviceTop(folder) : QFile::decodeName(best);
}

inline QString ownerName(uid_t uid)
{
    const passwd *user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
}

// This user as chown takes it, with the login group ("bob:"); the number where the system has
// no name for it (a number with a colon would ask for a login group it has not).
inline QString chownSpec()
{
    const passwd *user = ::getpwuid(::geteuid());
    return user ? shellQuoted(QString::fromLocal8Bit(user->pw_name) + QLatin1Char(':'))
                : QString::number(::geteuid());
}

// This user and its login group as install's -o and -g take them.
inline QString installOwner()
{
    const passwd *user = ::getpwuid(::geteuid());
    const gid_t gid = user ? user->pw_gid : ::getegid();
    const group *loginGroup = ::getgrgid(gid);
    return QStringLiteral("-o %1 -g %2")
        .arg(shellQuoted(ownerName(::geteuid())),
             loginGroup ? shellQuoted(QString::fromLocal8Bit(loginGroup->gr_name))
                        : QString::number(gid));
}

// The home folder the system gives this user, whatever HOME says.
inline QString accountHome()
{
    const passwd *user = ::getpwuid(::geteuid());
    return user && user->pw_dir ? QDir::cleanPath(QString::fromLocal8Bit(user->pw_dir)) : QString();
}

// A folder with at least two names below the root: never "/" or one of the system's own
// folders just under it ("/root", "/var"), which no remedy hands to a user.
inline bool isDeepEnough(const QString &folder)
{
    return QDir::cleanPath(folder).count(QLatin1Char('/')) >= 2;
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
    m_marks = MPrivateFolderDetail::marks(folder);
    if (m_marks) {
        m_cause = m_marks & FS_IMMUTABLE_FL ? Immutable : AppendOnly;
        return;
    }
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
        m_cause = Unknown;
        return;
    }
    // The home folder and those above it are mended by their own remedies.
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
        return m_marks & FS_APPEND_FL
                   ? QStringLiteral("%1 is marked immutable and append-only").arg(m_culprit)
                   : QStringLiteral("%1 is marked immutable").arg(m_culprit);
    case AppendOnly:
        return QStringLiteral("%1 is marked append-only").arg(m_culprit);
    case FileInPlace:
        return QStringLiteral("%1 is a file where a folder is needed").arg(m_culprit);
    case OtherOwner: {
        struct stat info = {};
        const QString owner = ::stat(QFile::encodeName(m_culprit).constData(), &info) == 0
                                  ? MPrivateFolderDetail::ownerName(info.st_uid)
                                  : QStringLiteral("another user");
        return QStringLiteral("%1 belongs to %2").arg(m_culprit, owner);
    }
    case HomeNotWritable: {
        struct stat info = {};
        if (::stat(QFile::encodeName(m_culprit).constData(), &info) != 0)
            return QStringLiteral("your home folder %1 does not exist").arg(m_culprit);
        if (info.st_uid != ::geteuid())
            return QStringLiteral("your home folder %1 belongs to %2")
                .arg(m_culprit, MPrivateFolderDetail::ownerName(info.st_uid));
        return QStringLiteral("your home folder %1 cannot be written").arg(m_culprit);
    }
    case NotWritable:
        return QStringLiteral("%1 is not writable").arg(m_culprit);
    case Unknown:
        return m_failure;
    }
    return QString();
}

inline QString MPrivateFolder::homeRemedy() const
{
    using namespace MPrivateFolderDetail;
    const QString home = shellQuoted(m_culprit);
    const QString own = accountHome();
    struct stat info = {};
    if (::stat(QFile::encodeName(m_culprit).constData(), &info) != 0) {
        if (isDeepEnough(m_culprit))
            return QStringLiteral("Make your home folder (sudo install -d %1 %2)")
                .arg(installOwner(), home);
    } else if (info.st_uid == ::geteuid()) {
        return QStringLiteral("Make it writable (chmod u+rwx %1)").arg(home);
    } else if ((info.st_uid == 0 || m_culprit == own) && isDeepEnough(m_culprit)) {
        // Left root's by a command run with sudo, or the account's own home: this user's to
        // have. Only the folder itself: what it holds is found as it is.
        return QStringLiteral("Make it yours (sudo chown %1 %2)").arg(chownSpec(), home);
    } else if (!own.isEmpty() && own != m_culprit && QFileInfo(own).isDir() &&
               QFileInfo(own).ownerId() == ::geteuid()) {
        // Another user's home: given back to neither.
        return QStringLiteral("Set HOME to your own home folder (export HOME=%1)")
            .arg(shellQuoted(own));
    }
    return QStringLiteral("Set HOME to a writable folder of yours");
}

inline QString MPrivateFolder::remedy() const
{
    using namespace MPrivateFolderDetail;
    const QString culprit = shellQuoted(m_culprit);
    switch (m_cause) {
    case Usable:
        break;
    case ReadOnlyMount:
        return QStringLiteral("Remount it writable (for example: sudo mount -o remount,rw %1)")
            .arg(culprit);
    case Immutable:
        return m_marks & FS_APPEND_FL
                   ? QStringLiteral("Clear the marks (sudo chattr -ia %1)").arg(culprit)
                   : QStringLiteral("Clear the mark (sudo chattr -i %1)").arg(culprit);
    case AppendOnly:
        return QStringLiteral("Clear the mark (sudo chattr -a %1)").arg(culprit);
    case FileInPlace:
        return QStringLiteral("Move the file aside (for example: mv %1 %2)")
            .arg(culprit, shellQuoted(m_culprit + QStringLiteral(".aside")));
    case OtherOwner:
        return QStringLiteral("Make it yours (sudo chown -R %1 %2)").arg(chownSpec(), culprit);
    case HomeNotWritable:
        return homeRemedy();
    case NotWritable:
        return QStringLiteral("Make it writable (chmod u+rwx %1)").arg(culprit);
    case Unknown:
        return QStringLiteral("Make the folder writable and yours, or remove it");
    }
    return QString();
}

#endif // MPRIVATEFOLDER_H
