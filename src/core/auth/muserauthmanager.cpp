/*
 * Drives the sign-in steps and signs outgoing requests from the credentials held in the private
 * object, whose fields are guarded by its mutex. Each step goes through send(), which records the
 * awaited kind, takes a new generation number, sets the public state and tags the request's user
 * info with both before handing it to the request manager. authenticateUser starts with the key
 * request, reload starts from the credential store's answer, refresh and testAuthentication reuse
 * the held tokens, and logOut clears everything. The mutex is released before any request is sent
 * or any signal is emitted.
 */
#include "muserauthmanager.h"
#include "muserauthmanager_p.h"

#include "corelogging.h"
#include "mauthstore.h"
#include "mformencoding.h"
#include "mnetworkrequestmanager.h"
#include "mprocessinstance.h"
#include "tolvoprocess.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

#include <utility>

namespace {

// Strips every trailing slash from the base path before appending, so a base path of "/api/" or
// "/api" with "/key.json" both give "/api/key.json"; an empty base path gives "/key.json". The
// base is taken by value, so the caller's URL is unchanged.
QUrl withPath(QUrl base, const QString &path)
{
    QString basePath = base.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    base.setPath(basePath + path);
    return base;
}

// The grants carry credentials and go out once, so a connection the service closed as it
// sat idle would fail the sign-in: each gets a connection of its own.
MNetworkRequest formRequest(const QUrl &url, const QByteArray &body)
{
    MNetworkRequest request(url, MNetworkRequest::Post);
    request.setContentType(QStringLiteral("application/x-www-form-urlencoded"));
    request.setBody(body);
    request.setOwnConnection(true);
    return request;
}

// A null value would remove the header; the signing headers go out even when empty.
QByteArray headerValue(const QString &value)
{
    // When the conversion yields a null array, as from a null string, an empty but non-null one is
    // returned so the header is still set.
    const QByteArray bytes = value.toLocal8Bit();
    return bytes.isNull() ? QByteArray("") : bytes;
}

// Maps the awaited step to the state reported while it is out; NoRequest falls through to Idle.
MUserAuthManager::State stateWaitingFor(MUserAuthManagerPrivate::RequestKind kind)
{
    switch (kind) {
    case MUserAuthManagerPrivate::KeyRequest:
        return MUserAuthManager::WaitingForKey;
    case MUserAuthManagerPrivate::TokenRequest:
        return MUserAuthManager::WaitingForToken;
    case MUserAuthManagerPrivate::RefreshRequest:
        return MUserAuthManager::RefreshingToken;
    case MUserAuthManagerPrivate::CheckRequest:
        return MUserAuthManager::CheckingCredentials;
    case MUserAuthManagerPrivate::NoRequest:
        break;
    }
    return MUserAuthManager::Idle;
}

} // namespace

// Without a request manager nothing is recorded: pending kind, generation and state keep their
// earlier values.
void MUserAuthManagerPrivate::send(RequestKind kind, MNetworkRequest request)
{
    MNetworkRequestManager *manager = networkRequestManager;
    if (!manager) {
        qCWarning(lcCoreAuth, "MUserAuthManager: no network request manager to sign in with");
        return;
    }
    quint64 tag = 0;
    {
        QMutexLocker locker(&mutex);
        pendingKind = kind;
        // Pre-incremented, so the first tag is 1 and every send gets a tag larger than any before
        // it.
        tag = ++generation;
        state = stateWaitingFor(kind);
    }
    request.setUserInfo(QVariantMap{{RequestKindKey, int(kind)}, {GenerationKey, tag}});
    // Sent with the mutex released; the returned id is stored under a fresh lock afterwards.
    const QString id = manager->sendRequest(request);
    QMutexLocker locker(&mutex);
    pendingRequestId = id;
}

QByteArray MUserAuthManagerPrivate::authorizationHeader() const
{
    const QString type = credentials.value(TokenTypeKey).toString();
    const QString token = credentials.value(AccessTokenKey).toString();
    // The value is "<type> <token>", e.g. "Bearer" and "abc" give "Bearer abc"; with neither held
    // it is a single space, never empty.
    return headerValue(QStringLiteral("%1 %2").arg(type, token));
}

// Reads the credentials without locking; every caller in this file holds the mutex around it. The
// user agent is set only when the process has a non-empty one.
MNetworkRequest MUserAuthManagerPrivate::signedRequest(MNetworkRequest request) const
{
    request.setRawHeader("Authorization", authorizationHeader());
    request.setRawHeader("M-Auth-Token", headerValue(credentials.value(ApiKeyKey).toString()));
    const QString userAgent = TolvoProcess::instance()->userAgent();
    if (!userAgent.isEmpty())
        request.setUserAgent(userAgent);
    return request;
}

// First step: e-mail and password are posted to the API's "/key.json" for an API key.
MNetworkRequest MUserAuthManagerPrivate::keyRequest(const QString &username,
                                                    const QString &password)
{
    const TolvoProcess *app = TolvoProcess::instance();
    return formRequest(withPath(app->baseAPIURL(), QStringLiteral("/key.json")),
                       mFormEncode({{"email", username}, {"password", password}}));
}

// Second step: a password grant that sends the API key with the client id and secret to the
// authorization service's "/token.json".
MNetworkRequest MUserAuthManagerPrivate::tokenRequest(const QString &apiKey)
{
    const TolvoProcess *app = TolvoProcess::instance();
    return formRequest(withPath(app->authorizationURL(), QStringLiteral("/token.json")),
                       mFormEncode({{"grant_type", QStringLiteral("password")},
                                    {"client_id", app->OAuth2ClientID()},
                                    {"client_secret", app->OAuth2ClientSecret()},
                                    {"auth_token", apiKey}}));
}

// Refresh grant against "/token" (no ".json"), with the client id and secret.
MNetworkRequest MUserAuthManagerPrivate::refreshRequest(const QString &refreshToken)
{
    const TolvoProcess *app = TolvoProcess::instance();
    return formRequest(withPath(app->authorizationURL(), QStringLiteral("/token")),
                       mFormEncode({{"grant_type", QStringLiteral("refresh_token")},
                                    {"refresh_token", refreshToken},
                                    {"client_id", app->OAuth2ClientID()},
                                    {"client_secret", app->OAuth2ClientSecret()}}));
}

// A signed GET of the account that checks the held access token.
MNetworkRequest MUserAuthManagerPrivate::checkRequest() const
{
    MNetworkRequest request(
        withPath(TolvoProcess::instance()->baseAPIURL(), QStringLiteral("/me.json")),
        MNetworkRequest::Get);
    request.setContentType(QStringLiteral("application/json"));
    return signedRequest(request);
}

// Does nothing when no credentials are held. The username is taken from the credentials, and
// afterGrant is recorded so the check's outcome can be told apart from a check of long-held
// credentials; testAuthentication passes false.
void MUserAuthManagerPrivate::sendCheck(bool afterGrant)
{
    MNetworkRequest request;
    {
        QMutexLocker locker(&mutex);
        if (credentials.isEmpty())
            return;
        username = credentials.value(UsernameKey).toString();
        checkingNewToken = afterGrant;
        request = checkRequest();
    }
    qCDebug(lcCoreAuth) << "Sending request to url" << request.url();
    send(CheckRequest, request);
}

// The refresh token is read under the lock but may be empty; the refresh is sent either way.
void MUserAuthManagerPrivate::sendRefresh()
{
    QString refreshToken;
    {
        QMutexLocker locker(&mutex);
        refreshToken = credentials.value(RefreshTokenKey).toString();
    }
    send(RefreshRequest, refreshRequest(refreshToken));
}

// All sign-in state is cleared under the lock first, so a call arriving during the cancel or store
// clearing already sees a signed-out manager.
void MUserAuthManagerPrivate::logOut()
{
    Q_Q(MUserAuthManager);
    QString pending;
    {
        QMutexLocker locker(&mutex);
        // Takes the pending id and leaves it empty, so the same request is cancelled at most once.
        pending = std::exchange(pendingRequestId, QString());
        username.clear();
        credentials.clear();
        authenticated = false;
        refreshing = false;
        pendingKind = NoRequest;
        retryDelay = 0;
        state = MUserAuthManager::Idle;
    }
    // A sign-in request still out is no longer awaited: left open, a service that answers it
    // late, or a connection that drops and makes Qt send it again, would reach the service
    // after the sign-out.
    if (!pending.isEmpty() && networkRequestManager)
        networkRequestManager->cancelRequest(pending);
    if (MAuthStore *store = MAuthStore::instance())
        store->clear();
    // Through the constructor's connection this also emits authorizationLost.
    emit q->logoutPerformed();
}

MUserAuthManager::MUserAuthManager(QObject *parent)
    : MRequestAuthorizer(parent)
    , d_ptr(new MUserAuthManagerPrivate(this))
{
    // A refresh that ends with a new check of the credentials reports a sign-in.
    using M = MUserAuthManager;
    // Each step's outcome is forwarded to one of two summary signals: refreshes and authorization
    // successes to authorizationRenewed, the two failures and sign-outs to authorizationLost.
    connect(this, &M::authorizationRefreshed, this, &M::authorizationRenewed);
    connect(this, &M::authorizationSuccess, this, &M::authorizationRenewed);
    connect(this, &M::authorizationFailed, this, &M::authorizationLost);
    connect(this, &M::authenticationFailure, this, &M::authorizationLost);
    connect(this, &M::logoutPerformed, this, &M::authorizationLost);
}

MUserAuthManager::~MUserAuthManager() = default;

namespace {
MProcessInstance<MUserAuthManager> applicationManagerInstance;
} // namespace

MUserAuthManager *MUserAuthManager::applicationManager()
{
    return applicationManagerInstance.get();
}

void MUserAuthManager::setApplicationManager(MUserAuthManager *manager)
{
    // applicationManager() returns whatever the holder gives back for what was set here.
    applicationManagerInstance.set(manager);
}

void MUserAuthManager::setNetworkRequestManager(MNetworkRequestManager *manager)
{
    Q_D(MUserAuthManager);
    // Drops every connection from the previous manager to this object, so its replies no longer
    // reach the slots here.
    if (d->networkRequestManager)
        d->networkRequestManager->disconnect(this);
    d->networkRequestManager = manager;
    // A null manager leaves sign-in without a transport: send() then only logs a warning.
    if (!manager)
        return;
    manager->setUserAgent(TolvoProcess::instance()->userAgent());
    // Authorization failures of the sign-in requests reach the slots here instead of being sent
    // again by the manager.
    manager->setRetryAuthenticatedRequests(false);
    connect(manager,
            QOverload<const MNetworkRequest &, QNetworkReply::NetworkError>::of(
                &MNetworkRequestManager::errorForRequest),
            this, &MUserAuthManager::errorForRequest);
    connect(manager, &MNetworkRequestManager::dataArrivedForRequest, this,
            &MUserAuthManager::dataArrivedForRequest);
    connect(manager, &MNetworkRequestManager::replyFinishedForRequest, this,
            &MUserAuthManager::replyFinishedForRequest);
    connect(manager, &MNetworkRequestManager::shutdownCompleted, this,
            &MUserAuthManager::shutdownCompleted);
}

MNetworkRequestManager *MUserAuthManager::networkRequestManager() const
{
    return d_func()->networkRequestManager;
}

// The username is recorded and any refresh is marked over before the key request goes out; held
// credentials are kept until the steps replace them.
void MUserAuthManager::authenticateUser(const QString &username, const QString &password)
{
    Q_D(MUserAuthManager);
    {
        QMutexLocker locker(&d->mutex);
        d->username = username;
        d->refreshing = false;
    }
    d->send(MUserAuthManagerPrivate::KeyRequest, d->keyRequest(username, password));
}

bool MUserAuthManager::isAuthenticated() const
{
    Q_D(const MUserAuthManager);
    QMutexLocker locker(&d->mutex);
    return d->authenticated;
}

MUserAuthManager::State MUserAuthManager::state() const
{
    Q_D(const MUserAuthManager);
    QMutexLocker locker(&d->mutex);
    return d->state;
}

bool MUserAuthManager::isSignInActive() const
{
    return state() != Idle;
}

// refresh() takes the same mutex, so it is called only after the lock is released. The returned
// GET has no URL and must be dropped when ok is false.
MNetworkRequest MUserAuthManager::createAuthenticatedRequest(const QUrl &url,
                                                             MNetworkRequest::RequestMethod method,
                                                             bool *ok)
{
    Q_D(MUserAuthManager);
    bool authenticated = false;
    MNetworkRequest request;
    {
        QMutexLocker locker(&d->mutex);
        authenticated = d->authenticated;
        if (authenticated)
            request = d->signedRequest(MNetworkRequest(url, method));
    }
    if (ok)
        *ok = authenticated;
    if (authenticated)
        return request;
    refresh();
    return MNetworkRequest(QUrl(), MNetworkRequest::Get);
}

MNetworkRequest MUserAuthManager::authenticateRequest(const MNetworkRequest &request, bool *ok)
{
    Q_D(MUserAuthManager);
    QMutexLocker locker(&d->mutex);
    if (ok)
        *ok = d->authenticated;
    // Signed with the current headers, so a request signed earlier is re-signed with the latest
    // token.
    return d->authenticated ? d->signedRequest(request) : request;
}

// True only when signed in and the request carries an Authorization header that differs from the
// current one, e.g. "Bearer old" against "Bearer new"; an unsigned request gives false.
bool MUserAuthManager::isSignedWithOlderToken(const MNetworkRequest &request) const
{
    Q_D(const MUserAuthManager);
    QMutexLocker locker(&d->mutex);
    const QByteArray sent = request.rawHeader("Authorization");
    return d->authenticated && !sent.isEmpty() && sent != d->authorizationHeader();
}

MUserAccount MUserAuthManager::account() const
{
    Q_D(const MUserAuthManager);
    QMutexLocker locker(&d->mutex);
    return d->account;
}

void MUserAuthManager::setAccount(const MUserAccount &account)
{
    Q_D(MUserAuthManager);
    MUserAccount previous;
    {
        QMutexLocker locker(&d->mutex);
        previous = std::exchange(d->account, account);
    }
    // Only a change in used or total size is signalled; other account fields change silently.
    if (previous.usedSize() != account.usedSize() || previous.totalSize() != account.totalSize())
        emit accountSizesChanged();
}

void MUserAuthManager::reloadAccount()
{
    Q_D(MUserAuthManager);
    MNetworkRequest request;
    bool signedIn = false;
    {
        QMutexLocker locker(&d->mutex);
        // Both signed-in state and the manager are read under the lock so they match the request
        // built.
        signedIn = d->authenticated && d->networkRequestManager;
        if (signedIn)
            request = d->checkRequest();
    }
    if (!signedIn) {
        emit accountReloaded(false);
        return;
    }
    // Tagged with AccountReloadKey and sent straight to the manager, not through send(), so
    // pending kind, generation and state are left as they are.
    request.setUserInfo(QVariantMap{{AccountReloadKey, true}});
    d->networkRequestManager->sendRequest(request);
}

MDevice MUserAuthManager::device() const
{
    Q_D(const MUserAuthManager);
    QMutexLocker locker(&d->mutex);
    return d->device;
}

void MUserAuthManager::shutdown()
{
    Q_D(MUserAuthManager);
    // Completion comes through the manager's shutdownCompleted, forwarded by the connection made
    // in setNetworkRequestManager; without a manager it completes at once.
    if (d->networkRequestManager)
        d->networkRequestManager->shutdown();
    else
        emit shutdownCompleted();
}

void MUserAuthManager::reload()
{
    Q_D(MUserAuthManager);
    {
        QMutexLocker locker(&d->mutex);
        // Sets the flag and returns its old value in one step under the lock, so a reload while a
        // read is still out returns at once.
        if (std::exchange(d->readingStored, true))
            return;
    }
    const auto answered = [this](const QVariantMap &stored) {
        Q_D(MUserAuthManager);
        bool found = false;
        {
            QMutexLocker locker(&d->mutex);
            d->readingStored = false;
            // An empty answer keeps any credentials already held, so a failed read after a sign-in
            // still checks those.
            if (!stored.isEmpty())
                d->credentials = stored;
            found = !d->credentials.isEmpty();
        }
        if (found)
            testAuthentication();
        else
            emit needAuthenticationDetails();
    };
    // The keyring may ask the user before it answers: the thread goes on meanwhile.
    if (MAuthStore *store = MAuthStore::instance())
        store->readAuthInfo(this, answered);
    else
        answered({});
}

void MUserAuthManager::reset()
{
    Q_D(MUserAuthManager);
    bool signedIn = false;
    {
        QMutexLocker locker(&d->mutex);
        // Signed in here means credentials are held, whether or not the API key was accepted yet.
        signedIn = !d->credentials.isEmpty();
    }
    if (signedIn)
        d->logOut();
    else
        emit needAuthenticationDetails();
}

bool MUserAuthManager::refresh()
{
    Q_D(MUserAuthManager);
    // Compared before locking; only this object's thread sends sign-in requests.
    const bool here = QThread::currentThread() == thread();
    {
        QMutexLocker locker(&d->mutex);
        // A refused refresh token stays refused until the next sign-in.
        if (d->credentials.isEmpty() || d->state == AuthorizationFailed)
            return false;
        // Whatever is awaited (sign-in, check or refresh) ends with a usable token or a
        // failure that is reported.
        if (d->pendingKind != MUserAuthManagerPrivate::NoRequest)
            return true;
        // Only the sending thread marks a refresh under way; another thread leaves that to the
        // queued call.
        if (here)
            d->refreshing = true;
    }
    // The checks above already ran, so the caller gets their answer now; the queued call runs them
    // again on this object's thread before sending. E.g. a worker calling while Idle with
    // credentials gets true, and the queued call marks the refresh and sends it.
    if (!here) {
        // The sign-in requests belong to this object's thread. No waiting for it: it may be
        // waiting for the caller.
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
        return true;
    }
    d->sendRefresh();
    return true;
}

void MUserAuthManager::setAuthInfo(const QVariantMap &info)
{
    // A map without an API key is never stored, so a partial answer cannot replace stored
    // credentials.
    if (info.value(ApiKeyKey).toString().isEmpty())
        return;
    if (MAuthStore *store = MAuthStore::instance())
        store->storeAuthInfo(info);
}

void MUserAuthManager::testAuthentication()
{
    // A check of the held token, not one following a fresh grant.
    d_func()->sendCheck(false);
}
