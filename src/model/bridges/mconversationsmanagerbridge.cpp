/*
 * Relays each signal of the core MConversationsManager to the delegate of an
 * MOConversationsManager, translating core values into their model counterparts through
 * MOCoreValues. connectToCore wires the signals to the handlers. Each handler then asserts it runs
 * on the main thread, converts its arguments and calls the matching delegate method if the manager
 * has a delegate at that moment. Failures reach the delegate as one error built from the core's
 * status code and reason by socialRequestError. Nothing is queued or kept, so an event that
 * arrives while there is no delegate is dropped.
 */
#include "mconversationsmanagerbridge.h"

#include "mconversationsmanager.h"
#include "moconversation.h"
#include "moconversationsmanager.h"
#include "moconversationsmanagerdelegate.h"
#include "mocorevalues_p.h"
#include "mojoininvitation.h"
#include "momainthread_p.h"
#include "momessage.h"
#include "mosocialrequesterror.h"
#include "mouseraccount.h"

namespace {

// Converts each core value with wrap, keeping the order; an empty input gives an empty list. Both
// template types are deduced from the arguments, so wrap must take exactly const Core & and return
// Model.
template<class Model, class Core>
QList<Model> wrapped(const QList<Core> &values, Model (*wrap)(const Core &))
{
    QList<Model> list;
    list.reserve(values.size());
    for (const Core &value : values)
        list.append(wrap(value));
    return list;
}

} // namespace

// The manager is only stored here and is dereferenced by every handler, so it has to stay valid
// for as long as signals can arrive.
MConversationsManagerBridge::MConversationsManagerBridge(MOConversationsManager *manager)
    : m_manager(manager)
{}

// The delegate is looked up again on each call, so a delegate set or cleared later takes effect
// with the next signal. The list is converted before that check.
void MConversationsManagerBridge::handleConversationsReceived(
    const QList<MConversation> &conversations)
{
    assertMainThread();
    const auto list = wrapped(conversations, &MOCoreValues::conversationWithCXXConversation);
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidReceiveConversations(m_manager, list);
}

// The users and their conversation are converted separately, and the delegate receives the list
// first and the conversation after it.
void MConversationsManagerBridge::handleUsersReceived(const MConversation &conversation,
                                                      const QList<MUserAccount> &users)
{
    assertMainThread();
    const auto list = wrapped(users, &MOCoreValues::userAccountWithCXXUserAccount);
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidReceiveUsersForConversation(
            m_manager, list, MOCoreValues::conversationWithCXXConversation(conversation));
}

// Only the conversation's id is known on failure, so the delegate gets the number rather than a
// converted conversation.
void MConversationsManagerBridge::handleUsersListFailed(qlonglong conversationId, int status,
                                                        const QString &reason)
{
    assertMainThread();
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidFailListingUsersForConversation(
            m_manager, conversationId, socialRequestError(status, reason));
}

// Same shape as handleUsersReceived: the converted messages, then the converted conversation.
void MConversationsManagerBridge::handleMessagesReceived(const MConversation &conversation,
                                                         const QList<MMessage> &messages)
{
    assertMainThread();
    const auto list = wrapped(messages, &MOCoreValues::messageWithCXXMessage);
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidReceiveMessagesForConversation(
            m_manager, list, MOCoreValues::conversationWithCXXConversation(conversation));
}

// Both transitions are forwarded, so the delegate sees failing turn on and back off for each
// conversation id.
void MConversationsManagerBridge::handleNewestPageFailing(qlonglong conversationId, bool failing)
{
    assertMainThread();
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidChangeNewestMessagesFailingForConversation(
            m_manager, conversationId, failing);
}

// The delegate receives the message before the conversation, the reverse of the core signal's
// order.
void MConversationsManagerBridge::handleMessageSent(const MConversation &conversation,
                                                    const MMessage &message)
{
    assertMainThread();
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidSendMessageForConversation(
            m_manager, MOCoreValues::messageWithCXXMessage(message),
            MOCoreValues::conversationWithCXXConversation(conversation));
}

// The arguments are reordered for the delegate: message, then conversation id, then the combined
// error, while the core signal gives the id first.
void MConversationsManagerBridge::handleMessageSendFailed(qlonglong conversationId,
                                                          const MMessage &message, int status,
                                                          const QString &reason)
{
    assertMainThread();
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidFailSendingMessageForConversation(
            m_manager, MOCoreValues::messageWithCXXMessage(message), conversationId,
            socialRequestError(status, reason));
}

// The new conversation is converted once and handed over with the manager.
void MConversationsManagerBridge::handleConversationStarted(const MConversation &conversation)
{
    assertMainThread();
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidStartConversation(
            m_manager, MOCoreValues::conversationWithCXXConversation(conversation));
}

// No conversation exists yet on this failure, so only the error is passed on.
void MConversationsManagerBridge::handleConversationStartFailed(int status, const QString &reason)
{
    assertMainThread();
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidFailStartingConversation(
            m_manager, socialRequestError(status, reason));
}

// Fed by the core's newUserContacts signal.
void MConversationsManagerBridge::handleNewContacts(const QList<MUserAccount> &accounts)
{
    assertMainThread();
    const auto list = wrapped(accounts, &MOCoreValues::userAccountWithCXXUserAccount);
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidReceiveNewContacts(m_manager, list);
}

// Forwards the accounts as converted lists, like handleNewContacts, but to a separate delegate
// method.
void MConversationsManagerBridge::handleAccountsChangedStatus(const QList<MUserAccount> &accounts)
{
    assertMainThread();
    const auto list = wrapped(accounts, &MOCoreValues::userAccountWithCXXUserAccount);
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidReceiveChangedStatusAccounts(m_manager, list);
}

// Each invitation handler converts the core invitation through joinInvitationWithCXXJoinInvitation
// before passing it on.
void MConversationsManagerBridge::handleContactJoinInvitation(const MJoinInvitation &invitation)
{
    assertMainThread();
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidReceiveJoinInvitation(
            m_manager, MOCoreValues::joinInvitationWithCXXJoinInvitation(invitation));
}

void MConversationsManagerBridge::handleContactJoinInvitationAccepted(
    const MJoinInvitation &invitation)
{
    assertMainThread();
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidAcceptJoinInvitation(
            m_manager, MOCoreValues::joinInvitationWithCXXJoinInvitation(invitation));
}

// The invitation is passed along with the error so the delegate can tell which acceptance failed.
void MConversationsManagerBridge::handleContactJoinInvitationAcceptFailed(
    const MJoinInvitation &invitation, int status, const QString &reason)
{
    assertMainThread();
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidFailAcceptingJoinInvitation(
            m_manager, MOCoreValues::joinInvitationWithCXXJoinInvitation(invitation),
            socialRequestError(status, reason));
}

void MConversationsManagerBridge::handleContactJoinInvitationDeclined(
    const MJoinInvitation &invitation)
{
    assertMainThread();
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidDeclineJoinInvitation(
            m_manager, MOCoreValues::joinInvitationWithCXXJoinInvitation(invitation));
}

// Mirrors handleContactJoinInvitationAcceptFailed for declines.
void MConversationsManagerBridge::handleContactJoinInvitationDeclineFailed(
    const MJoinInvitation &invitation, int status, const QString &reason)
{
    assertMainThread();
    if (MOConversationsManagerDelegate *delegate = m_manager->delegate())
        delegate->conversationsManagerDidFailDecliningJoinInvitation(
            m_manager, MOCoreValues::joinInvitationWithCXXJoinInvitation(invitation),
            socialRequestError(status, reason));
}

// Uses the default connection type, so when the core emits from another thread the handlers run
// queued on the bridge's own thread. Each call adds another full set of connections, so connecting
// the same core twice delivers every event twice.
void MConversationsManagerBridge::connectToCore(MConversationsManager *core)
{
    using C = MConversationsManager;
    using B = MConversationsManagerBridge;
    connect(core, &C::conversationsReceived, this, &B::handleConversationsReceived);
    connect(core, &C::usersReceived, this, &B::handleUsersReceived);
    connect(core, &C::usersListFailed, this, &B::handleUsersListFailed);
    connect(core, &C::messagesReceived, this, &B::handleMessagesReceived);
    connect(core, &C::newestPageFailing, this, &B::handleNewestPageFailing);
    connect(core, &C::messageSent, this, &B::handleMessageSent);
    connect(core, &C::messageSendFailed, this, &B::handleMessageSendFailed);
    connect(core, &C::conversationStarted, this, &B::handleConversationStarted);
    connect(core, &C::conversationStartFailed, this, &B::handleConversationStartFailed);
    connect(core, &C::newUserContacts, this, &B::handleNewContacts);
    connect(core, &C::accountsChangedStatus, this, &B::handleAccountsChangedStatus);
    connect(core, &C::contactJoinInvitation, this, &B::handleContactJoinInvitation);
    connect(core, &C::invitationAccepted, this, &B::handleContactJoinInvitationAccepted);
    connect(core, &C::invitationAcceptFailed, this, &B::handleContactJoinInvitationAcceptFailed);
    connect(core, &C::invitationDeclined, this, &B::handleContactJoinInvitationDeclined);
    connect(core, &C::invitationDeclineFailed, this, &B::handleContactJoinInvitationDeclineFailed);
}
