/*
 * Runs a local kerlo-local server process for tests and drives it over an HTTP control channel.
 * Private holds the process, a temporary data folder that is created once and then kept, the
 * options and the port the server reported. start() and restart() go through launch(), which
 * starts the program and reads the port from its first stdout line. stop() sends SIGTERM, then
 * kills the process if needed, and records whether it exited cleanly. The fault, seeding, user and
 * transfer helpers build JSON bodies and send them through control() and sendControl(), which
 * return the HTTP status, or 0 when no server is running or the request fails.
 */
#include "kerlolocal.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <httplib.h>

namespace {

// Put in front of every control path by sendControl(), so "/fault" and "fault" both become
// "/__control/fault".
const char controlPrefix[] = "/__control";
// Bounds on a hang, not measures: a sanitized build on a loaded machine took more than 10 s to
// start, and ends in seconds (its leak check walks the whole heap at exit).
constexpr int startTimeoutMs = 60000;
// How long stop() waits after SIGTERM. A server still running after this counts as not clean, even
// though it is then killed.
constexpr int stopGraceMs = 30000;
// A restarted server may have to wait for its port to leave TIME_WAIT.
constexpr int rebindTimeoutMs = 10000;

// The body of a token call: no e-mail means every user.
QJsonObject emailFilter(const QString &email)
{
    // Only a null QString() means every user. An empty but non-null string still sends
    // {"email":""}.
    if (email.isNull())
        return {};
    return {{QStringLiteral("email"), email}};
}

} // namespace

// State that lasts across start(), stop() and restart(). port holds the port the server announced.
// options.port holds only the port that was asked for, and restart() overwrites it with port.
struct KerloLocal::Private
{
    // Starts the process with the current options and dataDir. Returns true only after the
    // listening line has been parsed into port. On failure, any server that was started has been
    // killed.
    bool launch();

    // The process is started read-only. Its stdout is kept for the listening line, and its stderr
    // goes straight to the test's stderr.
    QProcess process;
    // Created by the first successful start() and never reset afterwards, so later start() and
    // restart() calls serve the same files.
    std::unique_ptr<QTemporaryDir> dataDir;
    Options options;
    // Stays 0 until the first successful launch. After stop() it keeps the last announced value,
    // which restart() relies on.
    int port = 0;
    // Written only by stop() when it actually stops a running process. Otherwise it keeps its
    // earlier value.
    bool exitedCleanly = false;
};

bool KerloLocal::Private::launch()
{
    // The port that is really used is read back from the listening line, not taken from
    // options.port.
    QStringList arguments{QStringLiteral("--port"), QString::number(options.port),
                          QStringLiteral("--data"), dataDir->path()};
    // If either path is set, both flags are passed together, and an unset one goes as an empty
    // argument.
    if (!options.certificatePath.isEmpty() || !options.keyPath.isEmpty())
        arguments << QStringLiteral("--cert") << options.certificatePath << QStringLiteral("--key")
                  << options.keyPath;
    if (options.controlApi)
        arguments << QStringLiteral("--control");
    // A test that crashes or ends in exit() must not leave its server running.
    arguments << QStringLiteral("--exit-with-parent");
    // Extra arguments come last, after every flag built above.
    arguments << options.extraArguments;

    process.setProgram(programPath());
    process.setArguments(arguments);
    // Forwarding stderr leaves stdout as the only readable channel, so canReadLine() and
    // readLine() see only the server's own output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(startTimeoutMs)) {
        qWarning("kerlo-local did not start: %s", qPrintable(process.errorString()));
        return false;
    }

    // waitFor*() block without running the caller's event loop.
    static const QRegularExpression listening(
        QStringLiteral("^kerlo-local listening on https?://127\\.0\\.0\\.1:(\\d+)$"));
    // One deadline covers every wait below, so the whole wait for the first line stays within
    // startTimeoutMs, not each read.
    const QDeadlineTimer deadline(startTimeoutMs);
    // Loops until a whole line is buffered. A partial line only repeats the wait.
    while (!process.canReadLine()) {
        // Gives up when the process has died, or when no data arrives before the deadline. Once
        // the deadline passes, remainingTime() is 0, so waitForReadyRead() does not block again.
        if (process.state() == QProcess::NotRunning ||
            !process.waitForReadyRead(int(deadline.remainingTime()))) {
            // A server that is alive but silent is killed, so a failed launch leaves nothing
            // running.
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished();
            }
            return false;
        }
    }
    // Only the first line is checked. Output after it stays unread in the process buffer.
    const QString line = QString::fromUtf8(process.readLine()).trimmed();
    const QRegularExpressionMatch match = listening.match(line);
    if (!match.hasMatch()) {
        qWarning("kerlo-local: unexpected first line: %s", qPrintable(line));
        process.kill();
        process.waitForFinished();
        return false;
    }
    port = match.captured(1).toInt();
    return true;
}

QString KerloLocal::programPath()
{
    // The path is fixed when the build runs, through the KERLO_LOCAL_PATH macro.
    return QStringLiteral(KERLO_LOCAL_PATH);
}

KerloLocal::KerloLocal()
    : d(new Private)
{}

KerloLocal::~KerloLocal()
{
    // Makes sure no server process outlives this object.
    stop();
}

bool KerloLocal::start()
{
    return start(Options());
}

// Stops any running server first. It replaces the options but creates the data folder only when
// there is none yet, so seeded data lasts across start() calls.
bool KerloLocal::start(const Options &options)
{
    stop();
    d->options = options;
    if (!d->dataDir) {
        d->dataDir.reset(new QTemporaryDir);
        if (!d->dataDir->isValid())
            return false;
    }
    return d->launch();
}

void KerloLocal::stop()
{
    // Nothing to do, and exitedCleanly keeps its value, when no process is running.
    if (d->process.state() == QProcess::NotRunning)
        return;
    d->process.terminate();
    // Clean means all of these: it finished within stopGraceMs, exited normally and returned code
    // 0. A crash, a non-zero code or a timeout gives false.
    d->exitedCleanly = d->process.waitForFinished(stopGraceMs) &&
                       d->process.exitStatus() == QProcess::NormalExit &&
                       d->process.exitCode() == 0;
    if (d->process.state() != QProcess::NotRunning) {
        qWarning("kerlo-local ignored SIGTERM; killing it");
        d->process.kill();
        d->process.waitForFinished();
    }
}

bool KerloLocal::restart()
{
    // Needs an earlier start(), because the data folder and the port come from it.
    if (!d->dataDir)
        return false;
    stop();
    // Pins the port to the one last served, so URLs that tests already built stay valid across the
    // restart.
    d->options.port = d->port;
    const QDeadlineTimer deadline(rebindTimeoutMs);
    // Retries every 100 ms while the launch fails, for example while the old port is still in
    // TIME_WAIT. The deadline is checked only between attempts, and each attempt can wait up to
    // startTimeoutMs, so the total can run past rebindTimeoutMs.
    while (!d->launch()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

bool KerloLocal::isRunning() const
{
    // Only Running counts. A process still in the Starting state gives false.
    return d->process.state() == QProcess::Running;
}

bool KerloLocal::exitedCleanly() const
{
    return d->exitedCleanly;
}

int KerloLocal::port() const
{
    return d->port;
}

qint64 KerloLocal::processId() const
{
    return d->process.processId();
}

QString KerloLocal::dataPath() const
{
    // Empty before the first start().
    return d->dataDir ? d->dataDir->path() : QString();
}

QUrl KerloLocal::baseUrl() const
{
    // Only certificatePath chooses https. A key path on its own still gives an http URL.
    const bool tls = !d->options.certificatePath.isEmpty();
    return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                    .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(d->port));
}

// Signs in in two steps. First it posts the email and password as a form to key.json and reads
// api_key. Then it asks /oauth/token.json for a password grant, with clientCredential as both
// client id and secret and the API key as auth_token. If a step fails, the fields that step and
// later steps would fill stay empty.
KerloLocal::Tokens KerloLocal::signInOverHttp(const QString &email, const QString &password,
                                              const std::string &userAgent,
                                              const QString &clientCredential) const
{
    httplib::Client client(baseUrl().toString().toStdString());
    const httplib::Headers headers{{"User-Agent", userAgent}};
    Tokens tokens;
    const auto key = client.Post("/api/v1/key.json", headers,
                                 ("email=" + QUrl::toPercentEncoding(email) +
                                  "&password=" + QUrl::toPercentEncoding(password))
                                     .toStdString(),
                                 "application/x-www-form-urlencoded");
    // A failed connection or any status other than 200 returns Tokens with both fields empty.
    if (!key || key->status != 200)
        return tokens;
    // A body that is not JSON, or has no api_key, gives an empty key, and that empty key is still
    // sent in the second request.
    tokens.apiKey =
        QJsonDocument::fromJson(QByteArray::fromStdString(key->body))["api_key"].toString();
    const auto token =
        client.Post("/oauth/token.json", headers,
                    ("grant_type=password&client_id=" + clientCredential +
                     "&client_secret=" + clientCredential + "&auth_token=" + tokens.apiKey)
                        .toStdString(),
                    "application/x-www-form-urlencoded");
    if (token && token->status == 200)
        tokens.accessToken =
            QJsonDocument::fromJson(QByteArray::fromStdString(token->body))["access_token"]
                .toString();
    return tokens;
}

QUrl KerloLocal::url(const QString &pathAndQuery) const
{
    QUrl result = baseUrl();
    // Splits at the first '?': "/a/b?x=1" gives path "/a/b" and query "x=1". Without a '?',
    // indexOf() returns -1 and left(-1) keeps the whole string as the path.
    const int query = pathAndQuery.indexOf(QLatin1Char('?'));
    result.setPath(pathAndQuery.left(query));
    if (query >= 0)
        result.setQuery(pathAndQuery.mid(query + 1));
    return result;
}

QUrl KerloLocal::apiUrl() const
{
    QUrl url = baseUrl();
    url.setPath(QStringLiteral("/api/v1"));
    return url;
}

QUrl KerloLocal::oauthUrl() const
{
    QUrl url = baseUrl();
    url.setPath(QStringLiteral("/oauth"));
    return url;
}

bool KerloLocal::forceStatus(const QString &path, int status, const QByteArray &body, int count,
                             const QString &method, const QByteArray &contentType,
                             const QMap<QByteArray, QByteArray> &headers)
{
    // Header names are read as Latin-1 and values as UTF-8 for the JSON object.
    QJsonObject headerObject;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        headerObject.insert(QString::fromLatin1(it.key()), QString::fromUtf8(it.value()));
    // Same fields as replaceAnswer(), plus headers, but without afterHandling.
    return addFault({{QStringLiteral("path"), path},
                     {QStringLiteral("method"), method},
                     {QStringLiteral("action"), QStringLiteral("status")},
                     {QStringLiteral("count"), count},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("body"), QString::fromUtf8(body)},
                     {QStringLiteral("contentType"), QString::fromLatin1(contentType)},
                     {QStringLiteral("headers"), headerObject}});
}

bool KerloLocal::delay(const QString &path, int milliseconds, int count, const QString &method)
{
    return addFault({{QStringLiteral("path"), path},
                     {QStringLiteral("method"), method},
                     {QStringLiteral("action"), QStringLiteral("delay")},
                     {QStringLiteral("count"), count},
                     {QStringLiteral("delayMs"), milliseconds}});
}

bool KerloLocal::hang(const QString &path, int count, const QString &method)
{
    return addFault({{QStringLiteral("path"), path},
                     {QStringLiteral("method"), method},
                     {QStringLiteral("action"), QStringLiteral("hang")},
                     {QStringLiteral("count"), count}});
}

// The interval goes in the same delayMs field that delay() uses.
bool KerloLocal::drip(const QString &path, int intervalMs, int count, const QString &method)
{
    return addFault({{QStringLiteral("path"), path},
                     {QStringLiteral("method"), method},
                     {QStringLiteral("action"), QStringLiteral("drip")},
                     {QStringLiteral("count"), count},
                     {QStringLiteral("delayMs"), intervalMs}});
}

bool KerloLocal::drop(const QString &path, int count, const QString &method)
{
    return addFault({{QStringLiteral("path"), path},
                     {QStringLiteral("method"), method},
                     {QStringLiteral("action"), QStringLiteral("drop")},
                     {QStringLiteral("count"), count}});
}

bool KerloLocal::dropAfterHandling(const QString &path, int count, const QString &method)
{
    // Differs from drop() only by the afterHandling flag.
    return addFault({{QStringLiteral("path"), path},
                     {QStringLiteral("method"), method},
                     {QStringLiteral("action"), QStringLiteral("drop")},
                     {QStringLiteral("count"), count},
                     {QStringLiteral("afterHandling"), true}});
}

// Maps a fault name to one fault. "502" becomes a 502 answer with a JSON error body. "cut" becomes
// a cut after 20 bytes, sent with no count or method fields. "drop" becomes dropAfterHandling()
// with drops as its count. drops is used only for "drop", and any other name returns false without
// contacting the server.
bool KerloLocal::loseAnswer(const QString &path, const QString &fault, int drops)
{
    if (fault == QLatin1String("502"))
        return replaceAnswer(path, 502, R"({"errors":["Bad gateway"]})");
    if (fault == QLatin1String("cut"))
        return addFault({{QStringLiteral("path"), path},
                         {QStringLiteral("action"), QStringLiteral("cut")},
                         {QStringLiteral("cutAfterBytes"), 20}});
    if (fault == QLatin1String("drop"))
        return dropAfterHandling(path, drops);
    return false;
}

bool KerloLocal::replaceAnswer(const QString &path, int status, const QByteArray &body, int count,
                               const QString &method, const QByteArray &contentType)
{
    return addFault({{QStringLiteral("path"), path},
                     {QStringLiteral("method"), method},
                     {QStringLiteral("action"), QStringLiteral("status")},
                     {QStringLiteral("count"), count},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("body"), QString::fromUtf8(body)},
                     {QStringLiteral("contentType"), QString::fromLatin1(contentType)},
                     {QStringLiteral("afterHandling"), true}});
}

// True only for status 200. A stopped or unreachable server gives 0 and is logged together with
// any reply body.
bool KerloLocal::addFault(const QJsonObject &fault)
{
    QByteArray reply;
    const int status = control("POST", QStringLiteral("/fault"), fault, &reply);
    if (status != 200)
        qWarning("kerlo-local refused a fault (%d): %s", status, reply.constData());
    return status == 200;
}

QJsonArray KerloLocal::requests() const
{
    QByteArray reply;
    if (control("GET", QStringLiteral("/requests"), {}, &reply) != 200)
        return {};
    // A failed call, a reply that is not JSON or a missing field all give an empty array.
    return QJsonDocument::fromJson(reply).object().value(QLatin1String("requests")).toArray();
}

QJsonArray KerloLocal::requestsTo(const QString &path) const
{
    // Chosen by the service: the whole log holds up to 16 MiB of bodies, twice over in JSON,
    // and tests poll this.
    QByteArray reply;
    // An empty path returns an empty array without a request. The path is percent-encoded as a
    // query value, so "/api/v1/a b" is sent as "%2Fapi%2Fv1%2Fa%20b".
    if (path.isEmpty() || control("GET",
                                  QStringLiteral("/requests?path=") +
                                      QString::fromLatin1(QUrl::toPercentEncoding(path)),
                                  {}, &reply) != 200)
        return {};
    return QJsonDocument::fromJson(reply).object().value(QLatin1String("requests")).toArray();
}

bool KerloLocal::clearRequests()
{
    return control("DELETE", QStringLiteral("/requests")) == 200;
}

bool KerloLocal::reset()
{
    return control("POST", QStringLiteral("/reset")) == 200;
}

QJsonObject KerloLocal::createUser(const QString &email, const QString &password,
                                   const QJsonObject &fields)
{
    // email and password are inserted after the copy, so they override the same keys in fields.
    QJsonObject body = fields;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    QByteArray reply;
    const int status = control("POST", QStringLiteral("/users"), body, &reply);
    if (status != 200) {
        qWarning("kerlo-local refused a user (%d): %s", status, reply.constData());
        return {};
    }
    return QJsonDocument::fromJson(reply).object().value(QLatin1String("user")).toObject();
}

bool KerloLocal::expireTokens(const QString &email)
{
    // With a null email the body is {}, which covers every user.
    return control("POST", QStringLiteral("/expire-tokens"), emailFilter(email)) == 200;
}

bool KerloLocal::revokeRefreshTokens(const QString &email)
{
    return control("POST", QStringLiteral("/revoke-refresh-tokens"), emailFilter(email)) == 200;
}

QJsonObject KerloLocal::tokens() const
{
    QByteArray reply;
    if (control("GET", QStringLiteral("/tokens"), {}, &reply) != 200)
        return {};
    return QJsonDocument::fromJson(reply).object().value(QLatin1String("tokens")).toObject();
}

QJsonObject KerloLocal::seedFile(const QString &email, const QString &path,
                                 const QByteArray &content)
{
    // The raw bytes as the body: a large file through JSON costs seconds on a busy machine.
    QByteArray reply;
    // Both values are encoded and filled in by a single arg() call. Chained arg() calls would scan
    // the first result again, so a "%40" coming from "a@b" could be taken as a placeholder.
    const int status = sendControl("PUT",
                                   QStringLiteral("/objects/content?email=%1&path=%2")
                                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(email)),
                                            QString::fromLatin1(QUrl::toPercentEncoding(path))),
                                   content, "application/octet-stream", &reply);
    if (status != 200) {
        qWarning("kerlo-local refused a seed (%d): %s", status, reply.constData());
        return {};
    }
    return QJsonDocument::fromJson(reply).object().value(QLatin1String("object")).toObject();
}

QJsonObject KerloLocal::seedFolder(const QString &email, const QString &path)
{
    // Goes through seed(), which posts JSON to /objects, not raw bytes like seedFile().
    return seed({{QStringLiteral("email"), email},
                 {QStringLiteral("path"), path},
                 {QStringLiteral("folder"), true}});
}

QJsonArray KerloLocal::deleteObject(const QString &email, const QString &path)
{
    // Like each controlResult() caller, this gives an empty array, object or string when the call
    // fails, because Undefined converts to that.
    return controlResult(QStringLiteral("/objects/delete"),
                         {{QStringLiteral("email"), email}, {QStringLiteral("path"), path}},
                         "objects")
        .toArray();
}

QJsonObject KerloLocal::moveObject(const QString &email, const QString &from, const QString &to)
{
    return controlResult(QStringLiteral("/objects/move"),
                         {{QStringLiteral("email"), email},
                          {QStringLiteral("from"), from},
                          {QStringLiteral("to"), to}},
                         "object")
        .toObject();
}

QJsonArray KerloLocal::moveObjects(const QString &email,
                                   const QList<QPair<QString, QString>> &moves)
{
    QJsonArray list;
    for (const auto &[from, to] : moves)
        list.append(QJsonObject{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}});
    // All the moves go out in one request under "moves". The single move above sends from and to
    // at the top level instead.
    return controlResult(QStringLiteral("/objects/move"),
                         {{QStringLiteral("email"), email}, {QStringLiteral("moves"), list}},
                         "objects")
        .toArray();
}

QString KerloLocal::journalEntry(const QString &email, const QJsonObject &entry)
{
    // Returns the server's "token" field for the entry, or an empty string on failure.
    return controlResult(QStringLiteral("/objects/entry"),
                         {{QStringLiteral("email"), email}, {QStringLiteral("entry"), entry}},
                         "token")
        .toString();
}

QJsonObject KerloLocal::seed(const QJsonObject &body)
{
    QByteArray reply;
    const int status = control("POST", QStringLiteral("/objects"), body, &reply);
    if (status != 200) {
        qWarning("kerlo-local refused a seed (%d): %s", status, reply.constData());
        return {};
    }
    return QJsonDocument::fromJson(reply).object().value(QLatin1String("object")).toObject();
}

QJsonObject KerloLocal::postMessageAs(const QString &email, qint64 conversationId,
                                      const QString &content)
{
    return controlResult(QStringLiteral("/messages"),
                         {{QStringLiteral("email"), email},
                          {QStringLiteral("conversation_id"), conversationId},
                          {QStringLiteral("content"), content}},
                         "message")
        .toObject();
}

QJsonArray KerloLocal::postMessagesAs(const QString &email, qint64 conversationId,
                                      const QString &content, int count)
{
    // The same /messages endpoint as postMessageAs(), but count asks for several messages and the
    // reply is read from "messages".
    return controlResult(QStringLiteral("/messages"),
                         {{QStringLiteral("email"), email},
                          {QStringLiteral("conversation_id"), conversationId},
                          {QStringLiteral("content"), content},
                          {QStringLiteral("count"), count}},
                         "messages")
        .toArray();
}

QJsonArray KerloLocal::sendCollaborationAs(const QString &email, qint64 conversationId,
                                           const QString &path)
{
    return controlResult(QStringLiteral("/collaborations"),
                         {{QStringLiteral("email"), email},
                          {QStringLiteral("conversation_id"), conversationId},
                          {QStringLiteral("object"), path}},
                         "invites")
        .toArray();
}

QJsonObject KerloLocal::inviteContactAs(const QString &email, const QString &recipient)
{
    return controlResult(
               QStringLiteral("/contact-invitations"),
               {{QStringLiteral("email"), email}, {QStringLiteral("recipient"), recipient}},
               "invite")
        .toObject();
}

QJsonObject KerloLocal::postMessageToContactAs(const QString &email, const QString &recipient,
                                               const QString &content)
{
    return controlResult(QStringLiteral("/messages"),
                         {{QStringLiteral("email"), email},
                          {QStringLiteral("recipient"), recipient},
                          {QStringLiteral("content"), content}},
                         "message")
        .toObject();
}

QJsonArray KerloLocal::sendCollaborationToContactAs(const QString &email, const QString &recipient,
                                                    const QString &path)
{
    return controlResult(QStringLiteral("/collaborations"),
                         {{QStringLiteral("email"), email},
                          {QStringLiteral("recipient"), recipient},
                          {QStringLiteral("object"), path}},
                         "invites")
        .toArray();
}

QJsonObject KerloLocal::answerContactInvitationAs(const QString &email, const QString &sender,
                                                  bool accept)
{
    // accept only chooses which endpoint is called. The body is the same for both.
    return controlResult(accept ? QStringLiteral("/contact-invitations/accept")
                                : QStringLiteral("/contact-invitations/decline"),
                         {{QStringLiteral("email"), email}, {QStringLiteral("sender"), sender}},
                         "invite")
        .toObject();
}

QJsonArray KerloLocal::contactInvitationsOf(const QString &email)
{
    return controlResult(QStringLiteral("/contact-invitations/list"),
                         {{QStringLiteral("email"), email}}, "invites")
        .toArray();
}

bool KerloLocal::setPresence(const QString &email, int onlineStatus)
{
    return control("POST", QStringLiteral("/presence"),
                   {{QStringLiteral("email"), email},
                    {QStringLiteral("online_status"), onlineStatus}}) == 200;
}

// Always POSTs. A non-200 status is logged and returns Undefined. A 200 reply that is not JSON, or
// has no key, also gives Undefined through value().
QJsonValue KerloLocal::controlResult(const QString &path, const QJsonObject &body, const char *key)
{
    QByteArray reply;
    const int status = control("POST", path, body, &reply);
    if (status != 200) {
        qWarning("kerlo-local refused %s (%d): %s", qPrintable(path), status, reply.constData());
        return QJsonValue::Undefined;
    }
    return QJsonDocument::fromJson(reply).object().value(QLatin1String(key));
}

bool KerloLocal::cutDownload(qint64 bytes, const QString &path, int count)
{
    return addTransferSwitch("cut-download", path, count, {{QStringLiteral("bytes"), bytes}});
}

bool KerloLocal::slowDownload(qint64 bytesPerSecond, const QString &path, int count)
{
    // The limit goes in the same "bytes" field that cutDownload() uses.
    return addTransferSwitch("slow-download", path, count,
                             {{QStringLiteral("bytes"), bytesPerSecond}});
}

bool KerloLocal::ignoreRange(const QString &path, int count)
{
    return addTransferSwitch("ignore-range", path, count);
}

bool KerloLocal::omitMetadata(const QString &path, int count)
{
    return addTransferSwitch("omit-metadata", path, count);
}

bool KerloLocal::fakeMetadataHash(const QString &hash, const QString &path, int count)
{
    return addTransferSwitch("metadata-hash", path, count, {{QStringLiteral("hash"), hash}});
}

bool KerloLocal::reverseMissingChunks(const QString &path, int count)
{
    return addTransferSwitch("reverse-missing", path, count);
}

// switch and count are inserted after the fields are copied, so they override keys with those
// names in fields. An empty path leaves the path key out entirely.
bool KerloLocal::addTransferSwitch(const char *name, const QString &path, int count,
                                   const QJsonObject &fields)
{
    QJsonObject body = fields;
    body.insert(QStringLiteral("switch"), QLatin1String(name));
    body.insert(QStringLiteral("count"), count);
    if (!path.isEmpty())
        body.insert(QStringLiteral("path"), path);
    QByteArray reply;
    const int status = control("POST", QStringLiteral("/transfer-switch"), body, &reply);
    if (status != 200)
        qWarning("kerlo-local refused a transfer switch (%d): %s", status, reply.constData());
    return status == 200;
}

QJsonObject KerloLocal::uploads() const
{
    QByteArray reply;
    if (control("GET", QStringLiteral("/uploads"), {}, &reply) != 200)
        return {};
    // Returns the whole reply object, not one field of it, or an empty object on failure.
    return QJsonDocument::fromJson(reply).object();
}

bool KerloLocal::expireUploads(const QString &token)
{
    QJsonObject body;
    // An empty token sends {}, with no token key.
    if (!token.isEmpty())
        body.insert(QStringLiteral("token"), token);
    return control("POST", QStringLiteral("/uploads/expire"), body) == 200;
}

int KerloLocal::control(const QByteArray &method, const QString &path, const QJsonObject &body,
                        QByteArray *reply) const
{
    // Always serialises the body, so a default body goes as "{}". For a GET it is never sent.
    return sendControl(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                       "application/json", reply);
}

int KerloLocal::sendControl(const QByteArray &method, const QString &path, const QByteArray &body,
                            const char *contentType, QByteArray *reply) const
{
    // Returns 0 at once when no server is running, so callers treat this the same as a failed
    // request.
    if (!isRunning())
        return 0;
    // The control channel needs no certificate checks, even when the API is served over TLS.
    httplib::Client client(baseUrl().toString(QUrl::FullyEncoded).toStdString());
    client.enable_server_certificate_verification(false);
    // Bounds on a hang, not on speed: a sanitized service seeding tens of MiB on a machine three
    // times busier than its cores may be silent for a minute.
    client.set_connection_timeout(30);
    client.set_write_timeout(300);
    client.set_read_timeout(300);

    // Adds the leading slash when it is missing. The path may carry a query, as in requestsTo().
    const std::string target =
        controlPrefix +
        (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path).toUtf8().toStdString();
    const std::string payload = body.toStdString();

    // GET sends no body. POST, PUT and DELETE send the payload with the given content type.
    const httplib::Result result = [&] {
        if (method == "GET")
            return client.Get(target.c_str());
        if (method == "POST")
            return client.Post(target.c_str(), payload, contentType);
        if (method == "PUT")
            return client.Put(target.c_str(), payload, contentType);
        if (method == "DELETE")
            return client.Delete(target.c_str(), payload, contentType);
        // Any other method becomes an error result, which is then logged and returned as 0.
        return httplib::Result(nullptr, httplib::Error::Unknown);
    }();
    if (!result) {
        qWarning("kerlo-local's control channel failed on %s: %s", target.c_str(),
                 httplib::to_string(result.error()).c_str());
        return 0;
    }
    // The reply is filled for any status the server returns, so callers can log the server's error
    // body.
    if (reply)
        *reply = QByteArray::fromStdString(result->body);
    return result->status;
}
