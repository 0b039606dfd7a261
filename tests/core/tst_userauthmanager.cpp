/*
 * Tests MUserAuthManager's sign-in against the local service run by SignedInCore: a key request,
 * an OAuth token grant and an account check at /api/v1/me.json, then refreshes and the ways each
 * step can fail. Each slot builds a Session, which is a sign-in manager with a request manager of
 * its own. Before every slot, init() resets the service, clears the credential store and sets the
 * status Online. Results are checked through signal spies, the stored credentials, and the
 * service's record of requests (path, headers, body) and of the tokens it issued. Every password
 * and token that must stay out of the log goes into secrets, which the last slot checks against
 * all captured messages.
 */
#include "kerlolocal.h"
#include "logcapture.h"
#include "mnetworkrequestmanager.h"
#include "muserauthmanager.h"
#include "signedincore.h"
#include "tolvoappimpl.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestData::demoEmail;
using TestData::demoPassword;
// Sorted, as QVariantMap::keys() returns keys, so the whole list can be compared in one step.
const QStringList credentialKeys{QStringLiteral("MAuthToken"), QStringLiteral("MOAuthToken"),
                                 QStringLiteral("MOAuthTokenType"), QStringLiteral("MRefreshToken"),
                                 QStringLiteral("MUsername")};

// A sign-in manager with a request manager of its own, wired as the application wires them.
struct Session
{
    // network is declared before auth, so it is built first and destroyed after the manager that
    // uses it.
    Session() { auth.setNetworkRequestManager(&network); }

    MNetworkRequestManager network;
    MUserAuthManager auth;
};

} // namespace

class TestUserAuthManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void nothingStored();
    void firstSignIn();
    void startWithStoredCredentials_data();
    void startWithStoredCredentials();
    void signInRefused_data();
    void signInRefused();
    void checkWithoutTheAccountFails_data();
    void checkWithoutTheAccountFails();
    void formValuesAreEncoded_data();
    void formValuesAreEncoded();
    void doubleSubmittedSignIn();
    void refusedNewTokenSignsOut();
    void refreshReplies();
    void failedRefreshCanBeRetried();
    void passingFailuresKeepTheSession_data();
    void passingFailuresKeepTheSession();
    void refusedRefresh_data();
    void refusedRefresh();

    // Runs last: every flow above has logged by then.
    void logHoldsNoSecret();

private:
    bool signIn(Session &session, const QString &email = demoEmail,
                const QString &password = demoPassword);
    QUrl url(const QString &path) const { return server.url(path); }
    QJsonArray logged(const QString &path) const { return server.requestsTo(path); }
    QStringList loggedPaths() const;
    QJsonObject issued(const QString &email = demoEmail) const;
    void verifyStoredCredentials(const QString &email = demoEmail);

    // server and store are references into core and are declared after it, so core exists when
    // they are bound.
    SignedInCore core;
    KerloLocal &server = core.server();
    MemoryAuthStore &store = core.store();
    // Passwords and tokens that must never reach the log.
    QStringList secrets{demoPassword};
};

// Starts a sign-in and waits, with QSignalSpy::wait's default timeout, for authorizationSuccess;
// returns true only if the signal came and the manager is then Authorized.
bool TestUserAuthManager::signIn(Session &session, const QString &email, const QString &password)
{
    QSignalSpy signedIn(&session.auth, &MUserAuthManager::authorizationSuccess);
    session.auth.authenticateUser(email, password);
    return signedIn.wait() && session.auth.state() == MUserAuthManager::Authorized;
}

QStringList TestUserAuthManager::loggedPaths() const
{
    // The path of each request the service logged, in the order the requests came.
    QStringList paths;
    for (const QJsonValue &entry : server.requests())
        paths << entry.toObject().value(QLatin1String("path")).toString();
    return paths;
}

QJsonObject TestUserAuthManager::issued(const QString &email) const
{
    // The service's record of what it issued to email; an empty object when it has none.
    return server.tokens().value(email).toObject();
}

void TestUserAuthManager::verifyStoredCredentials(const QString &email)
{
    // Exactly the five keys, never the password, and the tokens the service handed out last.
    const QVariantMap stored = store.authInfo();
    QCOMPARE(stored.keys(), credentialKeys);
    const QJsonObject tokens = issued(email);
    QCOMPARE(stored.value("MUsername").toString(), email);
    QCOMPARE(stored.value("MAuthToken").toString(), tokens.value("api_key").toString());
    QCOMPARE(stored.value("MOAuthTokenType").toString(), QStringLiteral("Bearer"));
    // The latest entries of the issued lists, so after a refresh the stored pair must be the
    // newest one.
    QCOMPARE(stored.value("MOAuthToken").toString(),
             tokens.value("access_tokens").toArray().last().toString());
    QCOMPARE(stored.value("MRefreshToken").toString(),
             tokens.value("refresh_tokens").toArray().last().toString());
}

void TestUserAuthManager::initTestCase()
{
    // Installed before the core starts, so every message from then on is captured for
    // logHoldsNoSecret.
    LogCapture::install();
    QVERIFY(core.start());
}

void TestUserAuthManager::init()
{
    QVERIFY(server.reset());
    store.clear();
    // Each slot starts with the core Online.
    TolvoApp::instance()->setConnectivityStatus(TolvoApp::Online);
}

void TestUserAuthManager::nothingStored()
{
    Session session;
    QSignalSpy needed(&session.auth, &MUserAuthManager::needAuthenticationDetails);
    QSignalSpy loggedOut(&session.auth, &MUserAuthManager::logoutPerformed);
    // With nothing stored, reload() asks for details at once and stays Idle.
    session.auth.reload();
    QCOMPARE(needed.count(), 1);
    QCOMPARE(session.auth.state(), MUserAuthManager::Idle);

    // Without credentials no refresh starts and no authenticated request is built: ok is set false
    // and the request has no URL.
    QVERIFY(!session.auth.refresh());
    bool ok = true;
    const MNetworkRequest request =
        session.auth.createAuthenticatedRequest(url("/api/v1/me.json"), MNetworkRequest::Get, &ok);
    QVERIFY(!ok);
    QVERIFY(request.url().isEmpty());

    // reset() asks for details again but reports no sign-out, since nobody was signed in.
    session.auth.reset();
    QCOMPARE(needed.count(), 2);
    QCOMPARE(loggedOut.count(), 0);
}

void TestUserAuthManager::firstSignIn()
{
    Session session;
    QStringList events;
    connect(&session.auth, &MUserAuthManager::authenticationSuccess, this,
            [&](const QString &user) { events << "authenticated " + user; });
    connect(&session.auth, &MUserAuthManager::authorizationSuccess, this,
            [&](const QString &user) { events << "authorized " + user; });
    connect(&session.auth, &MUserAuthManager::authenticationFailure, this,
            [&] { events << "failure"; });
    QVERIFY(signIn(session));

    // Authentication comes before authorization, once each, with no failure.
    QCOMPARE(events, (QStringList{"authenticated " + demoEmail, "authorized " + demoEmail}));
    QVERIFY(session.auth.isAuthenticated());
    QCOMPARE(session.auth.account().email(), demoEmail);
    QVERIFY(session.auth.device().id() > 0);
    verifyStoredCredentials();
    // Key, grant and check, in that order: three requests in all.
    QCOMPARE(loggedPaths(),
             (QStringList{"/api/v1/key.json", "/oauth/token.json", "/api/v1/me.json"}));

    // The check is signed with what was granted; the grants themselves are not signed.
    const QVariantMap stored = store.authInfo();
    const QJsonObject check = logged("/api/v1/me.json").at(0).toObject();
    const QJsonObject headers = check.value("headers").toObject();
    // Header names are compared in lower case, as the service records them.
    QCOMPARE(headers.value("authorization").toString(),
             "Bearer " + stored.value("MOAuthToken").toString());
    QCOMPARE(headers.value("m-auth-token").toString(), stored.value("MAuthToken").toString());
    QCOMPARE(headers.value("user-agent").toString(), TolvoApp::instance()->userAgent());
    const QJsonObject grant = logged("/oauth/token.json").at(0).toObject();
    QVERIFY(!grant.value("headers").toObject().contains("authorization"));
    QCOMPARE(grant.value("headers").toObject().value("content-type").toString(),
             QStringLiteral("application/x-www-form-urlencoded"));
}

void TestUserAuthManager::startWithStoredCredentials_data()
{
    QTest::addColumn<bool>("expired");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("valid token") << false << QStringList{"/api/v1/me.json"};
    // An expired token makes the check fail; the manager then refreshes at /oauth/token and checks
    // again.
    QTest::newRow("expired token")
        << true << QStringList{"/api/v1/me.json", "/oauth/token", "/api/v1/me.json"};
}

void TestUserAuthManager::startWithStoredCredentials()
{
    QFETCH(bool, expired);
    QFETCH(QStringList, paths);
    {
        // The block destroys the first session and leaves only its stored credentials, as a new
        // run would find them.
        Session previousRun;
        QVERIFY(signIn(previousRun));
    }
    const QVariantMap previous = store.authInfo();
    if (expired)
        QVERIFY(server.expireTokens(demoEmail));
    QVERIFY(server.clearRequests());

    Session session;
    QSignalSpy signedIn(&session.auth, &MUserAuthManager::authorizationSuccess);
    QSignalSpy refreshed(&session.auth, &MUserAuthManager::authorizationRefreshed);
    QSignalSpy failed(&session.auth, &MUserAuthManager::authenticationFailure);
    QSignalSpy loggedOut(&session.auth, &MUserAuthManager::logoutPerformed);
    session.auth.reload();
    // reload() with stored credentials is in CheckingCredentials before it returns.
    QCOMPARE(session.auth.state(), MUserAuthManager::CheckingCredentials);
    QVERIFY(signedIn.wait(20000));

    QCOMPARE(signedIn.at(0).at(0).toString(), demoEmail);
    QCOMPARE(session.auth.state(), MUserAuthManager::Authorized);
    QVERIFY(session.auth.isAuthenticated());
    QCOMPARE(session.auth.account().email(), demoEmail);
    // Even the expired case is reported neither as a refresh, nor as a failure, nor as a sign-out.
    QCOMPARE(refreshed.count() + failed.count() + loggedOut.count(), 0);
    QCOMPARE(loggedPaths(), paths);
    verifyStoredCredentials();
    // The stored access token changes exactly when a refresh took place.
    QCOMPARE(store.authInfo().value("MOAuthToken") != previous.value("MOAuthToken"), expired);
}

void TestUserAuthManager::signInRefused_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("errors");
    // The status the failure reports: 0 when no answer came.
    QTest::addColumn<int>("reported");

    // No fault is forced: the service itself refuses the wrong password with 401 and its own
    // message.
    QTest::newRow("wrong password") << "not-the-password" << QString() << 0 << QByteArray()
                                    << QStringList{"Invalid e-mail or password"} << 401;
    QTest::newRow("single error") << demoPassword << "status" << 401
                                  << QByteArray(R"({"error":"account locked"})")
                                  << QStringList{"account locked"} << 401;
    QTest::newRow("server error") << demoPassword << "status" << 503
                                  << QByteArray(R"({"errors":["maintenance"]})")
                                  << QStringList{"maintenance"} << 503;
    // A 200 answer that is not JSON, or JSON without the key, fails with no error messages and the
    // answer's own status.
    QTest::newRow("not JSON") << demoPassword << "status" << 200
                              << QByteArray("<html>Welcome</html>") << QStringList() << 200;
    QTest::newRow("no API key") << demoPassword << "status" << 200 << QByteArray(R"({"user":{}})")
                                << QStringList() << 200;
    QTest::newRow("connection dropped")
        << demoPassword << "drop" << 0 << QByteArray() << QStringList() << 0;
}

void TestUserAuthManager::signInRefused()
{
    QFETCH(QString, password);
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, errors);
    QFETCH(int, reported);
    const QString path = QStringLiteral("/api/v1/key.json");
    if (fault == "status")
        QVERIFY(server.forceStatus(path, status, body));
    else if (fault == "drop")
        QVERIFY(server.drop(path, -1));
    // Added so logHoldsNoSecret checks the log for this password too.
    secrets << password;

    Session session;
    QSignalSpy failed(&session.auth, &MUserAuthManager::authenticationFailure);
    QSignalSpy authenticated(&session.auth, &MUserAuthManager::authenticationSuccess);
    session.auth.authenticateUser(demoEmail, password);
    QVERIFY(failed.wait(20000));

    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), demoEmail);
    QCOMPARE(failed.at(0).at(1).value<QList<QString>>(), QList<QString>(errors));
    QCOMPARE(failed.at(0).at(2).toInt(), reported);
    QCOMPARE(authenticated.count(), 0);
    QVERIFY(!session.auth.isAuthenticated());
    // After a refusal the manager waits for a new key request; nothing was stored and no grant was
    // asked for.
    QCOMPARE(session.auth.state(), MUserAuthManager::WaitingForKey);
    QVERIFY(store.authInfo().isEmpty());
    QVERIFY(logged("/oauth/token.json").isEmpty());

    // Trying again works, though the service closes a connection kept alive since the failure
    // just as a request comes on it: the password goes out once, on a connection of its own.
    QVERIFY(server.reset());
    // Every POST that arrives on a reused connection is dropped. reset() has cleared the log, so
    // one logged key request means the password went out once.
    QVERIFY(server.addFault({{"path", "/"},
                             {"pathPrefix", true},
                             {"method", "POST"},
                             {"action", "drop"},
                             {"count", -1},
                             {"reusedConnection", true}}));
    QVERIFY(signIn(session));
    verifyStoredCredentials();
    QCOMPARE(logged(path).size(), 1);
}

void TestUserAuthManager::checkWithoutTheAccountFails_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no user") << QByteArray(R"({"device":{"id":1}})");
    QTest::newRow("user not an object") << QByteArray(R"({"user":"demo"})");
    QTest::newRow("user without e-mail") << QByteArray(R"({"user":{"id":7}})");
    QTest::newRow("not JSON") << QByteArray("<html>Welcome</html>");
}

// A token check answered 200 without the account is no authorized session of nobody.
void TestUserAuthManager::checkWithoutTheAccountFails()
{
    QFETCH(QByteArray, body);
    {
        Session previousRun;
        QVERIFY(signIn(previousRun));
    }
    // Credentials from the previous run are stored; only the check at start is answered with the
    // row's body.
    QVERIFY(server.forceStatus(QStringLiteral("/api/v1/me.json"), 200, body));
    Session session;
    QSignalSpy failed(&session.auth, &MUserAuthManager::authenticationFailure);
    QSignalSpy signedIn(&session.auth, &MUserAuthManager::authorizationSuccess);
    session.auth.reload();
    QVERIFY(failed.wait(20000));
    QCOMPARE(signedIn.count(), 0);
    QVERIFY(!session.auth.isAuthenticated());
    QVERIFY(session.auth.state() != MUserAuthManager::Authorized);
    // The failed check leaves no account behind.
    QVERIFY(session.auth.account().email().isEmpty());
}

void TestUserAuthManager::formValuesAreEncoded_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    // The rows use characters that form encoding must escape: '+', '&', '=', '%', spaces and
    // non-ASCII.
    QTest::newRow("plus in e-mail") << "ann+files@kerlo.local"
                                    << "plain-password";
    QTest::newRow("form characters") << "bob&co=1@kerlo.local"
                                     << "a+b&c=d%20e f?#/;";
    QTest::newRow("non-ASCII") << "zoë@kerlo.local"
                               << "pässwörd€ 日本";
}

void TestUserAuthManager::formValuesAreEncoded()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    secrets << password;
    // Each row signs in as a user of its own, created on the service.
    QVERIFY(!server.createUser(email, password).isEmpty());

    Session session;
    QVERIFY(signIn(session, email, password));
    QCOMPARE(session.auth.account().email(), email);
    verifyStoredCredentials(email);

    // Only unreserved characters go out as they are.
    const QString body = logged("/api/v1/key.json").at(0).toObject().value("body").toString();
    // QUrl::toPercentEncoding escapes everything but unreserved characters and encodes non-ASCII
    // as UTF-8 first, so "zoë" becomes "zo%C3%AB".
    QCOMPARE(body, QString::fromLatin1("email=" + QUrl::toPercentEncoding(email) +
                                       "&password=" + QUrl::toPercentEncoding(password)));
}

void TestUserAuthManager::doubleSubmittedSignIn()
{
    Session session;
    QSignalSpy finished(&session.network, &MNetworkRequestManager::replyFinishedForRequest);
    QSignalSpy authenticated(&session.auth, &MUserAuthManager::authenticationSuccess);
    QSignalSpy signedIn(&session.auth, &MUserAuthManager::authorizationSuccess);
    QSignalSpy failed(&session.auth, &MUserAuthManager::authenticationFailure);
    // Two sign-ins in a row, before either key request has been answered.
    session.auth.authenticateUser(demoEmail, demoPassword);
    session.auth.authenticateUser(demoEmail, demoPassword);
    // Two key requests, then one token request and one check for the second.
    while (finished.count() < 4)
        QVERIFY(finished.wait(20000));

    // Only one of the two key answers leads on to a grant and a check; the other draws no signal
    // at all.
    QCOMPARE(authenticated.count(), 1);
    QCOMPARE(signedIn.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(logged("/oauth/token.json").size(), 1);
    QCOMPARE(session.auth.state(), MUserAuthManager::Authorized);
    verifyStoredCredentials();

    // What was kept is a pair the service accepts.
    QSignalSpy refreshed(&session.auth, &MUserAuthManager::authorizationRefreshed);
    // A refresh with the kept pair succeeds, so the stored refresh token is one the service
    // accepts.
    QVERIFY(session.auth.refresh());
    QVERIFY(refreshed.wait(20000));
    verifyStoredCredentials();
}

void TestUserAuthManager::refusedNewTokenSignsOut()
{
    // A token refused right after it was granted is not refreshed again and again.
    QVERIFY(server.forceStatus("/api/v1/me.json", 401, R"({"error":"invalid_token"})", -1));
    // The check is refused with 401 right after the grant; the manager signs out instead of
    // refreshing, as the three logged requests show.
    Session session;
    QSignalSpy loggedOut(&session.auth, &MUserAuthManager::logoutPerformed);
    session.auth.authenticateUser(demoEmail, demoPassword);
    QVERIFY(loggedOut.wait(20000));
    QCOMPARE(session.auth.state(), MUserAuthManager::Idle);
    QVERIFY(!session.auth.isAuthenticated());
    // Signing out clears the stored credentials.
    QVERIFY(store.authInfo().isEmpty());
    QCOMPARE(loggedPaths(),
             (QStringList{"/api/v1/key.json", "/oauth/token.json", "/api/v1/me.json"}));
}

void TestUserAuthManager::refreshReplies()
{
    Session session;
    QVERIFY(signIn(session));
    QSignalSpy refreshed(&session.auth, &MUserAuthManager::authorizationRefreshed);
    QSignalSpy signedIn(&session.auth, &MUserAuthManager::authorizationSuccess);
    const QString refreshToken = store.authInfo().value("MRefreshToken").toString();
    // These values must also stay out of the log.
    secrets << "access-from-refresh"
            << "mac-token";

    // A refresh may leave the refresh token out: the one held stays.
    QVERIFY(server.forceStatus("/oauth/token", 200,
                               R"({"token_type":"BEARER","access_token":"access-from-refresh"})"));
    // The forced reply's token_type is in capitals; below it is stored as "Bearer", and the held
    // refresh token is kept.
    QVERIFY(session.auth.refresh());
    // refresh() is in RefreshingToken before it returns.
    QCOMPARE(session.auth.state(), MUserAuthManager::RefreshingToken);
    // Asked twice while under way, it sends once.
    QVERIFY(session.auth.refresh());
    QVERIFY(refreshed.wait(20000));
    QCOMPARE(logged("/oauth/token").size(), 1);
    QCOMPARE(session.auth.state(), MUserAuthManager::Authorized);
    QVariantMap stored = store.authInfo();
    QCOMPARE(stored.keys(), credentialKeys);
    QCOMPARE(stored.value("MOAuthToken").toString(), QStringLiteral("access-from-refresh"));
    QCOMPARE(stored.value("MOAuthTokenType").toString(), QStringLiteral("Bearer"));
    QCOMPARE(stored.value("MRefreshToken").toString(), refreshToken);

    // It still works.
    QVERIFY(session.auth.refresh());
    // This refresh gets the service's own answer, so the stored tokens match what the service
    // issued last.
    QVERIFY(refreshed.wait(20000));
    verifyStoredCredentials();

    QCOMPARE(refreshed.count(), 2);
    // Refreshes report authorizationRefreshed only, never authorizationSuccess.
    QCOMPARE(signedIn.count(), 0);
}

void TestUserAuthManager::failedRefreshCanBeRetried()
{
    Session session;
    QVERIFY(signIn(session));
    const QVariantMap before = store.authInfo();
    const QString path = QStringLiteral("/oauth/token");
    // A 200 reply with no access token in it.
    QVERIFY(server.forceStatus(path, 200, R"({"token_type":"bearer"})"));

    QSignalSpy failed(&session.auth, &MUserAuthManager::authenticationFailure);
    QSignalSpy refreshed(&session.auth, &MUserAuthManager::authorizationRefreshed);
    QVERIFY(session.auth.refresh());
    QVERIFY(failed.wait(20000));
    // A failed refresh leaves the stored credentials as they were.
    QCOMPARE(store.authInfo(), before);
    bool ok = true;
    // Meanwhile no request can be signed, and ok is set false.
    session.auth.authenticateRequest(MNetworkRequest(url("/api/v1/me.json")), &ok);
    QVERIFY(!ok);

    // The failure did not leave a refresh "under way": the next one is sent.
    QVERIFY(server.reset());
    QVERIFY(session.auth.refresh());
    QVERIFY(refreshed.wait(20000));
    // reset() cleared the log, so exactly one refresh went out.
    QCOMPARE(logged(path).size(), 1);
    QCOMPARE(session.auth.state(), MUserAuthManager::Authorized);
    QVERIFY(session.auth.isAuthenticated());
    verifyStoredCredentials();
}

// A check or refresh that fails for a passing reason is tried again, later and later, while
// the session stays: nothing asks for the password.
void TestUserAuthManager::passingFailuresKeepTheSession_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fault");
    QTest::newRow("refresh: 503 twice") << "/oauth/token"
                                        << "status";
    QTest::newRow("refresh: connection dropped") << "/oauth/token"
                                                 << "drop";
    QTest::newRow("refresh: no answer") << "/oauth/token"
                                        << "hang";
    QTest::newRow("first check: 502 twice") << "/api/v1/me.json"
                                            << "status";
    QTest::newRow("first check: service stopped") << "/api/v1/me.json"
                                                  << "stop";
}

void TestUserAuthManager::passingFailuresKeepTheSession()
{
    QFETCH(QString, path);
    QFETCH(QString, fault);
    const bool refresh = path == QLatin1String("/oauth/token");
    {
        Session previousRun;
        QVERIFY(signIn(previousRun));
    }
    Session session;
    // A short stall timeout, so the hang row's request is given up on quickly.
    session.network.setStallTimeout(400);
    // Refresh rows first check the stored credentials and wait for Authorized; check rows make the
    // check itself the step under test.
    if (refresh) {
        session.auth.reload();
        QTRY_COMPARE(session.auth.state(), MUserAuthManager::Authorized);
    }
    QVERIFY(server.clearRequests());
    // Status rows fail twice and then get the service's own answer, drop rows fail twice, the hang
    // row fails once, and the stop row fails until the restart below.
    if (fault == "status")
        QVERIFY(server.forceStatus(path, refresh ? 503 : 502, "<html>busy</html>", 2, QString(),
                                   "text/html"));
    else if (fault == "drop")
        // Two failed attempts: the network layer never sends a dropped POST again itself.
        QVERIFY(server.drop(path, 2));
    else if (fault == "hang")
        QVERIFY(server.hang(path, 1));
    else
        server.stop();

    QSignalSpy failed(&session.auth, &MUserAuthManager::authenticationFailure);
    QSignalSpy refused(&session.auth, &MUserAuthManager::authorizationFailed);
    QSignalSpy loggedOut(&session.auth, &MUserAuthManager::logoutPerformed);
    QSignalSpy details(&session.auth, &MUserAuthManager::needAuthenticationDetails);
    QSignalSpy refreshed(&session.auth, &MUserAuthManager::authorizationRefreshed);
    QSignalSpy signedIn(&session.auth, &MUserAuthManager::authorizationSuccess);
    // Refresh rows end with authorizationRefreshed, and check rows end with authorizationSuccess.
    QSignalSpy &done = refresh ? refreshed : signedIn;
    if (refresh)
        QVERIFY(session.auth.refresh());
    else
        session.auth.reload();
    if (fault == "stop") {
        // With the service stopped, each attempt ends without an answer; after at least two
        // attempts the manager is still checking, and the restart lets a later attempt succeed.
        QSignalSpy attempts(&session.network, &MNetworkRequestManager::replyFinishedForRequest);
        QTRY_VERIFY_WITH_TIMEOUT(attempts.count() >= 2, 10000);
        QCOMPARE(session.auth.state(), MUserAuthManager::CheckingCredentials);
        QVERIFY(server.restart());
    }
    QVERIFY(done.wait(15000));
    // No failure, refusal, sign-out or request for details was reported on the way.
    QCOMPARE(failed.count() + refused.count() + loggedOut.count() + details.count(), 0);
    QCOMPARE(session.auth.state(), MUserAuthManager::Authorized);
    QVERIFY(session.auth.isAuthenticated());
    // The forced failures plus the final answer: three requests for status rows and two for the
    // hang row.
    if (fault == "status" || fault == "hang")
        QCOMPARE(logged(path).size(), fault == "status" ? 3 : 2);
    verifyStoredCredentials();
}

void TestUserAuthManager::refusedRefresh_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("revoked token (401)") << 401;
    QTest::newRow("bad request (400)") << 400;
}

void TestUserAuthManager::refusedRefresh()
{
    QFETCH(int, status);
    Session session;
    QVERIFY(signIn(session));
    // 401 comes from revoking the refresh tokens on the service, and 400 from a forced
    // invalid_grant answer; both report "invalid_grant".
    if (status == 401)
        QVERIFY(server.revokeRefreshTokens(demoEmail));
    else
        QVERIFY(server.forceStatus("/oauth/token", 400, R"({"error":"invalid_grant"})"));
    QSignalSpy refused(&session.auth, &MUserAuthManager::authorizationFailed);
    QVERIFY(session.auth.refresh());
    QVERIFY(refused.wait(20000));

    QCOMPARE(refused.at(0).at(0).toString(), demoEmail);
    QCOMPARE(refused.at(0).at(1).toStringList(), QStringList{"invalid_grant"});
    QCOMPARE(session.auth.state(), MUserAuthManager::AuthorizationFailed);
    QVERIFY(!session.auth.isAuthenticated());
    // The credentials stay until the user signs out.
    QCOMPARE(store.authInfo().keys(), credentialKeys);

    // Nothing asks the service again until the next sign-in.
    QVERIFY(!session.auth.refresh());
    bool ok = true;
    // No authenticated request can be built either.
    session.auth.createAuthenticatedRequest(url("/api/v1/me.json"), MNetworkRequest::Get, &ok);
    QVERIFY(!ok);
    // Only the refused refresh reached the service.
    QCOMPARE(logged("/oauth/token").size(), 1);
    QCOMPARE(refused.count(), 1);

    // A new sign-in leaves AuthorizationFailed, and refreshes work again.
    QVERIFY(signIn(session));
    QSignalSpy refreshed(&session.auth, &MUserAuthManager::authorizationRefreshed);
    QVERIFY(session.auth.refresh());
    QVERIFY(refreshed.wait(20000));

    QSignalSpy loggedOut(&session.auth, &MUserAuthManager::logoutPerformed);
    // reset() signs out: one logoutPerformed, state Idle, the store emptied, and no refresh
    // possible.
    session.auth.reset();
    QCOMPARE(loggedOut.count(), 1);
    QCOMPARE(session.auth.state(), MUserAuthManager::Idle);
    QVERIFY(store.authInfo().isEmpty());
    QVERIFY(!session.auth.refresh());
}

void TestUserAuthManager::logHoldsNoSecret()
{
    QVERIFY(!LogCapture::messages().isEmpty());
    // leakedSecrets is given the service's issued tokens and every listed secret; an empty result
    // is expected.
    QCOMPARE(LogCapture::leakedSecrets(server.tokens(), secrets), QStringList());
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestUserAuthManager)
#include "tst_userauthmanager.moc"
