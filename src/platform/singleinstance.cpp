/*
 * Keeps one running instance per support folder: the first launch takes a lock file and listens on
 * a local socket, and later launches hand their arguments over that socket. start() picks where
 * the lock goes, the support folder or, when that cannot be made private, the private runtime
 * folder, then either becomes primary, forwards, or, for a process started by relaunch(), waits
 * for the previous instance's lock. A hand-over is a four-byte size followed by a QDataStream
 * payload of the magic, a count and the strings; the primary answers one acknowledgement byte once
 * it has read and decoded the whole message, then emits argumentsReceived.
 */
#include "singleinstance.h"

#include "mprivatefolder.h"
#include "platformlogging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const char RelaunchVariable[] = "LUMARIN_RELAUNCHED_FROM";
const quint32 Magic = 0x4c4d5231; // "LMR1"
const quint32 MaxMessageSize = 1024 * 1024;
const int ConnectionTimeoutMs = 5000;
const char Acknowledgement = '\x01';

// The name of a file of the instance guarding folder outside it ("lumarin-<hash>.<suffix>").
QString nameFor(const QString &folder, const char *suffix)
{
    // Hashing the cleaned path gives each support folder its own names, so instances of different
    // folders never meet, and "/a/b/" and "/a/b" share one; 16 hex digits keep socket paths short.
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(folder)),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(16);
    return QStringLiteral("lumarin-%1.%2")
        .arg(QString::fromLatin1(hash), QString::fromLatin1(suffix));
}

// The user's private runtime folder (made 0700 under /tmp when the session names none);
// empty when there is none.
QString privateRuntimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : QDir::cleanPath(runtime);
}

// Where the socket of the instance guarding folder may be: the private runtime folder first,
// then fallback (the support folder itself, when private). A socket path has to fit into
// sockaddr_un.
QStringList socketCandidates(const QString &folder, const QString &fallback)
{
    const QString name = nameFor(folder, "socket");
    QStringList candidates;
    // Read from the environment directly, and only used when it names an existing folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        candidates.append(QDir::cleanPath(runtime) + QLatin1Char('/') + name);
    if (!fallback.isEmpty())
        candidates.append(fallback + QLatin1Char('/') + name);
    QStringList fitting;
    for (const QString &candidate : qAsConst(candidates)) {
        // A local socket path must fit sun_path, which holds about 108 bytes on Linux. The
        // duplicate check matters when fallback is the runtime folder itself: both candidates are
        // then one path, listed once.
        if (QFile::encodeName(candidate).size() < 100 && !fitting.contains(candidate))
            fitting.append(candidate);
    }
    return fitting;
}

bool peerIsThisUser(QLocalSocket *socket)
{
    struct ucred credentials;
    socklen_t size = sizeof(credentials);
    // SO_PEERCRED gives the uid of the connecting process; when it cannot be read, the peer counts
    // as another user.
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

QByteArray encodeArguments(const QStringList &arguments)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    // The size prefix is written separately because the payload's length is known only once it is
    // built; readFrom() relies on it to wait for the whole message.
    out << Magic << quint32(arguments.size());
    for (const QString &argument : arguments)
        out << argument;
    QByteArray message;
    QDataStream header(&message, QIODevice::WriteOnly);
    header << quint32(payload.size());
    return message + payload;
}

// The arguments of a hand-over; empty when payload is not one. Counts are checked against the
// payload's size before anything is allocated for them.
QStringList decodeArguments(const QByteArray &payload)
{
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0;
    quint32 count = 0;
    in >> magic >> count;
    // Each string in the stream takes at least four bytes for its length, so a count above payload
    // size / 4 cannot be real: a 20-byte payload allows at most 5, and a larger claim is refused
    // before reserve() allocates for it. A count of 0 is refused too, so an empty result always
    // means malformed.
    if (in.status() != QDataStream::Ok || magic != Magic || count == 0 ||
        count > quint32(payload.size()) / sizeof(quint32))
        return {};
    QStringList arguments;
    arguments.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        QString argument;
        in >> argument;
        if (in.status() != QDataStream::Ok)
            return {};
        arguments.append(argument);
    }
    // Bytes left over after the last string make the whole hand-over invalid.
    return in.atEnd() ? arguments : QStringList();
}

} // namespace

class SingleInstancePrivate
{
public:
    SingleInstance *q;
    QString folder;
    // Where the lock and, failing the runtime folder, the socket go: the support folder, or
    // the private runtime folder when the support folder cannot be made private.
    QString home;
    QString lockPath;
    std::unique_ptr<QLockFile> lock;
    QLocalServer *server = nullptr;
    QString serverName;
    QString error;
    bool primary = false;
    // Ten seconds by default and changeable with setRelaunchWaitMs(); forwardTimeoutMs has no
    // setter.
    int relaunchWaitMs = 10000;
    int forwardTimeoutMs = 5000;

    SingleInstance::Result becomePrimary();
    SingleInstance::Result forward(const QStringList &arguments);
    bool sendTo(const QString &path, const QByteArray &message, const QDeadlineTimer &deadline);
    void accept();
    void readFrom(QLocalSocket *socket);
};

SingleInstance::SingleInstance(const QString &supportFolder, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<SingleInstancePrivate>())
{
    d->q = this;
    d->folder = QDir::cleanPath(supportFolder);
    d->lockPath = d->folder + QStringLiteral("/lumarin.lock");
}

SingleInstance::~SingleInstance()
{
    if (d->server)
        d->server->close();
    if (d->lock)
        d->lock->unlock();
}

SingleInstance::Result SingleInstance::start(const QStringList &arguments)
{
    // start() may only run once: the lock is made here.
    Q_ASSERT(!d->lock);
    d->home = d->folder;
    const MPrivateFolder folder = MPrivateFolder::make(d->folder);
    const QString failure = folder.failure();
    if (!failure.isEmpty()) {
        // The program runs without the folder then (the application says so): the lock must
        // not wait on a folder it cannot write, nor sit where others could plant one.
        d->home = privateRuntimeFolder();
        if (d->home.isEmpty()) {
            d->error = failure + QStringLiteral(", and there is no private runtime folder");
            return Failed;
        }
        // The hashed name ties the lock to this support folder even in a runtime folder that other
        // folders' instances share.
        d->lockPath = d->home + QLatin1Char('/') + nameFor(d->folder, "lock");
        qCWarning(lcSingleInstance).noquote()
            << QStringLiteral("The support folder cannot be used: %1 (%2). %3. Locking %4")
                   .arg(folder.reason(), failure, folder.remedy(), d->lockPath);
    }
    d->lock = std::make_unique<QLockFile>(d->lockPath);
    // The lock is never refreshed while we run, so only a dead holder makes it stale.
    d->lock->setStaleLockTime(0);

    const QByteArray parent = qgetenv(RelaunchVariable);
    if (!parent.isEmpty()) {
        // Our own children are not relaunches.
        qunsetenv(RelaunchVariable);
        qCInfo(lcSingleInstance, "Relaunched by %s: waiting for its lock", parent.constData());
        // Waits up to relaunchWaitMs for the quitting instance to let go of the lock, instead of
        // handing the arguments to the instance that is going away.
        if (d->lock->tryLock(d->relaunchWaitMs))
            return d->becomePrimary();
        d->error = QStringLiteral("the previous instance (process %1) still holds %2 after %3 ms")
                       .arg(QString::fromLatin1(parent), d->lockPath)
                       .arg(d->relaunchWaitMs);
        return Failed;
    }

    if (d->lock->tryLock(0))
        return d->becomePrimary();
    // LockFailedError means another process holds the lock; any other error means the file itself
    // could not be made, and forwarding would find no one.
    if (d->lock->error() != QLockFile::LockFailedError) {
        d->error = QStringLiteral("cannot create the lock file %1").arg(d->lockPath);
        return Failed;
    }
    return d->forward(arguments);
}

SingleInstance::Result SingleInstancePrivate::becomePrimary()
{
    primary = true;
    // The same list forward() tries, in the same order, so both sides try the runtime folder
    // first.
    const QStringList candidates = socketCandidates(folder, home);
    server = new QLocalServer(q);
    // Restricts the socket file to this user; accept() also checks the peer's uid.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    for (const QString &candidate : candidates) {
        // We hold the lock, so a socket left here belongs to a dead instance.
        QLocalServer::removeServer(candidate);
        if (server->listen(candidate)) {
            serverName = candidate;
            break;
        }
        qCWarning(lcSingleInstance, "Cannot listen on %s: %s", qPrintable(candidate),
                  qPrintable(server->errorString()));
    }
    if (serverName.isEmpty())
        qCWarning(lcSingleInstance, "Later launches cannot hand their arguments over");
    // Connected even when no name could be listened on; newConnection then never fires.
    QObject::connect(server, &QLocalServer::newConnection, q, [this] { accept(); });
    return SingleInstance::Primary;
}

SingleInstance::Result SingleInstancePrivate::forward(const QStringList &arguments)
{
    const QByteArray message = encodeArguments(arguments);
    // One deadline covers every attempt and the retries, five seconds by default.
    const QDeadlineTimer deadline(forwardTimeoutMs);
    const QStringList candidates = socketCandidates(folder, home);
    for (;;) {
        for (const QString &candidate : candidates) {
            if (sendTo(candidate, message, deadline)) {
                qCInfo(lcSingleInstance, "Arguments handed to the running instance");
                return SingleInstance::Forwarded;
            }
        }
        // The holder may have died meanwhile, or may still be starting its server.
        if (lock->tryLock(0))
            return becomePrimary();
        if (deadline.hasExpired())
            break;
        QThread::msleep(100);
    }
    error = QStringLiteral("another instance holds %1 but does not answer").arg(lockPath);
    return SingleInstance::Failed;
}

bool SingleInstancePrivate::sendTo(const QString &path, const QByteArray &message,
                                   const QDeadlineTimer &deadline)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    // Each connection attempt waits at most one second so the other candidates get their turn, and
    // at least 1 ms because a remaining time of -1 would mean wait forever.
    if (!socket.waitForConnected(int(qBound<qint64>(1, deadline.remainingTime(), 1000))))
        return false;
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    // Only the acknowledgement counts as a hand-over: the primary sends it after decoding, so a
    // dropped message does not report Forwarded.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == Acknowledgement;
}

void SingleInstancePrivate::accept()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        // Every accepted socket deletes itself once the peer disconnects.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            qCWarning(lcSingleInstance, "Refused a connection from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A client that stalls is dropped.
        QTimer::singleShot(ConnectionTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        QObject::connect(socket, &QLocalSocket::readyRead, q, [this, socket] { readFrom(socket); });
        // Data may have arrived before readyRead was connected, and would not signal again.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstancePrivate::readFrom(QLocalSocket *socket)
{
    // Called on each readyRead; it returns and waits until the header and then the whole payload
    // are buffered, peeking so the header stays unread until then.
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    QDataStream header(socket->peek(sizeof(quint32)));
    quint32 size = 0;
    header >> size;
    // The size is checked before waiting for it, so a huge claim is refused at once rather than
    // buffered.
    if (size > MaxMessageSize) {
        qCWarning(lcSingleInstance, "Dropped a hand-over of %u bytes", size);
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32) + size))
        return;
    socket->skip(sizeof(quint32));
    const QByteArray payload = socket->read(size);
    const QStringList arguments = decodeArguments(payload);
    if (arguments.isEmpty()) {
        qCWarning(lcSingleInstance, "Dropped a malformed hand-over");
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Acknowledged only after a successful decode, which is what makes sendTo() on the other side
    // return true.
    socket->putChar(Acknowledgement);
    socket->flush();
    socket->disconnectFromServer();
    // The receiver may show a window or quit: the socket is done with before that.
    emit q->argumentsReceived(arguments);
}

bool SingleInstance::isPrimary() const
{
    return d->primary;
}

QString SingleInstance::errorString() const
{
    return d->error;
}

QString SingleInstance::lockFilePath() const
{
    return d->lockPath;
}

QString SingleInstance::serverName() const
{
    return d->serverName;
}

void SingleInstance::setRelaunchWaitMs(int milliseconds)
{
    d->relaunchWaitMs = milliseconds;
}

bool SingleInstance::relaunch(const QString &program, const QStringList &arguments, qint64 *pid)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child finds this process's id in the variable and, in start(), waits for this process's
    // lock instead of forwarding its arguments to it.
    environment.insert(relaunchVariable(), QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    // Detached so the child keeps running after this process quits and lets go of the lock.
    if (!process.startDetached(pid)) {
        qCWarning(lcSingleInstance, "Cannot relaunch %s: %s", qPrintable(program),
                  qPrintable(process.errorString()));
        return false;
    }
    return true;
}

QString SingleInstance::relaunchVariable()
{
    return QString::fromLatin1(RelaunchVariable);
}
