/*
 * Sends the contacts listing, user searches and e-mail invitations through one JSON request
 * manager, then sorts each answer by the action stored in its request. The same action drives both
 * the success handling and the failure handling. Invites and searches end in one success or
 * failure signal each. Listings go through a queue so that answers read at different speeds are
 * still announced in the order they arrived. A listing that fails without being refused is handed
 * to MListingRetry, whose retryDue signal calls listContacts() again.
 */
#include "mcontactsmanager.h"
#include "mcontactsmanager_p.h"

#include "corelogging.h"
#include "mactionrequest.h"
#include "mjsonrequestmanager.h"
#include "mlistingdeadline.h"
#include "mlistingretry.h"
#include "mrunaside.h"
#include "muserauthmanager.h"
#include "socialrecordtypes.h"
#include "tolvo.h"
#include "tolvoprocess.h"

#include <QDebug>
#include <QVariantList>
#include <QVariantMap>

namespace {

// Listings of this many contacts on are read on a pool thread: two thousand take a frame or
// two to read.
constexpr int LongListing = 100;

// Turns each element into an account from its map. An element that is not a map becomes an account
// built from an empty map.
QList<MUserAccount> accounts(const QVariantList &elements)
{
    QList<MUserAccount> result;
    result.reserve(elements.size());
    for (const QVariant &element : elements)
        result.append(MUserAccount(element.toMap()));
    return result;
}

} // namespace

MContactsManagerPrivate::MContactsManagerPrivate(MContactsManager *q)
    : q_ptr(q)
{}

// When mActionRequest clears ok, nothing is sent, so the caller never gets an answer or a failure
// signal.
void MContactsManagerPrivate::send(const QVariant &parameters, int action)
{
    bool ok = false;
    MNetworkRequest request = mActionRequest(parameters, action, QVariant(), &ok, false);
    // A listing that trickles in is never silent long enough to stall.
    if (action == Tolvo::ListContacts)
        request.setAnswerDeadline(mListingDeadline());
    if (ok)
        jsonManager->sendRequest(request);
}

// Only logs the code and emits nothing.
void MContactsManagerPrivate::errorForRequestSlot(const MNetworkRequest &,
                                                  QNetworkReply::NetworkError code)
{
    qCDebug(lcCoreSocial).nospace()
        << "MContactsManagerPrivate::errorForRequestSlot: error (" << int(code) << ")";
}

void MContactsManagerPrivate::responseObjectReadySlot(const QVariant &responseObject,
                                                      const MNetworkRequest &request,
                                                      const MNetworkReply &reply)
{
    Q_Q(MContactsManager);
    const QVariantMap answer = responseObject.toMap();
    // mActionRequest stores the action under ReqActionKey in the request's user info. Every branch
    // below depends on it.
    const int action = request.userInfo().toMap().value(ReqActionKey).toInt();
    const int status = reply.statusCode();
    // A 200 can still be a failure: an invite answer without an e-mail, a search answer without a
    // users list, or a cut listing is turned into a failure here.
    if (status == 200) {
        switch (action) {
        case Tolvo::InviteContact: {
            const MUserAccount account(answer.value(QStringLiteral("user")).toMap());
            // No invitation of nobody: an answer without the user is told as unreadable.
            if (account.email().isEmpty()) {
                reportFailure(request, 0, answer);
                break;
            }
            emit q->inviteSent(account.email());
            emit q->newConnection(account);
            break;
        }
        case Tolvo::ListContacts:
            // Cut short, or without its list: it says nothing of the contacts, which are not
            // emptied, and it is asked again.
            if (reply.error() != QNetworkReply::NoError ||
                answer.value(QStringLiteral("contacts")).type() != QVariant::List) {
                listingFailed(status);
                break;
            }
            // Reset as soon as a whole listing arrives, even though a long listing is only read
            // later off the main thread.
            listingRetry->reset();
            readListing(answer.value(QStringLiteral("contacts")).toList());
            break;
        case Tolvo::SearchContacts:
            // No list of users is no answer to the search: it is told as one unreadable.
            if (answer.value(QStringLiteral("users")).type() != QVariant::List) {
                reportFailure(request, 0, answer);
                break;
            }
            emit q->contactsResult(accounts(answer.value(QStringLiteral("users")).toList()),
                                   answer.value(QStringLiteral("query")).toString());
            break;
        default:
            break;
        }
    } else if (status == 404 && action == Tolvo::SearchContacts) {
        emit q->contactsResult({}, answer.value(QStringLiteral("query")).toString());
    } else if (action == Tolvo::InviteContact || action == Tolvo::SearchContacts) {
        reportFailure(request, status, answer);
    } else if (action == Tolvo::ListContacts && !MListingRetry::isRefusal(status)) {
        listingFailed(status);
    } else if (action == Tolvo::ListContacts) {
        qCDebug(lcCoreSocial) << "[MContactsManager] A contacts listing was refused with status"
                              << status;
        // A refusal is passed on with the service's first error message, so the user can be told
        // why, and it is not retried.
        listingRetry->refused(status,
                              answer.value(QStringLiteral("errors")).toList().value(0).toString());
    } else {
        qCDebug(lcCoreSocial) << "[MContactsManager] (action" << action
                              << ") response code:" << status;
        qCDebug(lcCoreSocial) << answer;
    }
}

void MContactsManagerPrivate::readListing(const QVariantList &elements)
{
    // The entry joins the queue before reading starts. A 2000-contact listing followed by a
    // 10-contact one therefore stays first: the short one is read at once but waits until the long
    // one is marked read, and then both are announced in order.
    const auto listing = std::make_shared<Listing>();
    listings.append(listing);
    if (elements.size() < LongListing) {
        listing->contacts = accounts(elements);
        listing->read = true;
        announceReadListings();
        return;
    }
    mRunAside(
        q_ptr,
        [elements = QVariantList(elements)]() mutable {
            QList<MUserAccount> contacts = accounts(elements);
            // The maps go here rather than on the main thread, unless the reply still holds them.
            elements.clear();
            return contacts;
        },
        [this, listing](QList<MUserAccount> contacts) {
            listing->contacts = std::move(contacts);
            listing->read = true;
            announceReadListings();
        });
}

void MContactsManagerPrivate::announceReadListings()
{
    Q_Q(MContactsManager);
    // Stops at the first unread entry, so finished listings behind it are held until it is read.
    while (!listings.isEmpty() && listings.first()->read)
        emit q->contactsReady(listings.takeFirst()->contacts);
}

void MContactsManagerPrivate::listingFailed(int status)
{
    qCDebug(lcCoreSocial) << "[MContactsManager] A contacts listing failed with status" << status
                          << "and is asked again";
    // The actual resend comes later, through retryDue, which is connected to listContacts().
    listingRetry->failed();
}

// Any action other than InviteContact is reported as a failed search. Only invites and searches
// reach this method.
void MContactsManagerPrivate::reportFailure(const MNetworkRequest &request, int status,
                                            const QVariantMap &answer)
{
    Q_Q(MContactsManager);
    const QVariantMap info = request.userInfo().toMap();
    const QVariantMap parameters = info.value(ReqMapKey).toMap();
    // Empty when the answer has no errors list, as in the decode-error path, which passes an empty
    // map.
    const QString reason = answer.value(QStringLiteral("errors")).toList().value(0).toString();
    qCDebug(lcCoreSocial) << "[MContactsManager] (action" << info.value(ReqActionKey).toInt()
                          << ") failed with status" << status;
    // What the user asked for, from the request: a failed answer may carry nothing.
    if (info.value(ReqActionKey).toInt() == Tolvo::InviteContact)
        emit q->inviteFailed(parameters.value(QStringLiteral("email")).toString(), status, reason);
    else
        emit q->searchFailed(parameters.value(QStringLiteral("q")).toString(), status, reason);
}

void MContactsManagerPrivate::decodeErrorSlot(const MNetworkRequest &request,
                                              const QByteArray &data, const MNetworkReply &reply)
{
    qCDebug(lcCoreSocial) << "MContactsManagerPrivate::decodeErrorSlot: data:" << data;
    const int action = request.userInfo().toMap().value(ReqActionKey).toInt();
    // An undecodable 200 is reported as status 0, the same as no answer. For example, a garbled
    // 200 on an invite gives inviteFailed(email, 0, "").
    const int status = reply.statusCode() == 200 ? 0 : reply.statusCode();
    if (action == Tolvo::InviteContact || action == Tolvo::SearchContacts)
        reportFailure(request, status, {});
    else if (action == Tolvo::ListContacts && !MListingRetry::isRefusal(status))
        listingFailed(status);
}

MContactsManager::MContactsManager(QObject *parent)
    : QObject(parent)
    , d_ptr(new MContactsManagerPrivate(this))
{
    Q_D(MContactsManager);
    // Registers the social record types before any request can be answered.
    registerSocialRecordTypes();
    d->jsonManager = new MJsonRequestManager(this);
    // An expired token is refreshed and the request sent again instead of failing.
    d->jsonManager->setRetryAuthenticatedRequests(true);
    // Each lambda captures d but uses this as its context, so its connection ends when the manager
    // is destroyed.
    connect(d->jsonManager,
            qOverload<const MNetworkRequest &, QNetworkReply::NetworkError>(
                &MNetworkRequestManager::errorForRequest),
            this, [d](const MNetworkRequest &request, QNetworkReply::NetworkError code) {
                d->errorForRequestSlot(request, code);
            });
    connect(
        d->jsonManager, &MJsonRequestManager::responseObjectReady, this,
        [d](const QVariant &object, const MNetworkRequest &request, const MNetworkReply &reply) {
            d->responseObjectReadySlot(object, request, reply);
        });
    connect(d->jsonManager, &MJsonRequestManager::decodeError, this,
            [d](const MNetworkRequest &request, const QByteArray &data,
                const MNetworkReply &reply) { d->decodeErrorSlot(request, data, reply); });
    // Parented to the manager, so it is deleted with it. The two texts are the messages shown to
    // the user while retries continue and when the listing finally fails.
    d->listingRetry = new MListingRetry(
        Tolvo::ListContacts,
        tr("Your contacts cannot be listed at the moment. Lumarin keeps trying and shows them "
           "once the service answers again."),
        tr("Your contacts could not be listed."), this);
    connect(d->listingRetry, &MListingRetry::retryDue, this, &MContactsManager::listContacts);
    // Nobody's contacts are asked for after a sign-out.
    if (MUserAuthManager *auth = MUserAuthManager::applicationManager())
        connect(auth, &MUserAuthManager::logoutPerformed, d->listingRetry, &MListingRetry::reset);
}

MContactsManager::~MContactsManager() = default;

void MContactsManager::listContacts()
{
    d_func()->send(QVariant(), Tolvo::ListContacts);
}

void MContactsManager::search(const QString &query)
{
    // The key "q" must match the one reportFailure reads to name the failed query.
    d_func()->send(QVariantMap{{QStringLiteral("q"), query}}, Tolvo::SearchContacts);
}

void MContactsManager::invite(const QString &email)
{
    // The key "email" must match the one reportFailure reads to name the failed address.
    d_func()->send(QVariantMap{{QStringLiteral("email"), email}}, Tolvo::InviteContact);
}
