/*
 * Runs uploads and downloads kept in a store. Scheduling saves transfers, one by one or in a
 * single transaction, and announces them. A 200 ms timer then calls handleTransfers(), which takes
 * stored transfers while the number of flights is below the limit. It starts them, or goes on with
 * an upload that has chunks already sent. The engine state is atomic and can only move away from
 * ShutDown never, and most public calls run on the object's thread through invokeMethod. start()
 * builds the two request managers and wires their replies, sign-in, connectivity and a stall
 * check. When the service cannot be reached, the engine pauses and tries again after a delay that
 * doubles each time.
 */
#include "mobjectsender.h"
#include "mobjectsender_p.h"

#include "corelogging.h"
#include "mjsonrequestmanager.h"
#include "mnetworkrequestmanager.h"
#include "mobjectstatesqueue.h"
#include "muserauthmanager.h"
#include "tolvoprocess.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>

namespace {

// A new transfer of request, waiting its turn; an upload knows its size from the start.
MObjectTransfer scheduledTransfer(const MObjectTransferRequest &request)
{
    // QFileInfo::size() gives 0 for a file it cannot find, so such an upload starts with a total
    // of 0.
    MObjectTransfer transfer;
    transfer.setTransferRequest(request);
    transfer.setState(MObjectTransfer::Scheduled);
    if (request.direction() == Tolvo::Upload)
        transfer.setTotalBytes(QFileInfo(request.sourcePath()).size());
    return transfer;
}

// Milliseconds between calls to handleTransfers() while the engine runs.
constexpr int TickInterval = 200;
// How often the engine copies the queue's log back into its file (see
// MObjectStatesQueue::checkpoint()).
constexpr int CheckpointInterval = 1000;
// Each outage doubles the wait from the first value up to the cap: 2000, 4000, 8000, 16000, then
// 30000 ms.
constexpr int FirstServiceRetryDelay = 2000;
constexpr int MaxServiceRetryDelay = 30000;

} // namespace

// The stall timeout starts at the manager default. apiURL stays empty when there is no process
// instance.
MObjectSenderPrivate::MObjectSenderPrivate(MObjectSender *q)
    : q_ptr(q)
    , stallTimeout(MNetworkRequestManager::defaultStallTimeout())
{
    if (TolvoProcess *app = TolvoProcess::instance())
        apiURL = app->baseAPIURL();
}

MObjectSender::State MObjectSenderPrivate::state() const
{
    return MObjectSender::State(senderState.load());
}

// Compare-and-swap loop. On a lost race, compare_exchange_weak reloads old, so the checks run
// again against the real current state. An unchanged state, or any state after ShutDown, returns
// without a signal, which makes ShutDown final. stateChanged carries the value that was actually
// replaced.
void MObjectSenderPrivate::setState(MObjectSender::State state)
{
    Q_Q(MObjectSender);
    int old = senderState.load();
    do {
        if (old == state || old == MObjectSender::ShutDown)
            return;
    } while (!senderState.compare_exchange_weak(old, state));
    emit q->stateChanged(MObjectSender::State(old), state);
}

// Does nothing when already resumed, running or shut down. It clears both reasons for a pause and
// cancels a waiting service retry. The tick timer is made once, owned by q. The state becomes
// Resumed, and the next handleTransfers() turns that into Running.
void MObjectSenderPrivate::_resume()
{
    Q_Q(MObjectSender);
    const MObjectSender::State current = state();
    if (current == MObjectSender::Resumed || current == MObjectSender::Running ||
        current == MObjectSender::ShutDown)
        return;
    pausedForAuthorization = false;
    waitingForService = false;
    if (serviceRetry)
        serviceRetry->stop();
    if (!timer) {
        timer = new QTimer(q);
        timer->setInterval(TickInterval);
        QObject::connect(timer, &QTimer::timeout, q, &MObjectSender::handleTransfers);
    }
    timer->start();
    setState(MObjectSender::Resumed);
}

// setState() ignores this after ShutDown, so a late pause cannot bring a shut-down engine back.
void MObjectSenderPrivate::_pause()
{
    if (timer)
        timer->stop();
    setState(MObjectSender::Paused);
}

// The flag is set after _pause(). The sign-in handlers in start() resume only a sender paused this
// way, not one paused by its owner.
void MObjectSenderPrivate::pauseForAuthorization()
{
    _pause();
    pausedForAuthorization = true;
}

// The transfer is stored in the given waiting state and announced again as scheduled. Only the
// first call of an outage pauses the engine, grows the delay and arms the single-shot retry. That
// retry resumes only if the engine is still waiting, because pause() clears the flag.
void MObjectSenderPrivate::waitForService(MObjectTransfer transfer, int waitingState)
{
    Q_Q(MObjectSender);
    transfer.setState(waitingState);
    transfer.save();
    emit q->transferScheduled(transfer);
    // Already waiting, or paused by its owner or for a sign-in: whoever resumes it then.
    if (waitingForService || state() == MObjectSender::Paused)
        return;
    qCInfo(lcCoreTransfers) << "The service cannot be reached: transfers wait for it";
    waitingForService = true;
    _pause();
    serviceRetryDelay = serviceRetryDelay == 0 ? FirstServiceRetryDelay
                                               : qMin(serviceRetryDelay * 2, MaxServiceRetryDelay);
    if (!serviceRetry) {
        serviceRetry = new QTimer(q);
        serviceRetry->setSingleShot(true);
        QObject::connect(serviceRetry, &QTimer::timeout, q, [this] {
            if (waitingForService)
                _resume();
        });
    }
    serviceRetry->start(serviceRetryDelay);
}

// Resets the delay, so the next outage starts again from 2000 ms.
void MObjectSenderPrivate::serviceReachable()
{
    serviceRetryDelay = 0;
    if (waitingForService)
        _resume();
}

// Takes and starts stored transfers until the limit is reached, the store is empty or the engine
// is paused or shut down.
void MObjectSenderPrivate::handleTransfers()
{
    // The group's scheduling kicks again once it is done.
    if (groupsBeingScheduled.load() > 0)
        return;
    // The state is checked again on each pass, because starting a transfer can pause the engine,
    // for example for a sign-in or a missing service.
    const auto runnable = [this] {
        const MObjectSender::State current = state();
        return current != MObjectSender::Paused && current != MObjectSender::ShutDown;
    };
    while (runnable() && q_func()->activeTransfersCount() < maxConcurrentTransfers.load()) {
        bool found = false;
        MObjectTransfer transfer = MObjectTransfer::takeNext(&found);
        if (!found)
            break;
        bool started = false;
        // An upload that already sent a chunk goes on from its first missing chunk. With none
        // missing, it goes straight to the commit.
        if (transfer.transferRequest().direction() == Tolvo::Upload &&
            transfer.lastUploadedChunk() >= 0) {
            const QVector<int> missing = transfer.missingChunks();
            started =
                missing.isEmpty() ? commitUpload(transfer) : uploadChunk(transfer, missing.first());
        } else {
            started = startTransfer(transfer);
        }
        if (started)
            continue;
        // Not started: the stored copy says why. While the engine is still Resumed, a transfer
        // that is not in Error is announced as scheduled again. An Error is logged.
        const MObjectTransfer stored = MObjectTransfer::fromIdentifier(transfer.identifier());
        if (state() == MObjectSender::Resumed && stored.state() != MObjectTransfer::Error)
            emit q_func()->transferScheduled(stored);
        else if (stored.state() == MObjectTransfer::Error)
            qCCritical(lcCoreTransfers)
                << "There was an error starting transfer from"
                << transfer.transferRequest().sourcePath() << "to"
                << transfer.transferRequest().destinationPath() << "error" << stored.errorCode();
    }
    // Only the first pass after a resume moves Resumed to Running. Running is left as it is.
    if (state() == MObjectSender::Resumed)
        setState(MObjectSender::Running);
    // Checkpoints the queue at most once every 1000 ms. The first call checkpoints at once,
    // because the timer starts invalid.
    if (!lastCheckpoint.isValid() || lastCheckpoint.hasExpired(CheckpointInterval)) {
        lastCheckpoint.start();
        if (MObjectStatesQueue *queue = MObjectStatesQueue::applicationQueue())
            queue->checkpoint();
    }
}

bool MObjectSenderPrivate::startTransfer(MObjectTransfer transfer)
{
    return transfer.transferRequest().direction() == Tolvo::Upload ? startUpload(transfer)
                                                                   : startDownload(transfer);
}

// Runs on the object's thread after shutdown() has already set ShutDown. It stops both timers,
// cuts listeners and manager replies, pauses every flight and every queued transfer, and then
// shuts the managers down.
void MObjectSenderPrivate::_shutdown()
{
    Q_Q(MObjectSender);
    if (timer)
        timer->stop();
    if (stallTimer)
        stallTimer->stop();
    // Keep stateChanged and shutdownCompleted for the owner.
    const auto disconnectAll = [q](auto signal) {
        QObject::disconnect(q, signal, nullptr, nullptr);
    };
    disconnectAll(&MObjectSender::transferScheduled);
    disconnectAll(&MObjectSender::transferStarted);
    disconnectAll(&MObjectSender::transferProgressed);
    disconnectAll(&MObjectSender::transferPaused);
    disconnectAll(&MObjectSender::transferGroupScheduled);
    disconnectAll(&MObjectSender::transferGroupMembersSaved);
    disconnectAll(&MObjectSender::transferGroupStarted);
    disconnectAll(&MObjectSender::transferGroupProgressed);
    disconnectAll(&MObjectSender::transferGroupPaused);
    disconnectAll(&MObjectSender::transferFinished);
    disconnectAll(&MObjectSender::transferGroupFinished);
    for (const QMetaObject::Connection &connection : qAsConst(managerConnections))
        QObject::disconnect(connection);
    managerConnections.clear();

    // Work in flight stops where it is, paused; the store runs it again at the next start.
    QList<qint64> running;
    {
        QMutexLocker locker(&mutex);
        running = flights.keys();
    }
    // Each flight is stored as paused, not resumable, before its request is aborted.
    for (qint64 transferId : qAsConst(running)) {
        pauseTransfer(transferId, false);
        abortFlight(transferId);
    }

    // Paused in one transaction: a folder of thousands queued just before the quit is stored
    // in time, where a transaction each could outlast the shut-down's deadline.
    QList<MObjectTransfer> waiting;
    // Takes every remaining transfer from the store and marks it Paused in memory, then writes
    // them all in the single saveAll() below.
    for (;;) {
        bool found = false;
        MObjectTransfer transfer = MObjectTransfer::takeNext(&found);
        if (!found)
            break;
        transfer.setState(MObjectTransfer::Paused);
        waiting.append(transfer);
    }
    MObjectTransfer::saveAll(waiting);
    if (jsonRequestManager)
        jsonRequestManager->shutdown();
    if (networkRequestManager)
        networkRequestManager->shutdown();
    // When start() never ran, there are no managers to report completion, so the sender reports it
    // itself. Otherwise the managers' shutdownCompleted, wired in start(), carries it.
    if (!jsonRequestManager && !networkRequestManager)
        emit q->shutdownCompleted();
}

MObjectSender::MObjectSender(QObject *parent)
    : QObject(parent)
    , d_ptr(new MObjectSenderPrivate(this))
{
    qRegisterMetaType<MObjectSender::State>("MObjectSender::State");
    // Keeps a thread pool that runs it from deleting it after run().
    setAutoDelete(false);
    Q_D(MObjectSender);
    // Queued, so that a group's signal always reaches listeners after its member's.
    connect(
        this, &MObjectSender::transferStarted, this,
        [d](const MObjectTransfer &transfer) { d->memberStarted(transfer); }, Qt::QueuedConnection);
    connect(
        this, &MObjectSender::transferProgressed, this,
        [d](const MObjectTransfer &transfer) { d->memberProgressed(transfer); },
        Qt::QueuedConnection);
    connect(
        this, &MObjectSender::transferFinished, this,
        [d](const MObjectTransfer &transfer) { d->memberFinished(transfer); },
        Qt::QueuedConnection);
}

MObjectSender::~MObjectSender() = default;

// The transfer is saved before it is announced, so listeners can find it in the store.
MObjectTransfer MObjectSender::scheduleTransfer(const MObjectTransferRequest &request)
{
    MObjectTransfer transfer = scheduledTransfer(request);
    transfer.save();
    emit transferScheduled(transfer);
    return transfer;
}

// All requests are saved in one saveAll() before any of them is announced.
QList<MObjectTransfer>
MObjectSender::scheduleTransfers(const QList<MObjectTransferRequest> &requests)
{
    QList<MObjectTransfer> transfers;
    transfers.reserve(requests.size());
    for (const MObjectTransferRequest &request : requests)
        transfers.append(scheduledTransfer(request));
    MObjectTransfer::saveAll(transfers);
    for (const MObjectTransfer &transfer : qAsConst(transfers))
        emit transferScheduled(transfer);
    return transfers;
}

// A null userData leaves the request's own user data untouched.
MObjectTransfer MObjectSender::scheduleTransfer(const QString &source, const QString &destination,
                                                int direction, const QVariant &userData)
{
    MObjectTransferRequest request(source, destination, direction);
    if (!userData.isNull())
        request.setUserData(userData);
    return scheduleTransfer(request);
}

// While groupsBeingScheduled is above zero, handleTransfers() returns at once, so no member can
// start before the group is announced. The group is saved first, then carried by every member. The
// counter drops only after transferGroupScheduled, and a queued kick then restarts scheduling.
MObjectTransferGroup
MObjectSender::scheduleTransferGroup(const QList<MObjectTransferRequest> &requests,
                                     const MObjectTransferRequest &groupRequest,
                                     const QString &humanReadableIdentifier)
{
    Q_D(MObjectSender);
    ++d->groupsBeingScheduled;
    MObjectTransferGroup group;
    group.setHumanReadableIdentifier(humanReadableIdentifier);
    group.setTransferRequest(groupRequest);
    group.setState(MObjectTransfer::Scheduled);
    group.save();
    QList<MObjectTransfer> transfers;
    transfers.reserve(requests.size());
    for (const MObjectTransferRequest &request : requests) {
        MObjectTransfer transfer = scheduledTransfer(request);
        transfer.setGroup(group);
        transfers.append(transfer);
    }
    // One transaction for the whole group: a folder of thousands of files is queued at once.
    MObjectTransfer::saveAll(transfers);
    emit transferGroupMembersSaved(group);
    for (MObjectTransfer &transfer : transfers)
        group.addTransfer(transfer);
    group.save();
    // Announced before any member can start: called from a thread of the pool, both reach
    // their listeners queued, in the order they were sent.
    emit transferGroupScheduled(group);
    --d->groupsBeingScheduled;
    QMetaObject::invokeMethod(
        this, [d] { d->kick(); }, Qt::QueuedConnection);
    return group;
}

// This and the other transfer and group controls below pass only the identifier, and run on the
// object's thread.
void MObjectSender::pauseTransfer(const MObjectTransfer &transfer)
{
    const qint64 id = transfer.identifier();
    QMetaObject::invokeMethod(
        this, [this, id] { d_func()->pauseTransfer(id, true); }, Qt::QueuedConnection);
}

void MObjectSender::cancelTransfer(const MObjectTransfer &transfer)
{
    const qint64 id = transfer.identifier();
    QMetaObject::invokeMethod(
        this, [this, id] { d_func()->cancelTransfer(id); }, Qt::QueuedConnection);
}

void MObjectSender::resumeTransfer(const MObjectTransfer &transfer)
{
    const qint64 id = transfer.identifier();
    QMetaObject::invokeMethod(
        this, [this, id] { d_func()->resumeTransfer(id); }, Qt::QueuedConnection);
}

void MObjectSender::pauseGroup(const MObjectTransferGroup &group)
{
    const qint64 id = group.identifier();
    QMetaObject::invokeMethod(
        this, [this, id] { d_func()->pauseGroup(id); }, Qt::QueuedConnection);
}

void MObjectSender::resumeGroup(const MObjectTransferGroup &group)
{
    const qint64 id = group.identifier();
    QMetaObject::invokeMethod(
        this, [this, id] { d_func()->resumeGroup(id); }, Qt::QueuedConnection);
}

void MObjectSender::cancelGroup(const MObjectTransferGroup &group)
{
    const qint64 id = group.identifier();
    QMetaObject::invokeMethod(
        this, [this, id] { d_func()->cancelGroup(id); }, Qt::QueuedConnection);
}

MObjectSender::State MObjectSender::state() const
{
    return d_func()->state();
}

bool MObjectSender::isPaused() const
{
    return state() == Paused;
}

// The number of flights, read under the mutex shared with the flight bookkeeping.
int MObjectSender::activeTransfersCount() const
{
    Q_D(const MObjectSender);
    QMutexLocker locker(&d->mutex);
    return d->flights.size();
}

int MObjectSender::maxConcurrentTransfers() const
{
    return d_func()->maxConcurrentTransfers.load();
}

// The new limit is read by the next handleTransfers(). Flights already above it go on.
void MObjectSender::setMaxConcurrentTransfers(int count)
{
    d_func()->maxConcurrentTransfers.store(count);
}

int MObjectSender::stallTimeout() const
{
    return d_func()->stallTimeout.load();
}

void MObjectSender::setStallTimeout(int milliseconds)
{
    d_func()->stallTimeout.store(milliseconds);
}

void MObjectSender::run()
{
    resume();
}

// Without a connection type, the call runs at once on the object's own thread and is queued from
// any other thread.
void MObjectSender::resume()
{
    QMetaObject::invokeMethod(this, [this] { d_func()->_resume(); });
}

void MObjectSender::pause()
{
    QMetaObject::invokeMethod(this, [this] {
        Q_D(MObjectSender);
        // Paused by its owner: it stays so until resumed, service or not.
        d->waitingForService = false;
        d->_pause();
    });
}

void MObjectSender::shutdown()
{
    Q_D(MObjectSender);
    // ShutDown is set at once from the caller's thread, so runnable() and _resume() stop before
    // _shutdown() gets its turn.
    d->setState(ShutDown);
    const bool invoked = QMetaObject::invokeMethod(this, [d] { d->_shutdown(); });
    Q_ASSERT(invoked);
    Q_UNUSED(invoked)
}

void MObjectSender::start()
{
    Q_D(MObjectSender);
    // Both managers are children of the sender and are shut down by _shutdown().
    d->jsonRequestManager = new MJsonRequestManager(this);
    d->networkRequestManager = new MNetworkRequestManager(this);
    for (MNetworkRequestManager *manager :
         {static_cast<MNetworkRequestManager *>(d->jsonRequestManager), d->networkRequestManager}) {
        manager->adoptSettings();
        // A request that failed at the network layer is the engine's to retry: sent again
        // behind its back, a download would append its body a second time.
        manager->setResendAfterReconnection(false);
        // The engine gives up on silent flights by itself (stallTimeout()).
        manager->setStallTimeout(0);
        connect(manager, &MNetworkRequestManager::shutdownCompleted, this,
                &MObjectSender::shutdownCompleted);
    }

    MJsonRequestManager *json = d->jsonRequestManager;
    MNetworkRequestManager *plain = d->networkRequestManager;
    // Kept, so _shutdown() can cut exactly these connections to the managers.
    d->managerConnections = {
        connect(json, &MJsonRequestManager::responseObjectReady, this,
                [d](const QVariant &reply, const MNetworkRequest &request,
                    const MNetworkReply &networkReply) {
                    d->objectArrivedForRequest(reply, request, networkReply);
                }),
        connect(json, &MJsonRequestManager::decodeError, this,
                [d](const MNetworkRequest &request) { d->decodeErrorForRequest(request); }),
        connect(json, &MNetworkRequestManager::uploadProgress, this,
                [d](const MNetworkRequest &request, qint64 sent, qint64 total) {
                    d->uploadProgressSlot(request, sent, total);
                }),
        connect(json, &MNetworkRequestManager::downloadProgress, this,
                [d](const MNetworkRequest &request, const MNetworkReply &, qint64, qint64) {
                    d->answerProgressed(request);
                }),
        connect(plain, &MNetworkRequestManager::replyFinishedForRequest, this,
                [d](const MNetworkRequest &request, const MNetworkReply &reply) {
                    d->downloadFinished(request, reply);
                }),
        connect(plain, &MNetworkRequestManager::downloadProgress, this,
                [d](const MNetworkRequest &request, const MNetworkReply &reply, qint64 received,
                    qint64 total) { d->downloadProgressSlot(request, reply, received, total); })};

    // The engine stops itself when it finds nobody signed in, and goes on at the next sign-in.
    TolvoProcess *app = TolvoProcess::instance();
    if (MUserAuthManager *auth = MUserAuthManager::applicationManager()) {
        // Resumes only a sender paused for a missing sign-in. A pause by its owner outlives a
        // sign-in.
        const auto resumeAfterSignIn = [this, d] {
            if (d->pausedForAuthorization)
                resume();
        };
        connect(auth, &MUserAuthManager::authorizationSuccess, this, resumeAfterSignIn);
        connect(auth, &MUserAuthManager::authorizationRefreshed, this, resumeAfterSignIn);
    }
    // Connectivity coming back Online resets the outage delay and resumes a sender that was
    // waiting for the service.
    if (app)
        connect(app, &TolvoProcess::connectivityStatusChanged, this,
                [d](TolvoProcess::ConnectivityStatus, TolvoProcess::ConnectivityStatus current) {
                    if (current == TolvoProcess::Online)
                        d->serviceReachable();
                });
    // Checks every second for flights that have gone silent longer than stallTimeout().
    d->stallTimer = new QTimer(this);
    d->stallTimer->setInterval(1000);
    connect(d->stallTimer, &QTimer::timeout, this, [d] { d->failStalledFlights(); });
    d->stallTimer->start();
    // Runs directly, not through resume(). The wiring above is in place before the first tick.
    d->_resume();
}

void MObjectSender::handleTransfers()
{
    d_func()->handleTransfers();
}
