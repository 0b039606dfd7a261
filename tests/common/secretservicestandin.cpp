#include "secretservicestandin.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

const QString ServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString PromptPath = QStringLiteral("/org/freedesktop/secrets/prompt/p1");
const QString SessionPath = QStringLiteral("/org/freedesktop/secrets/session/s1");
const QString PromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString LockedItemPath = QStringLiteral("/org/freedesktop/secrets/collection/login/1");

QDBusObjectPath path(const QString &value)
{
    return QDBusObjectPath(value);
}

} // namespace

// The pid suffix gives each test process its own name on a shared session bus.
SecretServiceStandIn::SecretServiceStandIn(Behaviour behaviour, QObject *parent)
    : QDBusVirtualObject(parent)
    , m_behaviour(behaviour)
    , m_busName(QStringLiteral("org.freedesktop.secrets.standin.p%1")
                    .arg(QCoreApplication::applicationPid()))
{}

SecretServiceStandIn::~SecretServiceStandIn()
{
    leaveBus();
}

bool SecretServiceStandIn::startForThisProcess()
{
    if (!start())
        return false;
    // The variable is set only once start() succeeded, so clients are never sent to a name nobody
    // holds.
    qputenv("SECRET_SERVICE_BUS_NAME", m_busName.toUtf8());
    // It answers from this process's own thread: a process stalled on a loaded machine must not
    // look like a keyring that stopped answering, except where that is the case at hand.
    if (m_behaviour != NeverAnswers)
        qputenv("LUMARIN_KEYRING_SILENCE_MS", "60000");
    return true;
}

void SecretServiceStandIn::leaveBus()
{
    // This looks up the named connection that start() opened; it is unconnected when start() never
    // ran or leaveBus() already did, which makes a second call do nothing.
    QDBusConnection bus(m_busName);
    if (!bus.isConnected())
        return;
    bus.unregisterObject(ServicePath, QDBusConnection::UnregisterTree);
    bus.unregisterService(m_busName);
    QDBusConnection::disconnectFromBus(m_busName);
}

void SecretServiceStandIn::cancelPrompt()
{
    // The second argument is an empty object-path array, the result type an Unlock prompt
    // completes with.
    QDBusMessage completed =
        QDBusMessage::createSignal(PromptPath, PromptInterface, QStringLiteral("Completed"));
    // Dismissed: nothing was unlocked.
    completed << true
              << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QList<QDBusObjectPath>())));
    QDBusConnection(m_busName).send(completed);
}

bool SecretServiceStandIn::start()
{
    // Using m_busName as the connection name opens a connection separate from the process's
    // default session-bus connection, so leaving the bus does not touch that one.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_busName);
    // SubPath sends every path below the service path (session, prompt, collection item) to
    // handleMessage(). The bus name is claimed last, so it appears only once the object is able to
    // answer.
    return bus.isConnected() &&
           bus.registerVirtualObject(ServicePath, this, QDBusConnection::SubPath) &&
           bus.registerService(m_busName);
}

QString SecretServiceStandIn::introspect(const QString &) const
{
    return QString();
}

bool SecretServiceStandIn::handleMessage(const QDBusMessage &message,
                                         const QDBusConnection &connection)
{
    const QString member = message.member();
    emit messageReceived(member);
    // Returning true without sending a reply claims the call, so the caller waits until its own
    // timeout.
    if (m_behaviour == NeverAnswers)
        return true;
    const QList<QVariant> arguments = message.arguments();
    QDBusMessage reply;
    if (member == QLatin1String("GetAll") && message.path() == LockedItemPath) {
        // Registering the metatype lets the empty attribute map be marshalled as a{ss}.
        qDBusRegisterMetaType<QMap<QString, QString>>();
        const QVariantMap properties{
            {QStringLiteral("Locked"), true},
            {QStringLiteral("Attributes"), QVariant::fromValue(QMap<QString, QString>())},
            {QStringLiteral("Label"), QString()},
            {QStringLiteral("Created"), QVariant::fromValue(quint64(0))},
            {QStringLiteral("Modified"), QVariant::fromValue(quint64(0))}};
        reply = message.createReply(QVariant::fromValue(properties));
    } else if (member == QLatin1String("GetAll")) {
        reply = message.createReply(QVariant::fromValue(QVariantMap()));
    } else if (member == QLatin1String("OpenSession")) {
        // Only the plain algorithm: the client falls back to it.
        if (arguments.value(0).toString() != QLatin1String("plain")) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error."
                                                            "NotSupported"),
                                             QStringLiteral("only plain"));
        } else {
            reply = message.createReply({QVariant::fromValue(QDBusVariant(QString())),
                                         QVariant::fromValue(path(SessionPath))});
        }
    } else if (member == QLatin1String("SearchItems")) {
        QList<QDBusObjectPath> locked;
        // In Locked mode, a search whose attributes lack "xdg:schema" finds the item in the
        // second, locked list. A search that does name "xdg:schema" gets two empty lists and emits
        // searched(false).
        if (m_behaviour == Locked && !qdbus_cast<QMap<QString, QString>>(arguments.value(0))
                                          .contains(QStringLiteral("xdg:schema"))) {
            locked.append(path(LockedItemPath));
        }
        emit searched(!locked.isEmpty());
        reply = message.createReply(
            {QVariant::fromValue(QList<QDBusObjectPath>()), QVariant::fromValue(locked)});
    } else if (member == QLatin1String("Unlock")) {
        // Nothing to unlock needs no prompt.
        const bool asks = m_behaviour == Locked &&
                          !qdbus_cast<QList<QDBusObjectPath>>(arguments.value(0)).isEmpty();
        reply = message.createReply(
            {QVariant::fromValue(QList<QDBusObjectPath>()),
             QVariant::fromValue(path(asks ? PromptPath : QStringLiteral("/")))});
    } else if (member == QLatin1String("ReadAlias")) {
        // "/" reports that no default collection exists, so the client goes on to
        // CreateCollection.
        reply = message.createReply(QVariant::fromValue(path(QStringLiteral("/"))));
    } else if (member == QLatin1String("CreateCollection")) {
        // The collection comes back as "/" together with a prompt, so creating one always needs
        // the prompt.
        reply = message.createReply({QVariant::fromValue(path(QStringLiteral("/"))),
                                     QVariant::fromValue(path(PromptPath))});
    } else if (member == QLatin1String("Prompt")) {
        // The prompt is counted and reported, but Completed is never sent, so it stays open.
        ++m_promptsShown;
        emit promptShown();
        reply = message.createReply();
    } else if (member == QLatin1String("Dismiss")) {
        ++m_promptsDismissed;
        reply = message.createReply();
        QDBusMessage completed =
            QDBusMessage::createSignal(PromptPath, PromptInterface, QStringLiteral("Completed"));
        // Dismissed: the collection it would have made is "/".
        completed << true
                  << QVariant::fromValue(
                         QDBusVariant(QVariant::fromValue(path(QStringLiteral("/")))));
        // The reply goes out before Completed, and the early return keeps it from being sent a
        // second time below.
        connection.send(reply);
        connection.send(completed);
        return true;
    } else {
        reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                         member);
    }
    connection.send(reply);
    return true;
}
