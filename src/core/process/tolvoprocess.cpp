/*
 * Holds process-wide settings for the application object and owns the SQLite configuration store
 * and the lock on the support folder. The settings cover paths, service URLs, client credentials,
 * the user agent, TLS options and connectivity state. setSupportPath locks the folder and then
 * opens config.db through initConfig; useSessionFolder instead opens an in-memory store and must
 * come before any support path. The thread that opens the store is recorded in configThread.
 * mConfigDatabase gives every other thread its own clone, made again whenever configGeneration
 * shows a reopening. A damaged file is set aside and recreated, failing that settings stay in
 * memory, and every loss is recorded for lostAtStart.
 */
#include "tolvoprocess.h"
#include "tolvoprocess_p.h"

#include "corelogging.h"
#include "mconfigdatabase.h"
#include "mdamagedfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QMessageAuthenticationCode>
#include <QSqlError>
#include <QSysInfo>
#include <QThread>
#include <QThreadStorage>
#include <QUuid>

#include <atomic>

namespace {

// Set while an application object lives; read from any thread.
std::atomic<TolvoProcess *> liveProcess{nullptr};

// While this is null, or on this thread, callers use the main connection directly.
QThread *configThread = nullptr;
// Counts the openings of config.db: a thread's connection to an earlier one is replaced.
QAtomicInteger<quint64> configGeneration;
// Set once the application object is going: the connection registry may be gone before the
// last pool thread ends.
QAtomicInt configClosed;

// SQLite result codes that mean the file is not a usable configuration store, as opposed
// to a busy or failing disk, where the file must be kept.
bool isDefiniteSchemaFault(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    // The native code is compared as text; any other code, or none, makes the caller return Failed
    // rather than Damaged, so the file is kept.
    return code == QLatin1String("1") || code == QLatin1String("11") || code == QLatin1String("26");
}

// Writes go to a write-ahead log that is synced at checkpoints, not at every commit: a
// committed value (the live-update cursor is saved after every change applied) survives a
// crash of the process, without an fsync per value on the main thread.
void configureConnection(QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

} // namespace

// The main connection's name; clones append "@" and a serial.
const QString MConfigConnectionName = QStringLiteral("config");

namespace {

// A worker thread's own connection to config.db. It is closed and removed when its thread
// ends: thread ids are reused, so a name derived from one could hand a later thread a
// connection that belongs to another, on which every statement fails.
class ThreadConfigConnection
{
public:
    // The generation records which opening of config.db the clone was made from.
    explicit ThreadConfigConnection(quint64 generation)
        : generation(generation)
    {
        static QAtomicInteger<quint64> serial;
        // The serial is process-wide and only grows: the third clone made is "config@3".
        name = MConfigConnectionName + QLatin1Char('@') + QString::number(++serial);
        QSqlDatabase clone = QSqlDatabase::cloneDatabase(MConfigConnectionName, name);
        if (clone.open())
            configureConnection(clone);
    }
    ~ThreadConfigConnection()
    {
        // Once the destructor has set configClosed, removal is skipped.
        if (!configClosed.loadAcquire())
            QSqlDatabase::removeDatabase(name);
    }
    Q_DISABLE_COPY(ThreadConfigConnection)

    const quint64 generation;
    QString name;
};

// QThreadStorage deletes a thread's entry when the thread ends, and also when setLocalData
// replaces it, running the destructor above.
QThreadStorage<ThreadConfigConnection *> threadConnections;

} // namespace

// Returns the main connection before any store is opened or on the store's own thread; any other
// thread gets its own clone.
QSqlDatabase mConfigDatabase()
{
    if (!configThread || QThread::currentThread() == configThread)
        return QSqlDatabase::database(MConfigConnectionName);
    const quint64 generation = configGeneration.loadAcquire();
    ThreadConfigConnection *connection = threadConnections.localData();
    // Example: a clone made at generation 2 is replaced on the next call after a reopening raises
    // the count to 3.
    if (!connection || connection->generation != generation) {
        // Replacing the entry deletes the connection to the file opened before.
        connection = new ThreadConfigConnection(generation);
        threadConnections.setLocalData(connection);
    }
    return QSqlDatabase::database(connection->name);
}

// The host name and TLS settings are captured once here; setters may replace them later.
TolvoProcessPrivate::TolvoProcessPrivate(TolvoProcess *q)
    : q_ptr(q)
    , localHostName(QHostInfo::localHostName())
    , sslConfiguration(QSslConfiguration::defaultConfiguration())
{}

void TolvoProcessPrivate::lockSupportFolder()
{
    // Nothing is done without a path or when this path is already locked; a lock held on an
    // earlier path is released first.
    if (supportPath.isEmpty() || lockedSupportPath == supportPath)
        return;
    supportLock.reset();
    lockedSupportPath.clear();

    QDir().mkpath(supportPath);
    // The folder is created if needed and limited to its owner: read, write and enter.
    QFile::setPermissions(supportPath,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto lock = std::make_unique<QLockFile>(supportPath + QStringLiteral("/.lock"));
    // Never stale by age: only a lock whose process is gone is taken over.
    lock->setStaleLockTime(0);
    // A timeout of 0 means no waiting. LockFailedError means a live holder, whose pid goes into
    // the fatal message; any other error also ends the process.
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host, application;
            lock->getLockInfo(&pid, &host, &application);
            qFatal("Another instance (process %lld) is already using the support folder %s",
                   static_cast<long long>(pid), qPrintable(supportPath));
        }
        qFatal("Cannot lock the support folder %s", qPrintable(supportPath));
    }
    supportLock = std::move(lock);
    // Recording the path lets a repeated setSupportPath with the same path skip locking again.
    lockedSupportPath = supportPath;
}

TolvoProcess::TolvoProcess(QObject *parent)
    : QObject(parent)
    , d_ptr(new TolvoProcessPrivate(this))
{
    // Probes report across threads before init() registers the rest.
    qRegisterMetaType<TolvoProcess::ConnectivityStatus>("TolvoProcess::ConnectivityStatus");
    // instance() reads this, so a later object replaces an earlier one.
    liveProcess.store(this);
}

TolvoProcess::~TolvoProcess()
{
    liveProcess.store(nullptr);
    // The release store pairs with the acquire load in ThreadConfigConnection's destructor, so
    // pool threads ending after this point skip removeDatabase.
    configClosed.storeRelease(1);
    if (QSqlDatabase::contains(MConfigConnectionName)) {
        QSqlDatabase::database(MConfigConnectionName, false).close();
        QSqlDatabase::removeDatabase(MConfigConnectionName);
    }
}

TolvoProcess *TolvoProcess::instance()
{
    return liveProcess.load();
}

QString TolvoProcess::mainIdentifier() const
{
    return d_func()->mainIdentifier;
}
void TolvoProcess::setMainIdentifier(const QString &identifier)
{
    d_func()->mainIdentifier = identifier;
}

QString TolvoProcess::supportPath() const
{
    return d_func()->supportPath;
}

void TolvoProcess::setSupportPath(const QString &path)
{
    Q_D(TolvoProcess);
    // Example: "/home/u/app/" becomes "/home/u/app", and a cache path left unset becomes
    // "/home/u/app/cache" on Unix.
    d->supportPath = QDir::cleanPath(path);
    if (d->cachePath.isEmpty() && !d->supportPath.isEmpty())
        d->cachePath = d->supportPath + QDir::separator() + QStringLiteral("cache");
    if (d->tempPath.isEmpty() && !d->supportPath.isEmpty())
        d->tempPath = d->supportPath + QDir::separator() + QStringLiteral("temp");
    // The lock comes before the store opens, so a second instance ends before touching config.db.
    d->lockSupportFolder();
    initConfig();
}

void TolvoProcess::useSessionFolder(const QString &sessionFolder)
{
    Q_D(TolvoProcess);
    Q_ASSERT(d->supportPath.isEmpty());
    // No folder lock is taken here; an empty folder leaves the cache and temp paths as they were.
    d->sessionFolder = sessionFolder.isEmpty() ? QString() : QDir::cleanPath(sessionFolder);
    if (!d->sessionFolder.isEmpty()) {
        if (d->cachePath.isEmpty())
            d->cachePath = sessionCachePath(d->sessionFolder);
        if (d->tempPath.isEmpty())
            d->tempPath = d->sessionFolder + QDir::separator() + QStringLiteral("temp");
    }
    // Recorded before opening, so other threads get clones of the in-memory store.
    configThread = QThread::currentThread();
    QSqlError error;
    if (d->openConfig(QString(), &error) != TolvoProcessPrivate::ConfigState::Ready)
        qFatal("Cannot setup configuration database: %s", qPrintable(error.text()));
}

QString TolvoProcess::sessionCachePath(const QString &sessionFolder)
{
    // Example: "/tmp/s/" gives "/tmp/s/cache" on Unix.
    return QDir::cleanPath(sessionFolder) + QDir::separator() + QStringLiteral("cache");
}

QString TolvoProcess::cachePath() const
{
    return d_func()->cachePath;
}
void TolvoProcess::setCachePath(const QString &path)
{
    d_func()->cachePath = QDir::cleanPath(path);
}

QString TolvoProcess::tempPath() const
{
    Q_D(const TolvoProcess);
    // Never the current folder.
    if (d->tempPath.isEmpty())
        return QString();
    QDir dir(d->tempPath);
    // mkdir creates only the last level and its result is ignored; the path returned is absolute.
    if (!dir.exists())
        QDir().mkdir(d->tempPath);
    return dir.absolutePath();
}

void TolvoProcess::setTempPath(const QString &path)
{
    // Stored as given, without the cleaning applied to the other paths.
    d_func()->tempPath = path;
}

static QString createdSupportSubfolder(const QString &supportPath, const QString &name)
{
    // An empty base gives an empty path; otherwise mkpath creates missing parents, and its result
    // is ignored.
    if (supportPath.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(supportPath + QDir::separator() + name);
    QDir().mkpath(path);
    return path;
}

QString TolvoProcess::thumbnailsPath() const
{
    Q_D(const TolvoProcess);
    // Falls back to the session folder when no support path is set.
    return createdSupportSubfolder(d->supportPath.isEmpty() ? d->sessionFolder : d->supportPath,
                                   QStringLiteral("thumbnails"));
}

QString TolvoProcess::avatarsPath() const
{
    Q_D(const TolvoProcess);
    return createdSupportSubfolder(d->supportPath.isEmpty() ? d->sessionFolder : d->supportPath,
                                   QStringLiteral("avatars"));
}

QUrl TolvoProcess::baseAPIURL() const
{
    return d_func()->baseAPIURL;
}
void TolvoProcess::setBaseAPIURL(const QUrl &url)
{
    d_func()->baseAPIURL = url;
}
QUrl TolvoProcess::authorizationURL() const
{
    return d_func()->authorizationURL;
}
void TolvoProcess::setAuthorizationURL(const QUrl &url)
{
    d_func()->authorizationURL = url;
}
QString TolvoProcess::OAuth2ClientID() const
{
    return d_func()->OAuth2ClientID;
}
void TolvoProcess::setOAuth2ClientID(const QString &clientId)
{
    d_func()->OAuth2ClientID = clientId;
}
QString TolvoProcess::OAuth2ClientSecret() const
{
    return d_func()->OAuth2ClientSecret;
}

void TolvoProcess::setOAuth2ClientSecret(const QString &clientSecret)
{
    d_func()->OAuth2ClientSecret = clientSecret;
}

QString TolvoProcess::userAgent() const
{
    return d_func()->userAgent;
}
void TolvoProcess::setUserAgent(const QString &userAgent)
{
    d_func()->userAgent = userAgent;
}
QString TolvoProcess::localHostName() const
{
    return d_func()->localHostName;
}
void TolvoProcess::setLocalHostName(const QString &name)
{
    d_func()->localHostName = name;
}
bool TolvoProcess::isCacheEnabled() const
{
    return d_func()->cacheEnabled;
}
void TolvoProcess::setCacheEnabled(bool enabled)
{
    d_func()->cacheEnabled = enabled;
}
QString TolvoProcess::applicationString() const
{
    return d_func()->applicationString;
}

void TolvoProcess::setApplicationString(const QString &applicationString)
{
    Q_D(TolvoProcess);
    d->applicationString = applicationString;
    // The user agent is rebuilt from the machine hash and this string, replacing whatever
    // setUserAgent stored.
    d->userAgent = deviceDescriptionString(stringWithMachineUUID(), applicationString);
}

QSslConfiguration TolvoProcess::sslConfiguration() const
{
    return d_func()->sslConfiguration;
}

void TolvoProcess::setSslConfiguration(const QSslConfiguration &configuration)
{
    d_func()->sslConfiguration = configuration;
}

bool TolvoProcess::ignoresSslErrors() const
{
    return d_func()->ignoreSslErrors;
}
void TolvoProcess::setIgnoreSslErrors(bool ignore)
{
    d_func()->ignoreSslErrors = ignore;
}

TolvoProcess::ConnectivityStatus TolvoProcess::connectivityStatus() const
{
    return static_cast<ConnectivityStatus>(d_func()->connectivityStatus.load());
}

void TolvoProcess::setConnectivityStatus(TolvoProcess::ConnectivityStatus status)
{
    // exchange swaps the value atomically; the signal fires on every call, even when the status is
    // unchanged.
    const auto previous =
        static_cast<ConnectivityStatus>(d_func()->connectivityStatus.exchange(status));
    emit connectivityStatusChanged(previous, status);
}

void TolvoProcess::noteServiceAnswer(bool answered)
{
    Q_D(TolvoProcess);
    // A failure latches the flag; exchange lets only the first success afterwards emit
    // serviceAnsweredAgain, even with concurrent calls.
    if (!answered)
        d->serviceFailing = true;
    else if (d->serviceFailing.exchange(false))
        emit serviceAnsweredAgain();
}

bool TolvoProcess::isShuttingDown() const
{
    return d_func()->shuttingDown;
}
void TolvoProcess::setShuttingDown()
{
    // One-way: no call clears it.
    d_func()->shuttingDown = true;
}

void TolvoProcess::releaseSupportFolder()
{
    Q_D(TolvoProcess);
    // The locked path stays recorded, so that nothing takes the lock again.
    d->supportLock.reset();
}

QString TolvoProcess::stringWithMachineUUID()
{
    // The raw machine id must not leave the machine: send a keyed hash of it, in the same
    // 32-hex-digit form.
    static const QString uuid = [] {
        QByteArray machineId = QSysInfo::machineUniqueId();
        if (machineId.isEmpty())
            machineId = QSysInfo::bootUniqueId();
        if (machineId.isEmpty())
            machineId = QUuid::createUuid().toRfc4122();
        const QByteArray key = QByteArrayLiteral("com.kerloapp.device");
        return QString::fromLatin1(
            QMessageAuthenticationCode::hash(machineId, key, QCryptographicHash::Sha256)
                .left(16)
                .toHex());
    }();
    return uuid;
}

void TolvoProcess::initConfig()
{
    Q_D(TolvoProcess);
    // qFatal ends the process here.
    if (d->supportPath.isEmpty())
        qFatal("Cannot continue without an application support path set");

    const QString filePath =
        QDir::cleanPath(d->supportPath + QDir::separator() + QStringLiteral("config.db"));
    configThread = QThread::currentThread();
    // The store holds one setting: where the account's list of changes was last read.
    const QString cost = QStringLiteral(
        "where the list of changes to your files was last read is lost, so every folder is "
        "listed afresh.");
    QSqlError error;
    // An empty reason means the file is readable; any other reason skips opening and treats the
    // file as damaged.
    const QString unreadable = mUnreadableFileReason(filePath);
    TolvoProcessPrivate::ConfigState state = unreadable.isEmpty()
                                                 ? d->openConfig(filePath, &error)
                                                 : TolvoProcessPrivate::ConfigState::Damaged;
    QString said;
    if (state == TolvoProcessPrivate::ConfigState::Damaged) {
        // Kept for someone to look at; the program starts afresh and says what that cost.
        QSqlDatabase::database(MConfigConnectionName, false).close();
        const QString found = unreadable.isEmpty()
                                  ? QStringLiteral("was damaged")
                                  : QStringLiteral("could not be read (%1)").arg(unreadable);
        const QString why = unreadable.isEmpty() ? error.text() : unreadable;
        // An empty result means the move failed; then said is set and the in-memory fallback below
        // runs.
        const QString aside = mSetDamagedFileAside(filePath);
        if (aside.isEmpty()) {
            qCCritical(lcCoreApp) << "Cannot move the unusable configuration database" << filePath
                                  << "aside (" << why << ")";
            said = QStringLiteral("The settings store %1 %2 and could not be moved aside")
                       .arg(filePath, found);
        } else {
            qCCritical(lcCoreApp) << "Moved the unusable configuration database" << filePath << "to"
                                  << aside << "(" << why << ")";
            reportLostAtStart(QStringLiteral("The settings store %1 and was set aside as %2: %3")
                                  .arg(found, aside, cost));
            // The file is gone from this path, so existed is false and a fresh store is created.
            state = d->openConfig(filePath, &error);
        }
    }
    if (state == TolvoProcessPrivate::ConfigState::Ready)
        return;
    // said is already set when the move failed; otherwise the message is built from the last
    // error.
    if (said.isEmpty())
        said = QStringLiteral("The settings store %1 could not be opened (%2)")
                   .arg(filePath, error.text());
    qCCritical(lcCoreApp).noquote() << said << "; keeping the settings in memory only";
    // The settings are still needed while the program runs; none outlives it.
    if (d->openConfig(QString(), &error) != TolvoProcessPrivate::ConfigState::Ready)
        qFatal("Cannot setup configuration database: %s", qPrintable(error.text()));
    reportLostAtStart(said +
                      QStringLiteral(": settings are kept only until the program quits: "
                                     "at every start, ") +
                      cost);
}

// Returns Ready, Failed or Damaged. An existing file is checked before anything is written, and a
// new file or in-memory store gets the tables.
TolvoProcessPrivate::ConfigState TolvoProcessPrivate::openConfig(const QString &filePath,
                                                                 QSqlError *error)
{
    // Any earlier main connection is closed and removed first, so the name can be added again.
    if (QSqlDatabase::contains(MConfigConnectionName)) {
        QSqlDatabase::database(MConfigConnectionName, false).close();
        QSqlDatabase::removeDatabase(MConfigConnectionName);
    }
    const bool inMemory = filePath.isEmpty();
    // existed decides between checking the file and creating its tables.
    const bool existed = !inMemory && QFile::exists(filePath);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), MConfigConnectionName);
    if (inMemory) {
        // Shared by name, so that the connections of other threads see the same tables.
        static QAtomicInteger<quint64> serial;
        // Example: the second in-memory opening is named "file:config-2?mode=memory&cache=shared",
        // so every opening starts with an empty database of its own.
        db.setDatabaseName(QStringLiteral("file:config-%1?mode=memory&cache=shared")
                               .arg(QString::number(++serial)));
        // QSQLITE_OPEN_URI lets the driver read the name as a URI; the busy timeout makes a locked
        // database wait 5000 ms before failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        db.setDatabaseName(filePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    // Raised before the open, so clones of the previous store are replaced on their next
    // mConfigDatabase call even if this open fails.
    configGeneration.fetchAndAddRelease(1);

    if (!db.open()) {
        *error = db.lastError();
        return ConfigState::Failed;
    }
    QSqlQuery query(db);
    if (existed) {
        // Checked before anything is written: a damaged file is set aside as it was found.
        if (!query.exec(QStringLiteral("SELECT _id FROM migrations ORDER BY _id DESC LIMIT 1"))) {
            *error = query.lastError();
            return isDefiniteSchemaFault(*error) ? ConfigState::Damaged : ConfigState::Failed;
        }
        // An empty migrations table is Damaged outright; an error while stepping is sorted like a
        // failed exec.
        if (!query.next()) {
            if (query.lastError().isValid()) {
                *error = query.lastError();
                return isDefiniteSchemaFault(*error) ? ConfigState::Damaged : ConfigState::Failed;
            }
            *error = QSqlError(QString(), QStringLiteral("no migration recorded"),
                               QSqlError::StatementError);
            return ConfigState::Damaged;
        }
        query.finish();
        // Without it no setting is ever kept.
        if (!query.exec(QStringLiteral("SELECT key, value FROM config LIMIT 0"))) {
            *error = query.lastError();
            return isDefiniteSchemaFault(*error) ? ConfigState::Damaged : ConfigState::Failed;
        }
        query.finish();
    }
    // Files only; if the switch fails, a warning is logged and the store is still used.
    if (!inMemory && !query.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        qCWarning(lcCoreApp) << "config.db stays in rollback-journal mode:"
                             << query.lastError().text();
    configureConnection(db);
    // An existing store that passed the checks needs no tables.
    if (existed)
        return ConfigState::Ready;
    // The single migrations row lets the check above pass on the next start.
    const QStringList statements = {
        QStringLiteral("CREATE TABLE migrations ( _id INTEGER PRIMARY KEY AUTOINCREMENT )"),
        QStringLiteral("CREATE TABLE %1 (%2 KEY TEXT PRIMARY KEY NOT NULL,%3 BLOB)")
            .arg(QStringLiteral("config"), QStringLiteral("key"), QStringLiteral("value")),
        QStringLiteral("INSERT INTO migrations (_id) VALUES (NULL)")};
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            *error = query.lastError();
            // The query is reset and the connection closed before the files are deleted.
            query = QSqlQuery();
            db.close();
            // A file just made holds nothing; a log left behind would be replayed into the
            // next database made here.
            if (!inMemory) {
                // Removes the database file together with its write-ahead log and shared-memory
                // files.
                for (const char *suffix : {"", "-wal", "-shm"})
                    QFile::remove(filePath + QLatin1String(suffix));
            }
            return ConfigState::Failed;
        }
    }
    return ConfigState::Ready;
}

QStringList TolvoProcess::lostAtStart() const
{
    return d_func()->lostAtStart;
}

void TolvoProcess::reportLostAtStart(const QString &sentence)
{
    d_func()->lostAtStart.append(sentence);
}

QString deviceDescriptionString(const QString &uuid, const QString &applicationIdentifier)
{
    // Builds "key: value;" pairs; for example, uuid "ab12" contributes " uuid: ab12;". The host
    // name is looked up afresh, not taken from setLocalHostName.
    QString description = QStringLiteral("os: %1;").arg(QSysInfo::prettyProductName());
    description += QStringLiteral(" name: %1;").arg(QHostInfo::localHostName());
    description += QStringLiteral(" uuid: %1;").arg(uuid);
    if (!applicationIdentifier.isEmpty())
        description += QStringLiteral(" app-identifier: %1;").arg(applicationIdentifier);
    return description;
}
