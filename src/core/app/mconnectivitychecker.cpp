/*
 * Probes the API service once on a pool thread. It first opens a TCP connection to the host, then
 * sends a GET and waits for it in a local event loop. The wait is bounded by a timeout shared by
 * all probes and cut short by a poll for shutdown. The outcome is reported to the app and emitted
 * as connectivityStatusChanged. It is Online only for HTTP 200 without a timeout.
 */
#include "mconnectivitychecker.h"

#include "tolvoappimpl.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

constexpr int MinimumProbeTimeout = 1000;
constexpr int MaximumProbeTimeout = 10000;
constexpr int ProbeTimeoutStep = 1000;
// How often a waiting probe looks whether the core is shutting down.
constexpr int ShutdownPollInterval = 50;

// Atomic because probes on pool threads and resetProbeTimeout() read and write it concurrently.
std::atomic<int> sharedProbeTimeout{MinimumProbeTimeout};

// Slow answers lengthen the wait for the next probe, quick ones shorten it again.
void adaptProbeTimeout(bool timedOut, qint64 elapsed, int timeout)
{
    // With timeout 3000, a timeout gives 4000, and an answer in 1500 (< 2000) gives 2000. An
    // answer in 2500 leaves it unchanged. The range stays 1000 to 10000.
    if (timedOut)
        sharedProbeTimeout = qMin(timeout + ProbeTimeoutStep, MaximumProbeTimeout);
    else if (elapsed < timeout - ProbeTimeoutStep)
        sharedProbeTimeout = qMax(timeout - ProbeTimeoutStep, MinimumProbeTimeout);
}

} // namespace

MConnectivityChecker::MConnectivityChecker(QObject *parent)
    : QObject(parent)
{}

int MConnectivityChecker::portForUrl(const QUrl &url)
{
    // QUrl::port() is -1 when the URL names none; the scheme's default is then used.
    if (url.port() > 0)
        return url.port();
    if (url.scheme() == QLatin1String("https"))
        return 443;
    if (url.scheme() == QLatin1String("http"))
        return 80;
    return -1;
}

int MConnectivityChecker::probeTimeout()
{
    return sharedProbeTimeout;
}
void MConnectivityChecker::resetProbeTimeout()
{
    sharedProbeTimeout = MinimumProbeTimeout;
}

void MConnectivityChecker::run()
{
    QThread::currentThread()->setObjectName(QStringLiteral("com.kerloapp.connectivity-checker"));
    TolvoAppImpl *app = TolvoApp::instance();
    if (!app)
        return;
    const QUrl url = app->baseAPIURL();
    const int port = portForUrl(url);
    if (port < 0)
        qFatal("Unsupported port");

    // Read once, so the wait and the later adjustment use the same value even if another probe
    // changes it meanwhile.
    const int timeout = sharedProbeTimeout;
    QElapsedTimer clock;
    clock.start();

    QTcpSocket socket;
    socket.connectToHost(url.host(QUrl::FullyDecoded), static_cast<quint16>(port));
    if (!socket.waitForConnected(timeout)) {
        // Only a real socket timeout lengthens the wait; a quick refusal shortens it.
        adaptProbeTimeout(socket.error() == QAbstractSocket::SocketTimeoutError, clock.elapsed(),
                          timeout);
        app->noteServiceAnswer(false);
        emit connectivityStatusChanged(TolvoApp::HostUnreachable);
        return;
    }

    // Everything lives on this pool thread and is destroyed here, when the probe returns.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(app->sslConfiguration());
    QNetworkReply *reply = manager.get(request);
    if (app->ignoresSslErrors())
        reply->ignoreSslErrors();

    bool timedOut = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timeoutTimer;
    timeoutTimer.setSingleShot(true);
    // Direct, on this thread, so timedOut is set before abort() ends the reply and its finished
    // quits the loop.
    QObject::connect(
        &timeoutTimer, &QTimer::timeout, reply,
        [&] {
            timedOut = true;
            reply->abort();
        },
        Qt::DirectConnection);
    QTimer shutdownPoll;
    // An abort for shutdown leaves timedOut false, so it does not lengthen the shared timeout.
    QObject::connect(&shutdownPoll, &QTimer::timeout, reply, [&] {
        if (app->isShuttingDown())
            reply->abort();
    });
    // Restarted so elapsed measures the HTTP exchange alone, not the TCP connect.
    clock.restart();
    timeoutTimer.start(timeout);
    shutdownPoll.start(ShutdownPollInterval);
    // A reply already finished has emitted finished before the loop ran, so exec() would never
    // return.
    if (!reply->isFinished())
        loop.exec();

    // Read before the reply is deleted; it is 0 when no HTTP answer arrived.
    const int statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The host answers, but not with a certificate this system trusts: no maintenance.
    const bool untrusted = reply->error() == QNetworkReply::SslHandshakeFailedError;
    delete reply;

    adaptProbeTimeout(timedOut, clock.elapsed(), timeout);
    // For example, a 503 answer gives ServiceUnavailable, and a failed TLS handshake gives
    // UntrustedCertificate.
    const TolvoApp::ConnectivityStatus status = (!timedOut && statusCode == 200) ? TolvoApp::Online
                                                : untrusted ? TolvoApp::UntrustedCertificate
                                                            : TolvoApp::ServiceUnavailable;
    // Answered while the status stays online, the probe still says the service is back.
    app->noteServiceAnswer(status == TolvoApp::Online);
    emit connectivityStatusChanged(status);
}
