// The hub's social bookkeeping: the entity of every conversation, the people of one-to-one
// conversations, and the service's news handed to them.
#include "mcsocialbook.h"

#include "mcavatars.h"
#include "mcchathost.h"
#include "mccontact.h"
#include "mcgroup.h"
#include "mcinvitationbook.h"
#include "mcshelllogging.h"
#include "mcsocialfailure.h"
#include "mocollaborationmanager.h"
#include "mocollaborationnotification.h"
#include "moconstants.h"
#include "moconversationsmanager.h"
#include "monotificationcenter.h"
#include "mouserauthenticationmanager.h"

#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

// The number of messages asked for in each history request, in sendConversationRequests.
const int HistoryPage = 100;
// The limit passed to the single listing of received invitations made in addContacts.
const int ReceivedInvitationsLimit = 1000;

// Lowercases each address into a set, so differences of order, letter case or duplicates between
// two participant lists do not count as a change.
QSet<QString> emailsOf(const QList<MOUserAccount> &people)
{
    QSet<QString> emails;
    for (const MOUserAccount &person : people)
        emails.insert(person.email().toLower());
    return emails;
}

} // namespace

// The comparison ignores case. An empty first address never matches, not even another empty one,
// so accounts without an email are never taken for one another or for the signed-in user.
bool MCSocialBook::sameEmail(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Reads the authentication manager's current account on every call, so the answer follows sign-in
// changes.
bool MCSocialBook::isSignedInAccount(const MOUserAccount &account)
{
    return sameEmail(account.email(),
                     MOUserAuthenticationManager::sharedInstance()->account().email());
}

// The constructor wires nothing. setParts must provide the invitation book and avatars before any
// contact or group is added, because addContacts and addChatRooms call them without a null test.
// start creates the conversations manager.
MCSocialBook::MCSocialBook(MCChatHost *chat, QObject *parent)
    : MCPeople(parent)
    , m_chat(chat)
{}

void MCSocialBook::setParts(MCInvitationBook *invitations, MCAvatars *avatars)
{
    m_invitations = invitations;
    m_avatars = avatars;
}

// Until this runs there is no conversations manager, and sendConversationRequests discards
// whatever is queued.
void MCSocialBook::start()
{
    m_conversationsManager = new MOConversationsManager(this);
    m_conversationsManager->setDelegate(this);
    MOCollaborationManager::sharedInstance()->notificationCenter()->addObserver(
        this, &MCSocialBook::collaborationNotification, MOCollaborationInvitesNotification);
}

MCChatSupport &MCSocialBook::chatSupport()
{
    return m_chat->chatSupport();
}

// Returns null for an unknown id. Several ids can lead to the same contact: see
// insertOrFetchEntityForConversation.
MCSocialEntity *MCSocialBook::socialEntity(qint64 conversationId) const
{
    return m_socialEntities.value(conversationId);
}

// Uses a linear search, contacts before groups, each in insertion order, so a contact whose title
// equals a group's title wins.
MCSocialEntity *MCSocialBook::entityForTitle(const QString &title) const
{
    if (title.isEmpty())
        return nullptr;
    for (MCContact *contact : m_contacts) {
        if (contact->title() == title)
            return contact;
    }
    for (MCGroup *group : m_groups) {
        if (group->title() == title)
            return group;
    }
    return nullptr;
}

// A known entity is returned as is, except that its chat room is replaced when the new
// conversation lists more participants. A reply with fewer or no people therefore never shrinks
// it. Otherwise the entity is created: an MCGroup for a group, or a contact for the first
// participant who is not the signed-in user.
MCSocialEntity *MCSocialBook::insertOrFetchEntityForConversation(const MOConversation &conversation)
{
    const qint64 key = conversation.identifier();
    if (MCSocialEntity *entity = m_socialEntities.value(key)) {
        if (conversation.participants().size() > entity->chatRoom().participants().size())
            entity->setChatRoom(conversation);
        return entity;
    }
    // Every entity is found again by its conversation: one without an identifier could never
    // be, and all of them would share one key.
    if (key < 1) {
        qCWarning(lcShell) << "[WARNING]: Unexpected conversation identifier" << key;
        return nullptr;
    }
    // An empty participant list only logs a warning; the group is still created.
    if (conversation.isGroup()) {
        if (conversation.participants().isEmpty())
            qCWarning(lcShell) << "[WARNING]: Unexpected: empty participants list";
        addChatRooms({new MCGroup(conversation, this)});
        // addChatRooms may reject and discard the new group, so the map lookup, not the new
        // pointer, gives what was registered.
        return m_socialEntities.value(key);
    }
    const QList<MOUserAccount> participants = conversation.participants();
    const auto other =
        std::find_if(participants.begin(), participants.end(),
                     [](const MOUserAccount &account) { return !isSignedInAccount(account); });
    // The conversation lists only the signed-in user, or nobody. No entity is made, and callers
    // get null.
    if (other == participants.end()) {
        qCWarning(lcShell) << "[WARNING]: Unexpected: nobody else in conversation" << key;
        return nullptr;
    }
    MOUserAccount account = *other;
    // An account with no valid main conversation adopts this one, so the new contact registers
    // under this conversation's id.
    if (account.mainConversation().identifier() < 1)
        account.setMainConversation(conversation);
    // addContacts drops the new object when its id or email is already known, so the entity used
    // is looked up afterwards rather than taken from here.
    addContacts({new MCContact(account, this)});
    // The person's main conversation may have another identifier than this one: the contact
    // registered under it stands for this conversation too, so later answers find it.
    const qint64 registered = account.mainConversation().identifier();
    // For example, a conversation 42 with a person whose main conversation is 7 puts the contact
    // under 7, and 42 is then mapped to that same contact. If nothing sits under 7, the contact
    // known by that email is used instead.
    MCSocialEntity *entity = m_socialEntities.value(registered);
    if (!entity)
        entity = contactWithEmail(account.email());
    if (entity)
        m_socialEntities.insert(key, entity);
    return entity;
}

// Emails are stored lowercased, so this lookup ignores case. An empty address finds nothing.
MCContact *MCSocialBook::contactWithEmail(const QString &email) const
{
    return email.isEmpty() ? nullptr : m_contactsByEmail.value(email.toLower());
}

void MCSocialBook::addContacts(const QList<MCContact *> &contacts)
{
    bool added = false;
    for (MCContact *contact : contacts) {
        const qint64 key = contact->identifier();
        // A contact counts as known when its main-conversation id or its email is already
        // registered.
        const bool known = m_socialEntities.contains(key) || contactWithEmail(contact->email());
        if (known) {
            // The duplicate is deleted only when this book owns it and chat support does not hold
            // it under its email. An object already handed to chat support, or owned elsewhere,
            // stays alive.
            if (contact->parent() == this &&
                m_chat->chatSupport().contactByEmail(contact->email()) != contact)
                contact->deleteLater();
            continue;
        }
        contact->setParent(this);
        contact->setEnvironment(m_chat);
        // The lambdas capture the contact. The connection uses this as context, and the contact is
        // now this book's child.
        connect(contact, &MCSocialEntity::messagesArrived, this,
                [this, contact](const QList<MOMessage> &messages) {
                    m_chat->entityMessagesArrived(contact, messages);
                });
        connect(contact, &MCSocialEntity::filesOffered, this,
                [this, contact](const QList<MOCollaboration> &offers) {
                    m_chat->entityFilesOffered(contact, offers);
                });
        // A contact with an id below 1 is still listed, indexed by email, given to chat support
        // and sent for its avatar. It is not put in the id map, gets no peer-to-peer mapping and
        // has no history queued.
        if (key >= 1)
            m_socialEntities.insert(key, contact);
        m_contacts.append(contact);
        if (!contact->email().isEmpty())
            m_contactsByEmail.insert(contact->email().toLower(), contact);
        added = true;
        if (key < 1)
            qCDebug(lcShell).noquote()
                << QStringLiteral("contact name: %1 - id: %2").arg(contact->fullName()).arg(key);
        m_chat->chatSupport().mcContactByEmail().insert(contact->email(), contact);
        m_avatars->queueAvatarRequest(contact->userAccount());
        if (key < 1) {
            qCWarning(lcShell).noquote()
                << QStringLiteral("[WARNING]: Unexpected identifier for main conversation with "
                                  "contact %1 (%2)")
                       .arg(contact->email())
                       .arg(key);
            continue;
        }
        m_p2pRecipientIdMap.insert(contact->email(), key);
        m_p2pIdRecipientMap.insert(key, contact->email());
        // The history request is only queued; sendConversationRequests sends it later, in batches.
        queueConversationRequest(ConversationRequest::Messages, key);
    }
    // One announcement per batch: a listing of hundreds re-sorts the lists once.
    if (added) {
        m_invitations->settleInvitationsFromContacts();
        emit contactsChanged();
    }
    // The first call lists received invitations once for the book's lifetime, whether or not it
    // added anything. The flag is set before the call is made.
    if (!m_receivedInvitationsListed) {
        m_receivedInvitationsListed = true;
        MOCollaborationManager::sharedInstance()->listReceivedInvitations(QString(),
                                                                          ReceivedInvitationsLimit);
    }
}

void MCSocialBook::addChatRooms(const QList<MCGroup *> &groups)
{
    bool added = false;
    for (MCGroup *group : groups) {
        const qint64 key = group->identifier();
        // Groups without a usable id, or already registered, are rejected, and are deleted when
        // this book owns them.
        if (key < 1 || m_socialEntities.contains(key)) {
            if (group->parent() == this)
                group->deleteLater();
            continue;
        }
        group->setParent(this);
        group->setEnvironment(m_chat);
        connect(group, &MCSocialEntity::messagesArrived, this,
                [this, group](const QList<MOMessage> &messages) {
                    m_chat->entityMessagesArrived(group, messages);
                });
        connect(group, &MCSocialEntity::filesOffered, this,
                [this, group](const QList<MOCollaboration> &offers) {
                    m_chat->entityFilesOffered(group, offers);
                });
        m_socialEntities.insert(key, group);
        m_groups.append(group);
        added = true;
        // Each participant who is not the signed-in user and is not yet in chat support's map gets
        // a contact object owned by this book, plus an avatar request. These objects are not added
        // to m_contacts or the id map, so they do not appear in the contact list.
        for (const MOUserAccount &participant : group->chatRoom().participants()) {
            if (isSignedInAccount(participant) ||
                m_chat->chatSupport().mcContactByEmail().value(participant.email()))
                continue;
            m_chat->chatSupport().mcContactByEmail().insert(participant.email(),
                                                            new MCContact(participant, this));
            m_avatars->queueAvatarRequest(participant);
        }
        queueConversationRequest(ConversationRequest::Messages, key);
    }
    if (added)
        emit groupsChanged();
}

// Collaborations

MCSocialEntity *MCSocialBook::entityOf(const MOCollaboration &collaboration)
{
    // Creates the conversation's entity if it is missing. The collaboration handlers below rely on
    // this before handing anything over.
    return insertOrFetchEntityForConversation(collaboration.conversation());
}

// Every collaboration's entity is made first, then addCollaborationInvite hands the list over
// grouped by conversation.
void MCSocialBook::collaborationNotification(const MOPostedNotification &notification)
{
    if (notification.name != MOCollaborationInvitesNotification)
        return;
    const QList<MOCollaboration> collaborations =
        MOCollaborationNotification(notification).collaborations();
    if (collaborations.isEmpty())
        return;
    for (const MOCollaboration &collaboration : collaborations)
        entityOf(collaboration);
    addCollaborationInvite(collaborations);
}

// Grouping keeps the order of first appearance. For example, A in 5, B in 9 and C in 5 give entity
// 5 [A, C], then entity 9 [B].
void MCSocialBook::handOverGrouped(const QList<MOCollaboration> &collaborations,
                                   void (MCSocialEntity::*receive)(const QList<MOCollaboration> &))
{
    QList<qint64> order;
    QHash<qint64, QList<MOCollaboration>> byConversation;
    for (const MOCollaboration &collaboration : collaborations) {
        entityOf(collaboration);
        const qint64 key = collaboration.conversation().identifier();
        if (!byConversation.contains(key))
            order.append(key);
        byConversation[key].append(collaboration);
    }
    for (qint64 key : qAsConst(order)) {
        // Conversations whose entity could not be made, such as an id below 1 or nobody else
        // taking part, are skipped silently.
        if (MCSocialEntity *entity = m_socialEntities.value(key))
            (entity->*receive)(byConversation.value(key));
    }
}

void MCSocialBook::addCollaborationInvite(const QList<MOCollaboration> &collaborations)
{
    handOverGrouped(collaborations, &MCSocialEntity::didListReceivedCollaborations);
}

void MCSocialBook::collaborationManagerDidSendInviteForCollaboration(
    MOCollaborationManager *, const MOCollaboration &collaboration)
{
    if (MCSocialEntity *entity = entityOf(collaboration))
        entity->didSendInviteCollaboration(collaboration);
}

void MCSocialBook::collaborationManagerDidRejectCollaboration(MOCollaborationManager *,
                                                              const MOCollaboration &collaboration)
{
    if (MCSocialEntity *entity = entityOf(collaboration))
        entity->didRejectCollaboration(collaboration);
}

void MCSocialBook::collaborationManagerDidAcceptCollaboration(MOCollaborationManager *,
                                                              const MOCollaboration &collaboration)
{
    if (MCSocialEntity *entity = entityOf(collaboration))
        entity->didAcceptCollaboration(collaboration);
}

void MCSocialBook::collaborationManagerDidFailAcceptingWithError(
    MOCollaborationManager *, const MOCollaboration &collaboration, const MOError &error)
{
    if (MCSocialEntity *entity = entityOf(collaboration))
        entity->didFailAcceptingWithError(collaboration, error);
}

void MCSocialBook::collaborationManagerDidFailSendingInviteForPath(MOCollaborationManager *,
                                                                   const QString &path,
                                                                   qint64 conversationId,
                                                                   const MOError &error)
{
    // Only an id is given, so no entity is created here. For an unknown conversation the failure
    // is dropped.
    if (MCSocialEntity *entity = m_socialEntities.value(conversationId))
        entity->didFailSendingCollaboration(path, error);
}

void MCSocialBook::collaborationManagerDidFailRejectingCollaboration(MOCollaborationManager *,
                                                                     const QString &token,
                                                                     const MOError &error)
{
    // The row said "Declined. Waiting...": it waits for the user's answer again.
    const MCChatCollaborationEntryPtr row = m_chat->chatSupport().getResponseWaitingEntry(token);
    // With no waiting row for this token there is nothing to put back.
    if (!row)
        return;
    // The row leaves the waiting set before it is marked failed. The local row keeps it usable
    // after the removal.
    m_chat->chatSupport().removeResponseWaitingEntry(row.data());
    row->setAnswerFailed(MCSocialFailure::answerNotTaken(error));
}

// The offset and limit of the listing are not used. The collaborations are handed over exactly
// like changed ones.
void MCSocialBook::collaborationManagerDidListSentInvitationsOffsetLimit(
    MOCollaborationManager *, const QList<MOCollaboration> &collaborations, qint64, qint64)
{
    handOverGrouped(collaborations, &MCSocialEntity::didListSentInvitations);
}

void MCSocialBook::collaborationManagerDidReceiveChangedCollaborations(
    MOCollaborationManager *, const QList<MOCollaboration> &collaborations)
{
    handOverGrouped(collaborations, &MCSocialEntity::didReceiveChangedCollaborations);
}

// Conversations

void MCSocialBook::conversationsManagerDidReceiveConversations(
    MOConversationsManager *, const QList<MOConversation> &conversations)
{
    // Only the people are requested at first. The entity is built when they arrive, and its
    // history is queued when the entity is registered.
    for (const MOConversation &conversation : conversations)
        queueConversationRequest(ConversationRequest::Users, conversation.identifier());
}

// A timer is started only when the queue goes from empty to one item, so at most one send is
// pending. Requests queued in the same turn go out together once control returns to the event
// loop.
void MCSocialBook::queueConversationRequest(ConversationRequest kind, qint64 conversationId)
{
    m_conversationRequests.append({kind, conversationId});
    if (m_conversationRequests.size() == 1)
        QTimer::singleShot(0, this, &MCSocialBook::sendConversationRequests);
}

void MCSocialBook::sendConversationRequests()
{
    // A sign-in with hundreds of conversations asks for each one's people and history: a few
    // at a time, so that building the requests never holds the window up.
    const int RequestsPerTurn = 20;
    // Before start there is no manager: the queue is dropped, not kept for later.
    if (!m_conversationsManager) {
        m_conversationRequests.clear();
        return;
    }
    // Requests are sent in first-in, first-out order. For example, 45 queued requests go out as
    // 20, then 20 on the next turn, then 5.
    for (int sent = 0; sent < RequestsPerTurn && !m_conversationRequests.isEmpty(); ++sent) {
        const QPair<ConversationRequest, qint64> next = m_conversationRequests.takeFirst();
        if (next.first == ConversationRequest::Users)
            m_conversationsManager->listUsersForConversationWithIdentifier(next.second);
        else
            m_conversationsManager->listMessagesOfConversationWithIdentifier(
                next.second, QDateTime(), HistoryPage);
    }
    // When the queue is not empty, the next batch is scheduled as a zero-delay timer, so the
    // window can process events between batches.
    if (!m_conversationRequests.isEmpty())
        QTimer::singleShot(0, this, &MCSocialBook::sendConversationRequests);
}

void MCSocialBook::conversationsManagerDidStartConversation(MOConversationsManager *manager,
                                                            const MOConversation &conversation)
{
    // The people of a newly started conversation are asked for at once, bypassing the queue; its
    // entity appears when they arrive.
    manager->listUsersForConversationWithIdentifier(conversation.identifier());
}

void MCSocialBook::conversationsManagerDidFailStartingConversation(MOConversationsManager *,
                                                                   const MOError &error)
{
    // MCSocialFailure::reason turns the error into the reason carried by groupCreationFailed.
    emit groupCreationFailed(MCSocialFailure::reason(error));
}

// Unlike insertOrFetchEntityForConversation, which only lets the people grow, this can also shrink
// them. For example, a group of {a, b, c} that comes back as {A, b} is replaced, while {B, a} for
// {a, b} is not.
void MCSocialBook::followGroupPeople(MCSocialEntity *entity, const MOConversation &conversation)
{
    // The conversation as the service has it now: one taken out leaves its header and its
    // people too. Some answers carry a conversation without its people: those say nothing.
    if (entity && entity->chatRoom().isGroup() && conversation.isGroup() &&
        !conversation.participants().isEmpty() &&
        emailsOf(entity->chatRoom().participants()) != emailsOf(conversation.participants()))
        entity->setChatRoom(conversation);
}

void MCSocialBook::conversationsManagerDidChangeNewestMessagesFailingForConversation(
    MOConversationsManager *, qint64 conversationId, bool failing)
{
    // Only an entity already registered under this id is told; an unknown id is ignored.
    if (MCSocialEntity *entity = m_socialEntities.value(conversationId))
        entity->setNewestMessagesFailing(failing);
}

void MCSocialBook::conversationsManagerDidReceiveUsersForConversation(
    MOConversationsManager *, const QList<MOUserAccount> &users, const MOConversation &conversation)
{
    // Order matters here: the entity is ensured, its people are followed, and only then is the
    // group's removed flag set from the same answer.
    MCSocialEntity *entity = insertOrFetchEntityForConversation(conversation);
    followGroupPeople(entity, conversation);
    // The group's people as the service has them now: the user among them was added back, the
    // user left out was taken out.
    if (auto *group = qobject_cast<MCGroup *>(entity); group && !users.isEmpty())
        group->setUserRemoved(std::none_of(users.begin(), users.end(), isSignedInAccount));
    // Peer-to-peer mappings are kept only for one-to-one conversations with a valid id.
    if (conversation.isGroup() || conversation.identifier() < 1)
        return;
    for (const MOUserAccount &user : users) {
        if (isSignedInAccount(user))
            continue;
        m_p2pRecipientIdMap.insert(user.email(), conversation.identifier());
        m_p2pIdRecipientMap.insert(conversation.identifier(), user.email());
    }
}

void MCSocialBook::conversationsManagerDidFailListingUsersForConversation(MOConversationsManager *,
                                                                          qint64 conversationId,
                                                                          const MOError &error)
{
    // A group that is not the user's any more: the user is no longer among its people.
    auto *group = qobject_cast<MCGroup *>(m_socialEntities.value(conversationId));
    // Only these two codes mark the user as removed; any other listing failure leaves the flag
    // unchanged.
    if (group && (error.code() == 403 || error.code() == 404))
        group->setUserRemoved(true);
}

void MCSocialBook::conversationsManagerDidFailSendingMessageForConversation(
    MOConversationsManager *, const MOMessage &message, qint64 conversationId, const MOError &error)
{
    // A failure for an unknown conversation is dropped, and no people are read again.
    MCSocialEntity *entity = m_socialEntities.value(conversationId);
    if (!entity)
        return;
    entity->didFailSendingMessage(message, MCSocialFailure::reason(error));
    // A group that refuses a message may have changed its people: they are read again, and
    // only that read tells whether the user is still among them (a refusal may have another
    // cause).
    if (qobject_cast<MCGroup *>(entity) && error.code() >= 400 && error.code() < 500 &&
        m_conversationsManager)
        m_conversationsManager->listUsersForConversationWithIdentifier(conversationId);
}

void MCSocialBook::conversationsManagerDidReceiveNewContacts(MOConversationsManager *,
                                                             const QList<MOUserAccount> &accounts)
{
    // Every account is wrapped as a new contact owned by this book. addContacts discards those
    // already known, by id or by email.
    QList<MCContact *> contacts;
    for (const MOUserAccount &account : accounts)
        contacts.append(new MCContact(account, this));
    addContacts(contacts);
}

void MCSocialBook::conversationsManagerDidReceiveChangedStatusAccounts(
    MOConversationsManager *, const QList<MOUserAccount> &accounts)
{
    // Only contacts already known by email are updated. Unknown accounts are ignored here, and no
    // contacts are created.
    for (const MOUserAccount &account : accounts) {
        if (MCContact *contact = contactWithEmail(account.email()))
            contact->setUserAccount(account);
    }
}

void MCSocialBook::conversationsManagerDidReceiveMessagesForConversation(
    MOConversationsManager *, const QList<MOMessage> &messages, const MOConversation &conversation)
{
    MCSocialEntity *entity = insertOrFetchEntityForConversation(conversation);
    // No entity means the id is below 1 or nobody else takes part. The messages are dropped with a
    // warning.
    if (!entity) {
        qCWarning(lcShell) << "Messages for conversation" << conversation.identifier()
                           << "have no one to go to";
        return;
    }
    followGroupPeople(entity, conversation);
    QList<MOMessage> sorted = messages;
    // The service lists newest first; messages of one second keep the order they were stored
    // in (their ids).
    std::stable_sort(sorted.begin(), sorted.end(), [](const MOMessage &a, const MOMessage &b) {
        // Earlier messages first, so the entity receives them oldest first.
        if (a.sentAt() != b.sentAt())
            return a.sentAt() < b.sentAt();
        // On a tie, ids decide only when both are nonzero. Otherwise neither message precedes, and
        // the stable sort keeps the received order. For example, ids 31 and 30 in the same second
        // give 30 first, while a message with id 0 keeps its place.
        return a.messageId() != 0 && b.messageId() != 0 && a.messageId() < b.messageId();
    });
    entity->addWrittenMessages(sorted);
}

// Join invitations

void MCSocialBook::conversationsManagerDidReceiveJoinInvitation(MOConversationsManager *,
                                                                const MOJoinInvitation &invitation)
{
    // Join invitations belong to the invitation book. Accepts and declines both arrive as update,
    // and both kinds of failure arrive as answerFailed.
    m_invitations->receive(invitation);
}

void MCSocialBook::conversationsManagerDidAcceptJoinInvitation(MOConversationsManager *,
                                                               const MOJoinInvitation &invitation)
{
    m_invitations->update(invitation);
}

void MCSocialBook::conversationsManagerDidDeclineJoinInvitation(MOConversationsManager *,
                                                                const MOJoinInvitation &invitation)
{
    m_invitations->update(invitation);
}

void MCSocialBook::conversationsManagerDidFailAcceptingJoinInvitation(
    MOConversationsManager *, const MOJoinInvitation &invitation, const MOError &error)
{
    m_invitations->answerFailed(invitation, error);
}

void MCSocialBook::conversationsManagerDidFailDecliningJoinInvitation(
    MOConversationsManager *, const MOJoinInvitation &invitation, const MOError &error)
{
    m_invitations->answerFailed(invitation, error);
}
