/*
 * Sends file-transfer invitation actions (send, accept, reject, list) to the service through its
 * own JSON request manager, and keeps two polls running. One is a waiting poll for received
 * invitations that carries the token of its last answer; the other polls changes to sent
 * invitations and carries the latest answer date seen. Every answer goes through requestFinished,
 * which first lets a listing's MListingRetry claim a failed listing, then turns a usable 200 into
 * a signal in handleSuccess and anything else into handleFailure. Each poll owns a Qt timer used
 * as a one-shot, whose delay grows with that poll's failure count; a success resets the count and
 * re-arms at the base delay. Connectivity changes start or stop both timers, a renewed service
 * answer brings a backed-off poll forward once, and shutdown() stops everything before the request
 * manager shuts down.
 */
#include "mcollaborationmanager.h"
#include "mcollaborationmanager_p.h"

#include "corelogging.h"
#include "mactionrequest.h"
#include "mjsonrequestmanager.h"
#include "mlistingdeadline.h"
#include "mlistingretry.h"
#include "mnetworkreply.h"
#include "mnetworkrequest.h"
#include "mstorageobject.h"
#include "muserauthmanager.h"
#include "socialrecordtypes.h"
#include "storageobjecttypes.h"
#include "tolvoprocess.h"

#include <QDebug>
#include <QMutexLocker>
#include <QTimerEvent>

#include <algorithm>

namespace {

// The same keys name request parameters and fields of the service's answers, so a failure handler
// can read its parameters back from the request under the key it was sent with.
const QString invitesKey = QStringLiteral("invites");
const QString tokenKey = QStringLiteral("token");
const QString limitKey = QStringLiteral("limit");
const QString offsetKey = QStringLiteral("offset");
const QString waitKey = QStringLiteral("wait");
const QString typeKey = QStringLiteral("type");
const QString inviteKey = QStringLiteral("invite");
const QString transferInvitationKey = QStringLiteral("transfer_invitation");

// In milliseconds; the back-off is capped at MaxBackOffFactor times the interval, 30000 ms with
// this default.
constexpr int DefaultPollInterval = 2000;
constexpr int MaxBackOffFactor = 15;

// A missing or non-list "invites" field gives an empty list; every entry is read as a file
// transfer.
QList<MCollaboration> collaborationsIn(const QVariantMap &body)
{
    QList<MCollaboration> list;
    const QVariantList invites = body.value(invitesKey).toList();
    for (const QVariant &invite : invites)
        list.append(MCollaboration(invite.toMap(), MCollaboration::FileTransfer));
    return list;
}

// Checked in the order accepted, rejected, revoked; an invitation with none of these, still
// pending, gives an invalid date that advanceSince skips.
QDateTime answeredAt(const MCollaboration &collaboration)
{
    if (collaboration.accepted())
        return collaboration.acceptedAt();
    if (collaboration.rejected())
        return collaboration.rejectedAt();
    if (collaboration.revoked())
        return collaboration.revokedAt();
    return QDateTime();
}

// A poll, as opposed to a listing asked for by the user.
// The service's reason for a failure: the first of its "errors", or empty.
QString firstError(const QVariantMap &body)
{
    // An absent or empty "errors" list gives value(0) an invalid QVariant, so the result is an
    // empty string.
    return body.value(QStringLiteral("errors")).toList().value(0).toString();
}

// Reads the "wait" flag of the parameters the request was built with: sendReceivedPoll sets it
// true, listReceivedInvitations sets it false.
bool isReceivedPoll(const MNetworkRequest &request)
{
    return request.userInfo().toMap().value(ReqMapKey).toMap().value(waitKey).toBool();
}

// A listing the user or the program asked for, received or sent, as opposed to a poll.
bool isListing(const MNetworkRequest &request)
{
    // SentInvitationNotifications is neither kind, so its answers skip the listing retry and go
    // straight to success or failure handling.
    const int action = request.userInfo().toMap().value(ReqActionKey).toInt();
    return action == Tolvo::SentInvitations ||
           (action == Tolvo::ReceivedInvitations && !isReceivedPoll(request));
}

// Whether a 200 answer to a change of an invitation names the invitation it stands for.
bool holdsItsObject(int action, const QVariantMap &body)
{
    // An empty map counts as absent, so an answer of "{}" under the key does not pass as the
    // invitation.
    const auto isObject = [&body](const QString &key) {
        const QVariant value = body.value(key);
        return value.type() == QVariant::Map && !value.toMap().isEmpty();
    };
    switch (action) {
    case Tolvo::SendInvitation:
    case Tolvo::RejectInvitation:
        return isObject(transferInvitationKey);
    case Tolvo::AcceptInvitation:
        return isObject(inviteKey);
    default:
        // Listings and polls are vetted elsewhere (listingFailed checks "invites"), so their 200
        // answers pass here.
        return true;
    }
}

} // namespace

// Static, so every manager in the process shares one base interval.
int MCollaborationManagerPrivate::pollInterval = DefaultPollInterval;

MCollaborationManagerPrivate::MCollaborationManagerPrivate(MCollaborationManager *q)
    : q_ptr(q)
{}

int MCollaborationManagerPrivate::delayAfter(int failures)
{
    // The delay is MListingRetry::backOff of the interval and fifteen times it (2000 and 30000 ms
    // by default) at this failure count; successes pass zero failures.
    return MListingRetry::backOff(pollInterval, pollInterval * MaxBackOffFactor, failures);
}

void MCollaborationManagerPrivate::serviceAnsweredAgain()
{
    // Once a spell of failures of each poll: a service that answers other requests while a poll
    // still fails is not polled at the pace of its other answers.
    if (shutDown)
        return;
    // A pending timer with failures means the poll is waiting out a back-off; the flag, cleared
    // only by that poll's next success, keeps this to once per spell of failures.
    if (receivedFailures > 0 && receivedTimer && !receivedBroughtForward) {
        receivedBroughtForward = true;
        stopTimer(&receivedTimer);
        sendReceivedPoll();
    }
    if (sentFailures > 0 && sentChangesTimer && !sentBroughtForward) {
        sentBroughtForward = true;
        stopTimer(&sentChangesTimer);
        sendSentChangesPoll();
    }
}

// Does nothing while a timer is already pending, so each poll has at most one timer, and nothing
// after shutdown, so no poll restarts then.
void MCollaborationManagerPrivate::armTimer(int *timerId, int failures)
{
    Q_Q(MCollaborationManager);
    if (shutDown || *timerId)
        return;
    *timerId = q->startTimer(delayAfter(failures), Qt::CoarseTimer);
}

void MCollaborationManagerPrivate::stopTimer(int *timerId)
{
    Q_Q(MCollaborationManager);
    // Zeroing the id is what lets armTimer start a new timer and what timerEvent compares against.
    if (*timerId)
        q->killTimer(*timerId);
    *timerId = 0;
}

bool MCollaborationManagerPrivate::sendAction(const QVariant &parameters, int action,
                                              const QVariant &userData)
{
    bool ok = false;
    // The deadline is set before ok is checked; an unsent request is simply dropped with it.
    MNetworkRequest request = mActionRequest(parameters, action, userData, &ok, false);
    // A listing that trickles in is never silent long enough to stall.
    if (isListing(request))
        request.setAnswerDeadline(mListingDeadline());
    if (!ok) {
        qCWarning(lcCoreSocial,
                  "(MCollaborationManager) Request for action %d not sent: not signed in, or its "
                  "token was refused.",
                  action);
        return false;
    }
    // Its answer returns later through responseObjectReady or decodeError to requestFinished.
    requestManager->sendRequest(request);
    return true;
}

void MCollaborationManagerPrivate::sendReceivedPoll()
{
    // The token of the last successful answer, read under the mutex, lets the service answer only
    // with what came after it; the first poll goes without one.
    QVariantMap parameters{{waitKey, true}, {limitKey, 1000}};
    {
        QMutexLocker locker(&mutex);
        if (!token.isEmpty())
            parameters.insert(tokenKey, token);
    }
    // A poll that cannot be sent now is tried again later, not given up.
    if (!sendAction(parameters, Tolvo::ReceivedInvitations))
        armTimer(&receivedTimer, ++receivedFailures);
}

void MCollaborationManagerPrivate::sendSentChangesPoll()
{
    QVariantMap parameters;
    // Without any answered date yet the poll goes unfiltered; advanceSince then narrows later
    // polls.
    if (since.isValid())
        parameters.insert(QStringLiteral("since"), since);
    if (!sendAction(parameters, Tolvo::SentInvitationNotifications))
        armTimer(&sentChangesTimer, ++sentFailures);
}

void MCollaborationManagerPrivate::requestFinished(const MNetworkRequest &request,
                                                   const MNetworkReply &reply,
                                                   const QVariantMap *body)
{
    // After shutdown(), answers still arriving from the request manager change no state and emit
    // nothing.
    if (shutDown)
        return;
    const int action = request.userInfo().toMap().value(ReqActionKey).toInt();
    const int status = reply.statusCode();
    // A listing failure that listingFailed schedules again ends here; a refused or successful
    // listing continues to the normal handling below.
    if (isListing(request) && listingFailed(request, reply, body))
        return;
    // Example: an AcceptInvitation answered 200 without an "invite" map goes to handleFailure with
    // status 0, which handleAcceptFailure reports like a missing answer unless 0 counts as a
    // refusal.
    if (body && status == 200 && holdsItsObject(action, *body))
        handleSuccess(action, *body);
    else if (body && status == 200)
        // Without the invitation it stands for, a 200 is told as an answer that cannot be read.
        handleFailure(action, 0, *body, request);
    else
        handleFailure(action, status, body ? *body : QVariantMap(), request);
}

bool MCollaborationManagerPrivate::listingFailed(const MNetworkRequest &request,
                                                 const MNetworkReply &reply,
                                                 const QVariantMap *body)
{
    // The body may be null when the answer could not be decoded; that case never counts as
    // success.
    const QVariantMap info = request.userInfo().toMap();
    const bool sent = info.value(ReqActionKey).toInt() == Tolvo::SentInvitations;
    MListingRetry *retry = sent ? sentListing : receivedListing;
    const int status = reply.statusCode();
    if (body && status == 200 && reply.error() == QNetworkReply::NoError &&
        body->value(invitesKey).type() == QVariant::List) {
        retry->reset();
        return false;
    }
    // A refusal is reported once through the retry object and not retried, and the caller still
    // runs handleFailure for it.
    if (MListingRetry::isRefusal(status)) {
        retry->refused(status, body ? firstError(*body) : QString());
        return false;
    }
    qCDebug(lcCoreSocial, "(MCollaborationManager) A listing failed with status %d, asked again",
            status);
    // The latest listing that failed is the one asked again.
    (sent ? sentListingParameters : receivedListingParameters) = info.value(ReqMapKey);
    // Only this path returns true, so only these failures bypass handleFailure.
    retry->failed();
    return true;
}

void MCollaborationManagerPrivate::handleSuccess(int action, const QVariantMap &body)
{
    Q_Q(MCollaborationManager);
    switch (action) {
    case Tolvo::SendInvitation:
        emit q->collaborationInviteSent(MCollaboration(body.value(transferInvitationKey).toMap(),
                                                       MCollaboration::FileTransfer));
        break;
    case Tolvo::AcceptInvitation: {
        MCollaboration collaboration(body.value(inviteKey).toMap(), MCollaboration::FileTransfer);
        collaboration.setResource(
            QVariant::fromValue(MStorageObject(body.value(QStringLiteral("object")).toMap())));
        emit q->collaborationAccepted(collaboration);
        break;
    }
    case Tolvo::RejectInvitation:
        emit q->collaborationRejected(MCollaboration(body.value(transferInvitationKey).toMap(),
                                                     MCollaboration::FileTransfer));
        break;
    // Reached by both the waiting poll and a user listing, so a successful listing also stores the
    // token and re-arms the poll.
    case Tolvo::ReceivedInvitations: {
        const QList<MCollaboration> list = collaborationsIn(body);
        receivedFailures = 0;
        receivedBroughtForward = false;
        QString newToken;
        {
            QMutexLocker locker(&mutex);
            // An answer without a token stores an empty one, so the next poll is sent without it.
            token = body.value(tokenKey).toString();
            newToken = token;
        }
        // Re-arms at the base delay; if a timer is already pending, as after a listing, armTimer
        // keeps it.
        armTimer(&receivedTimer, 0);
        // Emitted without the lock, so that a receiver may list or poll from its slot.
        if (!list.isEmpty())
            emit q->collaborationInvitationsReceived(list, newToken, body.value(limitKey).toInt());
        break;
    }
    case Tolvo::SentInvitations: {
        const QList<MCollaboration> list = collaborationsIn(body);
        for (const MCollaboration &collaboration : list) {
            if (collaboration.conversation().identifier() == 0)
                qCWarning(lcCoreSocial) << "UNEXPECTED" << collaboration.token();
        }
        sentFailures = 0;
        sentBroughtForward = false;
        // Even a listing moves the since date forward, so the change poll only reports answers
        // after what the listing showed.
        advanceSince(list);
        armTimer(&sentChangesTimer, 0);
        // Emitted even for an empty page, unlike received invitations, so a view can finish its
        // paging.
        emit q->collaborationInvitationsSent(list, body.value(offsetKey).toInt(),
                                             body.value(limitKey).toInt());
        break;
    }
    case Tolvo::SentInvitationNotifications: {
        const QList<MCollaboration> list = collaborationsIn(body);
        sentFailures = 0;
        sentBroughtForward = false;
        armTimer(&sentChangesTimer, 0);
        // An empty answer leaves since unchanged and emits nothing.
        if (!list.isEmpty()) {
            advanceSince(list);
            emit q->sentCollaborationsChanged(list);
        }
        break;
    }
    default:
        break;
    }
}

void MCollaborationManagerPrivate::handleFailure(int action, int status, const QVariantMap &body,
                                                 const MNetworkRequest &request)
{
    Q_Q(MCollaborationManager);
    switch (action) {
    case Tolvo::AcceptInvitation:
        // The user data is read back from the request, so a failure can name what accept() was
        // given.
        handleAcceptFailure(status, body,
                            request.userInfo().toMap().value(MObjectRequestUserDataKey));
        break;
    case Tolvo::ReceivedInvitations:
        // Counts poll and listing failures alike and re-arms the poll with the longer delay.
        armTimer(&receivedTimer, ++receivedFailures);
        break;
    // Only logged here; listingFailed has already scheduled a retry for failures other than
    // refusals.
    case Tolvo::SentInvitations:
        qCWarning(lcCoreSocial,
                  "(MCollaborationManager) Listing sent invitations failed with status %d", status);
        break;
    case Tolvo::SentInvitationNotifications:
        armTimer(&sentChangesTimer, ++sentFailures);
        break;
    case Tolvo::SendInvitation: {
        // From the request: a failed answer names no invitation.
        const QVariantMap parameters = request.userInfo().toMap().value(ReqMapKey).toMap();
        emit q->collaborationInviteFailed(
            parameters.value(QStringLiteral("conversation_id")).toLongLong(),
            parameters.value(QStringLiteral("object")).toString(), status);
        break;
    }
    case Tolvo::RejectInvitation:
        // The invitation is named by the request path, since reject() sends the token alone.
        emit q->collaborationRejectFailed(request.userInfo().toMap().value(ReqPathKey).toString(),
                                          status, firstError(body));
        break;
    default:
        qCWarning(lcCoreSocial, "(MCollaborationManager) Action %d failed with status %d", action,
                  status);
        break;
    }
}

void MCollaborationManagerPrivate::handleAcceptFailure(int status, const QVariantMap &body,
                                                       const QVariant &userData)
{
    Q_Q(MCollaborationManager);
    const QString type = body.value(typeKey).toString();
    MCollaboration collaboration;
    MCollaboration::Error error = MCollaboration::NoError;
    // The service no longer knows the invitation and its answer names none, so the caller's
    // collaboration is reported.
    if (status == 404 && type == QLatin1String("invitation_not_found")) {
        collaboration = userData.value<MCollaboration>();
        error = MCollaboration::NotFound;
    } else if (status == 404 && type == QLatin1String("source_not_found")) {
        // Here the answer carries the invitation, which is reported as the service now has it.
        collaboration = MCollaboration(body.value(inviteKey).toMap(), MCollaboration::FileTransfer);
        error = MCollaboration::SourceNotFound;
    } else if (status == 403 && type == QLatin1String("already_accepted")) {
        collaboration = MCollaboration(body.value(inviteKey).toMap(), MCollaboration::FileTransfer);
        error = MCollaboration::AlreadyAccepted;
    } else {
        // Any other answer, or none at all: the invitation is as it was, and may be tried again.
        // A refusal is told with the service's reason; it is not an answer that got lost.
        qCWarning(lcCoreSocial,
                  "(MCollaborationManager) Accepting an invitation failed with status %d", status);
        const bool refused = MListingRetry::isRefusal(status);
        // Example: status 0 (no answer, or a 200 without its invitation) gives NoAnswer, a
        // positive status that isRefusal rejects gives ServerError; the collaboration is reported
        // without an error code set on it.
        const MCollaboration::Error kind = refused      ? MCollaboration::Refused
                                           : status > 0 ? MCollaboration::ServerError
                                                        : MCollaboration::NoAnswer;
        emit q->collaborationAcceptError(userData.value<MCollaboration>(), kind,
                                         refused ? firstError(body) : QString());
        return;
    }
    // Only the three recognised answers set the error code on the collaboration itself.
    collaboration.setErrorCode(error);
    emit q->collaborationAcceptError(collaboration, error, QString());
}

void MCollaborationManagerPrivate::advanceSince(const QList<MCollaboration> &collaborations)
{
    // The latest date, not the last one: the service's order is not ours to rely on.
    for (const MCollaboration &collaboration : collaborations) {
        const QDateTime date = answeredAt(collaboration);
        // Example: since 10:00 and answers dated 10:05 then 10:02 leave since at 10:05; pending
        // invitations with invalid dates are skipped.
        if (date.isValid() && (!since.isValid() || date > since))
            since = date;
    }
}

MCollaborationManager::MCollaborationManager(QObject *parent)
    : QObject(parent)
    , d_ptr(new MCollaborationManagerPrivate(this))
{
    Q_D(MCollaborationManager);
    registerSocialRecordTypes();
    registerStorageObjectTypes();

    d->requestManager = new MJsonRequestManager(this);
    // Authenticated retries are on; resending after reconnection is off.
    d->requestManager->adoptSettings();
    // An expired token is refreshed and the poll sent again rather than failing it.
    d->requestManager->setRetryAuthenticatedRequests(true);
    // The polls come back by themselves; a request also held for reconnection would run twice.
    d->requestManager->setResendAfterReconnection(false);

    // Converts the decoded body to a map; a body that is not an object gives an empty map, which
    // fails the 200 checks.
    connect(d->requestManager, &MJsonRequestManager::responseObjectReady, this,
            [d](const QVariant &body, const MNetworkRequest &request, const MNetworkReply &reply) {
                const QVariantMap map = body.toMap();
                d->requestFinished(request, reply, &map);
            });
    connect(
        d->requestManager, &MJsonRequestManager::decodeError, this,
        [d](const MNetworkRequest &request, const QByteArray &data, const MNetworkReply &reply) {
            qCDebug(lcCoreSocial) << "MCollaborationManagerPrivate::decodeErrorSlot: data:" << data;
            // A null body makes requestFinished treat the answer as failed with whatever status
            // arrived.
            d->requestFinished(request, reply, nullptr);
        });
    connect(d->requestManager, &MNetworkRequestManager::shutdownCompleted, this,
            &MCollaborationManager::shutdownCompleted);
    // Each status change either starts both polls (Online) or stops them.
    connect(TolvoProcess::instance(), &TolvoProcess::connectivityStatusChanged, this,
            &MCollaborationManager::ensureRepetitiveServices);
    // Queued because the signal may come on any thread, while the timers this starts and kills
    // belong to this object's thread.
    connect(
        TolvoProcess::instance(), &TolvoProcess::serviceAnsweredAgain, this,
        [d] { d->serviceAnsweredAgain(); }, Qt::QueuedConnection);

    d->receivedListing = new MListingRetry(
        Tolvo::ReceivedInvitations,
        tr("Files offered to you cannot be listed at the moment. Lumarin keeps trying and shows "
           "them once the service answers again."),
        tr("Files offered to you could not be listed."), this);
    d->sentListing = new MListingRetry(
        Tolvo::SentInvitations,
        tr("Files you offered cannot be listed at the moment. Lumarin keeps trying and shows "
           "them once the service answers again."),
        tr("Files you offered could not be listed."), this);
    // A retry re-sends the parameters of the latest failed listing of that kind, stored by
    // listingFailed.
    connect(d->receivedListing, &MListingRetry::retryDue, this,
            [d] { d->sendAction(d->receivedListingParameters, Tolvo::ReceivedInvitations); });
    connect(d->sentListing, &MListingRetry::retryDue, this,
            [d] { d->sendAction(d->sentListingParameters, Tolvo::SentInvitations); });
    // Nobody's invitations are asked for after a sign-out.
    if (MUserAuthManager *auth = MUserAuthManager::applicationManager()) {
        connect(auth, &MUserAuthManager::logoutPerformed, d->receivedListing,
                &MListingRetry::reset);
        connect(auth, &MUserAuthManager::logoutPerformed, d->sentListing, &MListingRetry::reset);
    }
}

MCollaborationManager::~MCollaborationManager()
{
    Q_D(MCollaborationManager);
    // Replies aborted while the request manager goes must not reach this half-destroyed one.
    disconnect(d->requestManager, nullptr, this, nullptr);
}

void MCollaborationManager::shutdown()
{
    Q_D(MCollaborationManager);
    // Set first, so that armTimer refuses and requestFinished ignores answers from here on.
    d->shutDown = true;
    d->stopTimer(&d->receivedTimer);
    d->stopTimer(&d->sentChangesTimer);
    d->receivedListing->reset();
    d->sentListing->reset();
    // Last, after the timers and retries are stopped; its completion is relayed as
    // shutdownCompleted.
    d->requestManager->shutdown();
}

void MCollaborationManager::start()
{
    Q_D(MCollaborationManager);
    // With zero failures each poll first fires after the base interval; a timer already pending is
    // kept.
    d->armTimer(&d->receivedTimer, 0);
    d->armTimer(&d->sentChangesTimer, 0);
}

void MCollaborationManager::ensureRepetitiveServices(TolvoProcess::ConnectivityStatus,
                                                     TolvoProcess::ConnectivityStatus current)
{
    Q_D(MCollaborationManager);
    if (current == TolvoProcess::Online) {
        start();
        return;
    }
    // Failure counts are kept, so a poll that failed before going offline resumes with the same
    // back-off factor.
    d->stopTimer(&d->receivedTimer);
    d->stopTimer(&d->sentChangesTimer);
}

void MCollaborationManager::accept(const MCollaboration &collaboration)
{
    Q_D(MCollaborationManager);
    if (collaboration.type() != MCollaboration::FileTransfer)
        return;
    // Only a string resource, the destination path, can be sent.
    if (collaboration.resource().userType() != QMetaType::QString) {
        qCWarning(lcCoreSocial,
                  "MCollaborationManager::accept: File Transfer collaboration only support String "
                  "type resources currently");
        return;
    }
    // The collaboration travels as user data so that any failure can be reported against it.
    d->sendAction(QVariantMap{{QStringLiteral("destination_path"), collaboration.resource()},
                              {tokenKey, collaboration.token()}},
                  Tolvo::AcceptInvitation, QVariant::fromValue(collaboration));
}

void MCollaborationManager::reject(const QString &token)
{
    // The token itself is the parameter, not a map; a failure reports the request path instead.
    d_func()->sendAction(token, Tolvo::RejectInvitation);
}

void MCollaborationManager::sendTransferInvitation(const MConversation &conversation,
                                                   const QDateTime &createdAt,
                                                   const QString &objectPath,
                                                   const QString &provider)
{
    QVariantMap parameters{{QStringLiteral("conversation_id"), conversation.identifier()},
                           {QStringLiteral("object"), objectPath},
                           {QStringLiteral("created_at"), createdAt}};
    // The provider is sent only when given; conversation_id and object are what handleFailure
    // reads back if sending fails.
    if (!provider.isEmpty())
        parameters.insert(QStringLiteral("provider"), provider);
    d_func()->sendAction(parameters, Tolvo::SendInvitation);
}

void MCollaborationManager::listReceivedInvitations(MCollaboration::Type type, const QString &,
                                                    int limit)
{
    if (type != MCollaboration::FileTransfer)
        return;
    // "wait" false marks this as a listing rather than a poll, so it gets a deadline and a retry
    // on failure; the second argument is unused.
    d_func()->sendAction(QVariantMap{{waitKey, false}, {limitKey, limit}},
                         Tolvo::ReceivedInvitations);
}

void MCollaborationManager::listSentInvitations(MCollaboration::Type type, int offset, int limit)
{
    if (type != MCollaboration::FileTransfer)
        return;
    // Its answer also advances the since date and arms the sent-changes poll.
    d_func()->sendAction(QVariantMap{{offsetKey, offset}, {limitKey, limit}},
                         Tolvo::SentInvitations);
}

void MCollaborationManager::timerEvent(QTimerEvent *event)
{
    Q_D(MCollaborationManager);
    const int id = event->timerId();
    if (id == d->receivedTimer) {
        // Stopping first turns the repeating Qt timer into a one-shot and lets the poll's outcome
        // arm a fresh one.
        d->stopTimer(&d->receivedTimer);
        d->sendReceivedPoll();
    } else if (id == d->sentChangesTimer) {
        d->stopTimer(&d->sentChangesTimer);
        d->sendSentChangesPoll();
    } else {
        QObject::timerEvent(event);
    }
}
