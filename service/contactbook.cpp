/*
 * Keeps the contact relation as a set of id pairs and the join invitations as a list, both read
 * from and written back to the stored document "contacts". Each method but the constructor, save
 * and pendingOrNew takes the mutex for its whole run. The methods that change state (connect,
 * invite, inviteFrom, answer) call save while still holding the lock, so every change rewrites the
 * whole document. load raises nextId past every stored invitation id, so it has to run before any
 * invitation is made.
 */
#include "contactbook.h"

#include "storeddocument.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>

#include <algorithm>

namespace {

// Orders the two ids so that the key is the same whichever user is named first: pairOf(7, 3) and
// pairOf(3, 7) both give {3, 7}. This lets one set entry stand for the two-way relation, and lets
// the set drop duplicates.
std::pair<qint64, qint64> pairOf(qint64 a, qint64 b)
{
    return {std::min(a, b), std::max(a, b)};
}

} // namespace

ContactBook::ContactBook(ServiceDatabase &database)
    : database(database)
{}

bool ContactBook::load(QString *error)
{
    std::lock_guard<std::mutex> lock(mutex);
    QJsonObject json;
    // On a read failure, load returns false with the message StoredDocument left in error, and
    // nothing is added.
    if (!StoredDocument::read(database, QStringLiteral("contacts"), &json, error))
        return false;
    // Each stored pair is a two-number array. JSON numbers come back as doubles and are cast back
    // to ids, then passed through pairOf again so the lower id comes first.
    for (const QJsonValue &pair : json.value(QLatin1String("pairs")).toArray()) {
        const QJsonArray ids = pair.toArray();
        pairs.insert(pairOf(qint64(ids.at(0).toDouble()), qint64(ids.at(1).toDouble())));
    }
    for (const QJsonValue &item : json.value(QLatin1String("invitations")).toArray()) {
        const std::optional<JoinInvitation> invitation =
            JoinInvitation::fromStoredJson(item.toObject());
        // An unreadable invitation stops the load, but pairs and invitations read before it stay
        // in memory.
        if (!invitation) {
            *error = QStringLiteral("%1: an invitation is incomplete")
                         .arg(QStringLiteral("stored contacts"));
            return false;
        }
        invitations.push_back(*invitation);
        // nextId ends one past the largest stored id. For stored ids 3, 9 and 5 it becomes 10, so
        // no new invitation reuses an id.
        nextId = std::max(nextId, invitation->id + 1);
    }
    return true;
}

// Takes no lock itself, because each caller already holds the mutex, and std::mutex may not be
// locked twice by the same thread. Pairs are written as [lower, higher].
bool ContactBook::save() const
{
    QJsonArray storedPairs;
    for (const auto &pair : pairs)
        storedPairs.append(QJsonArray{pair.first, pair.second});
    QJsonArray storedInvitations;
    for (const JoinInvitation &invitation : invitations)
        storedInvitations.append(invitation.toStoredJson());
    return StoredDocument::write(database, QStringLiteral("contacts"),
                                 {{QStringLiteral("pairs"), storedPairs},
                                  {QStringLiteral("invitations"), storedInvitations}});
}

// Scans every pair and collects the other id of each pair that contains userId. The result follows
// set order, which is ascending by the lower id and then by the higher one.
std::vector<qint64> ContactBook::contactsOf(qint64 userId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<qint64> contacts;
    for (const auto &pair : pairs) {
        if (pair.first == userId)
            contacts.push_back(pair.second);
        else if (pair.second == userId)
            contacts.push_back(pair.first);
    }
    return contacts;
}

bool ContactBook::areContacts(qint64 a, qint64 b) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Lookup has to go through pairOf, because only the normalized order is stored.
    return pairs.count(pairOf(a, b)) != 0;
}

void ContactBook::connect(qint64 userId, const std::vector<qint64> &others)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const qint64 other : others) {
        // Skipping userId keeps anyone from becoming their own contact, and an existing pair is
        // absorbed by the set.
        if (other != userId)
            pairs.insert(pairOf(userId, other));
    }
    save();
}

JoinInvitation ContactBook::invite(qint64 senderId, qint64 recipientId)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A pending invitation for the same sender and recipient is returned as it stands, so calling
    // invite again does not create a second one. The document is saved either way.
    const JoinInvitation invitation = pendingOrNew(senderId, recipientId);
    save();
    return invitation;
}

void ContactBook::inviteFrom(const std::vector<qint64> &senderIds, qint64 recipientId)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const qint64 senderId : senderIds) {
        // Skips a sender who is the recipient. invite makes no such check.
        if (senderId != recipientId)
            pendingOrNew(senderId, recipientId);
    }
    save();
}

JoinInvitation ContactBook::pendingOrNew(qint64 senderId, qint64 recipientId)
{
    // Only a pending invitation in this exact direction matches. After a refusal, or for an
    // invitation going the other way, a new one with a new id is made.
    const auto pending =
        std::find_if(invitations.begin(), invitations.end(), [&](const JoinInvitation &invitation) {
            return invitation.senderId == senderId && invitation.recipientId == recipientId &&
                   invitation.isPending();
        });
    if (pending != invitations.end())
        return *pending;
    JoinInvitation invitation;
    invitation.id = nextId++;
    invitation.senderId = senderId;
    invitation.recipientId = recipientId;
    invitation.createdAt = QDateTime::currentSecsSinceEpoch();
    // New invitations are appended after the loaded ones, so the list stays in creation order.
    // pendingFor and invitationsOf keep that order.
    invitations.push_back(invitation);
    return invitation;
}

std::optional<JoinInvitation> ContactBook::invitation(qint64 userId, qint64 id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const JoinInvitation &invitation : invitations) {
        // Only the sender or the recipient gets the invitation back. Anyone else gets nullopt, the
        // same as for an unknown id.
        if (invitation.id == id &&
            (invitation.senderId == userId || invitation.recipientId == userId))
            return invitation;
    }
    return std::nullopt;
}

std::vector<JoinInvitation> ContactBook::pendingFor(qint64 recipientId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<JoinInvitation> pending;
    std::copy_if(invitations.begin(), invitations.end(), std::back_inserter(pending),
                 [recipientId](const JoinInvitation &invitation) {
                     return invitation.recipientId == recipientId && invitation.isPending();
                 });
    return pending;
}

std::vector<JoinInvitation> ContactBook::invitationsOf(qint64 userId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<JoinInvitation> found;
    std::copy_if(invitations.begin(), invitations.end(), std::back_inserter(found),
                 [userId](const JoinInvitation &invitation) {
                     return invitation.senderId == userId || invitation.recipientId == userId;
                 });
    return found;
}

StoreError ContactBook::answer(qint64 recipientId, qint64 id, bool accept,
                               JoinInvitation *invitation)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found =
        std::find_if(invitations.begin(), invitations.end(), [&](const JoinInvitation &candidate) {
            // Both the id and the recipient must match, so a sender who tries to answer their own
            // invitation gets the same 404 as for an unknown id.
            return candidate.id == id && candidate.recipientId == recipientId;
        });
    if (found == invitations.end())
        return {404, QStringLiteral("No invitation %1 was sent to you").arg(id)};
    // An invitation that was already answered is copied out so the caller can show its state, but
    // nothing changes and nothing is saved.
    if (!found->isPending()) {
        *invitation = *found;
        return {409, QStringLiteral("The invitation has been answered already")};
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (accept) {
        found->acceptedAt = now;
        // If the two are already contacts, the set ignores the duplicate pair.
        pairs.insert(pairOf(found->senderId, found->recipientId));
    } else {
        found->rejectedAt = now;
    }
    *invitation = *found;
    // Only a fresh accept or refusal reaches save.
    save();
    return {};
}
