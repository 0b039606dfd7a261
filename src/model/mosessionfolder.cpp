#include "mosessionfolder_p.h"

#include "mobjectsvirtualfilesystem.h"
#include "mologging_p.h"
#include "tolvoprocess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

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

// The edits in the session folder that the service may not have, as paths of the cache.
QStringList unsentEdits(const QString &folder)
{
    return MObjectsVirtualFileSystem::unsentFiles(TolvoProcess::sessionCachePath(folder));
}

// A new folder under keepIn named for now; empty when none could be made.
QString makeKeepingFolder(const QString &keepIn)
{
    const QString stem = QDir(keepIn).filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")));
    QString folder = stem;
    for (int n = 2; QFileInfo::exists(folder) || QFileInfo(folder).isSymLink(); ++n)
        folder = stem + QLatin1Char(' ') + QString::number(n);
    return QDir().mkpath(folder) ? folder : QString();
}

// Moves the leftover folder's edits (keys of its cache) into a new folder under the first of
// keepIn where one can be made, each at its path on the service. Returns the sentence that
// says where they are.
QString keepEdits(const QString &folder, const QStringList &edits, const QStringList &keepIn,
                  bool *allMoved)
{
    const QString objects = TolvoProcess::sessionCachePath(folder) + QStringLiteral("/objects");
    QString base = keepIn.value(0);
    QString kept;
    for (const QString &candidate : keepIn) {
        kept = makeKeepingFolder(candidate);
        if (!kept.isEmpty()) {
            base = candidate;
            break;
        }
    }
    QStringList moved;
    QStringList stayed;
    for (const QString &edit : edits) {
        const QString target = kept + QLatin1Char('/') + edit;
        // Copied and then removed when the two folders are on different file systems.
        if (!kept.isEmpty() && QDir().mkpath(QFileInfo(target).path()) &&
            QFile::rename(objects + QLatin1Char('/') + edit, target))
            moved.append(edit);
        else
            stayed.append(edit);
    }
    *allMoved = stayed.isEmpty();
    // Only the folders made for them.
    if (moved.isEmpty() && !kept.isEmpty())
        QDir(kept).removeRecursively();
    QStringList said;
    if (!moved.isEmpty()) {
        qCInfo(lcModel) << "Kept the edits an ended run left in" << kept << moved;
        said << QStringLiteral("Opened files edited in an earlier run that may not have been "
                               "uploaded were kept in %1: %2.")
                    .arg(kept, moved.join(QStringLiteral(", ")));
    }
    if (!stayed.isEmpty()) {
        qCWarning(lcModel) << "Could not move the edits an ended run left in" << objects << "to"
                           << base << stayed;
        said << QStringLiteral("Opened files edited in an earlier run that may not have been "
                               "uploaded could not be moved to %1, so they stay in %2 until "
                               "you move them: %3.")
                    .arg(base.isEmpty() ? QStringLiteral("a folder of yours") : base, objects,
                         stayed.join(QStringLiteral(", ")));
    }
    return said.join(QLatin1Char(' '));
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
    // Left for the next start, which moves the edits where the user finds them and says so.
    if (m_folder.isValid() && !unsentEdits(m_folder.path()).isEmpty()) {
        m_folder.setAutoRemove(false);
        qCWarning(lcModel) << "Left the session folder to the next start, for its edits:"
                           << m_folder.path();
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

QString MOSessionFolder::path() const
{
    return m_folder.isValid() ? m_folder.path() : QString();
}

QStringList MOSessionFolder::removeLeftovers(const QStringList &keepIn)
{
    // The six characters QTemporaryDir puts for XXXXXX.
    static const QRegularExpression ours(QStringLiteral("^%1[A-Za-z0-9]{6}$").arg(Prefix));
    const QDir temporary(QDir::tempPath());
    QStringList said;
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
        // Held while its edits are moved: another start leaves it alone meanwhile.
        const auto release = qScopeGuard([lock] { ::close(lock); });
        if (!ended)
            continue; // a running program's
        const QStringList edits = unsentEdits(folder);
        bool allMoved = true;
        if (!edits.isEmpty())
            said << keepEdits(folder, edits, keepIn, &allMoved);
        if (!allMoved)
            continue;
        if (QDir(folder).removeRecursively())
            qCInfo(lcModel) << "Removed the session folder an ended run left:" << folder;
        else
            qCWarning(lcModel) << "Could not remove the session folder an ended run left:"
                               << folder;
    }
    return said;
}
