#include "mosessionfolder_p.h"

#include "mologging_p.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char Prefix[] = "lumarin-";
const char LockName[] = ".lock";

QString lockPathIn(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(LockName);
}

} // namespace

MOSessionFolder::MOSessionFolder()
    : m_folder(QDir::tempPath() + QLatin1Char('/') + QLatin1String(Prefix) +
               QStringLiteral("XXXXXX"))
{
    if (!m_folder.isValid())
        return;
    m_lock = ::open(QFile::encodeName(lockPathIn(m_folder.path())).constData(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0)
        qCWarning(lcModel) << "Could not lock the session folder" << m_folder.path();
}

MOSessionFolder::~MOSessionFolder()
{
    if (m_lock >= 0)
        ::close(m_lock);
}

QString MOSessionFolder::path() const
{
    return m_folder.isValid() ? m_folder.path() : QString();
}

int MOSessionFolder::removeLeftovers()
{
    // The six characters QTemporaryDir puts for XXXXXX.
    static const QRegularExpression ours(QStringLiteral("^%1[A-Za-z0-9]{6}$").arg(Prefix));
    const QDir temporary(QDir::tempPath());
    int removed = 0;
    const QStringList names = temporary.entryList({QLatin1String(Prefix) + QLatin1Char('*')},
                                                  QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        const QString folder = temporary.filePath(name);
        struct stat info = {};
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        // A folder without its lock is being made.
        const int lock = ::open(QFile::encodeName(lockPathIn(folder)).constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (lock < 0)
            continue;
        struct stat lockInfo = {};
        const bool ended = ::fstat(lock, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) &&
                           ::flock(lock, LOCK_EX | LOCK_NB) == 0;
        ::close(lock);
        if (!ended)
            continue; // a running program's
        if (QDir(folder).removeRecursively()) {
            ++removed;
            qCInfo(lcModel) << "Removed the session folder an ended run left:" << folder;
        } else {
            qCWarning(lcModel) << "Could not remove the session folder an ended run left:"
                               << folder;
        }
    }
    return removed;
}
