/*
 * The conversation calls that need a signed-in user, registered through auth.addUserRoute, so each
 * handler gets the caller's UserAccount. The public post, member and main-conversation helpers
 * report failures as StoreError instead of writing replies. Handlers read ConversationStore,
 * ContactBook and AccountStore and build reply JSON with SocialReplies. The list, messages and
 * news handlers also record in NewsLedger, per device id, what that client has been given:
 * conversation ids, the last message id per conversation, contacts with their statuses, and
 * invitation ids. The news poll then reports only what that device has not been given yet.
 */
#include "conversationsapi.h"

#include "accountstore.h"
#include "authapi.h"
#include "contactbook.h"
#include "conversationstore.h"
#include "jsonbody.h"
#include "jsonreply.h"
#include "newsledger.h"
#include "requestvalues.h"
#include "router.h"
#include "socialreplies.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace {

constexpr qint64 defaultPageSize = 100;
constexpr qint64 maximumPageSize = 1000;

void sendNoConversation(httplib::Response &response)
{
    JsonReply::sendErrors(response, 404, {QStringLiteral("No such conversation of yours")});
}

// Accepts 1 to 18 decimal digits. Any such number is below 10^18 and so fits in a qint64, whose
// maximum is about 9.22 × 10^18, which means a parameter name that passes converts to an id
// without overflow.
bool isDigits(const std::string &text)
{
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

ConversationsApi::ConversationsApi(const AuthApi &auth, const AccountStore &accounts,
                                   const ContactBook &contacts, ConversationStore &conversations,
                                   NewsLedger &news, const SocialReplies &replies)
    : auth(auth)
    , accounts(accounts)
    , contacts(contacts)
    , conversations(conversations)
    , news(news)
    , replies(replies)
{}

void ConversationsApi::addRoutes(Router &router)
{
    const auto add = [this, &router](const char *method, const char *pattern, Answer answer) {
        // Binds each member answer to this object, so the route calls it on this instance with the
        // signed user.
        auth.addUserRoute(router, method, pattern, this, answer);
    };
    add("GET", R"(/api/v1/conversations)", &ConversationsApi::answerList);
    add("GET", R"(/api/v1/conversations/notifications)", &ConversationsApi::answerNews);
    add("POST", R"(/api/v1/conversations/start)", &ConversationsApi::answerStart);
    add("GET", R"(/api/v1/conversations/{id}/users)", &ConversationsApi::answerUsers);
    add("GET", R"(/api/v1/conversations/{id}/messages)", &ConversationsApi::answerMessages);
    add("POST", R"(/api/v1/conversations/{id})", &ConversationsApi::answerPost);
}

StoreError ConversationsApi::post(const UserAccount &sender, qint64 conversationId,
                                  const QString &content, const QString &sentAt,
                                  ChatMessage *message)
{
    std::vector<ChatMessage> made;
    // Wraps the single message in a one-item list. On success the store returned a message for it,
    // and the first one is handed out.
    const StoreError error = post(sender, conversationId, QStringList{content}, sentAt, &made);
    if (!error)
        *message = made.front();
    return error;
}

StoreError ConversationsApi::post(const UserAccount &sender, qint64 conversationId,
                                  const QStringList &contents, const QString &sentAt,
                                  std::vector<ChatMessage> *messages)
{
    const std::optional<Conversation> conversation = conversations.conversation(conversationId);
    // Membership is checked before the content: a former member gets 403, and a missing
    // conversation or a stranger gets 404, so an outsider never learns whether their input was
    // valid.
    if (conversation && conversation->hadMember(sender.id) && !conversation->hasMember(sender.id))
        return {403, QStringLiteral("You are no longer a member of this conversation")};
    if (!conversation || !conversation->hasMember(sender.id))
        return {404, QStringLiteral("No such conversation of yours")};
    // One empty text rejects the whole batch, and nothing is stored.
    const bool someEmpty = std::any_of(contents.begin(), contents.end(),
                                       [](const QString &content) { return content.isEmpty(); });
    // sentAt only has to parse as an ISO 8601 date; the text is passed to the store unchanged.
    if (contents.isEmpty() || someEmpty || !QDateTime::fromString(sentAt, Qt::ISODate).isValid())
        return {400, QStringLiteral("\"content\" must not be empty and \"sent_at\" must be an "
                                    "ISO 8601 date")};
    *messages = conversations.post(conversationId, sender.id, contents, sentAt);
    return {};
}

StoreError ConversationsApi::removeMember(const UserAccount &member, qint64 conversationId)
{
    // The store answering false becomes a 404.
    return conversations.removeMember(conversationId, member.id)
               ? StoreError{}
               : StoreError{404, QStringLiteral("No such group of that user")};
}

StoreError ConversationsApi::addMember(const UserAccount &user, qint64 conversationId)
{
    return conversations.addMember(conversationId, user.id)
               ? StoreError{}
               : StoreError{404, QStringLiteral("No such group without that user")};
}

StoreError ConversationsApi::mainConversationWith(const UserAccount &user, const QString &email,
                                                  qint64 *id)
{
    const std::optional<UserAccount> contact = accounts.user(email);
    // An unknown address and a non-contact get the same 404, so the reply does not show whether
    // the address has an account.
    if (!contact || !contacts.areContacts(user.id, contact->id))
        return {404, QStringLiteral("%1 is not a contact").arg(email)};
    *id = conversations.mainConversation(user.id, contact->id).id;
    return {};
}

void ConversationsApi::answerList(const UserAccount &user, const httplib::Request &request,
                                  httplib::Response &response, const RouteCaptures &)
{
    const std::vector<Conversation> mine = conversations.conversationsOf(user.id);
    QJsonArray listed;
    for (const Conversation &conversation : mine)
        listed.append(replies.conversation(conversation));
    // Marks every listed conversation as given to this device, so a later news poll does not
    // report them as new.
    news.update(auth.deviceId(request, user), [&mine](NewsLedger::Given &given) {
        for (const Conversation &conversation : mine)
            given.conversations.insert(conversation.id);
    });
    JsonReply::send(response, 200, {{QStringLiteral("conversations"), listed}});
}

void ConversationsApi::answerUsers(const UserAccount &user, const httplib::Request &,
                                   httplib::Response &response, const RouteCaptures &captures)
{
    // captures[1] is the {id} segment. An id that does not parse gets the same 404 as a
    // conversation the user is not in.
    const std::optional<qint64> id = RequestValues::capturedId(captures[1].str());
    const std::optional<Conversation> conversation =
        id ? conversations.conversation(*id) : std::nullopt;
    if (!conversation || !conversation->hasMember(user.id)) {
        sendNoConversation(response);
        return;
    }
    QJsonArray users;
    for (const qint64 userId : conversation->userIds)
        users.append(replies.user(userId));
    JsonReply::send(response, 200,
                    {{QStringLiteral("users"), users},
                     {QStringLiteral("conversation"), replies.conversation(*conversation)}});
}

void ConversationsApi::answerMessages(const UserAccount &user, const httplib::Request &request,
                                      httplib::Response &response, const RouteCaptures &captures)
{
    const std::optional<qint64> id = RequestValues::capturedId(captures[1].str());
    const std::optional<Conversation> conversation =
        id ? conversations.conversation(*id) : std::nullopt;
    if (!conversation || !conversation->hasMember(user.id)) {
        sendNoConversation(response);
        return;
    }
    const std::optional<qint64> before = RequestValues::queryCount(request, "before", 0);
    const std::optional<qint64> beforeId = RequestValues::queryCount(request, "before_id", 0);
    const std::optional<qint64> limit =
        RequestValues::queryCount(request, "limit", defaultPageSize);
    // A limit above 1000, or any value that queryCount rejects, gets 400 before the store is read.
    if (!before || !beforeId || !limit || *limit > maximumPageSize) {
        JsonReply::sendErrors(
            response, 400,
            {QStringLiteral("\"before\" must be whole seconds, \"before_id\" a message id and "
                            "\"limit\" at most %1")
                 .arg(maximumPageSize)});
        return;
    }
    const std::vector<ChatMessage> page = conversations.messages(*id, *before, *limit, *beforeId);
    QJsonArray messages;
    for (const ChatMessage &message : page)
        messages.append(replies.message(message));
    if (!page.empty()) {
        news.update(auth.deviceId(request, user), [&page, id](NewsLedger::Given &given) {
            // operator[] starts a conversation this device has not seen at 0, and std::max keeps
            // the recorded id from going down when an older page is read.
            qint64 &last = given.lastMessages[*id];
            last = std::max(last, page.front().id);
        });
    }
    JsonReply::send(response, 200,
                    {{QStringLiteral("conversation"), replies.conversation(*conversation)},
                     {QStringLiteral("messages"), messages}});
}

void ConversationsApi::answerPost(const UserAccount &user, const httplib::Request &request,
                                  httplib::Response &response, const RouteCaptures &captures)
{
    const std::optional<qint64> id = RequestValues::capturedId(captures[1].str());
    // The body is parsed before the id is checked, so invalid JSON is answered first even when the
    // id is bad.
    const std::optional<QJsonObject> json = JsonBody::object(request, response);
    if (!json)
        return;
    const QJsonValue content = json->value(QLatin1String("content"));
    const QJsonValue sentAt = json->value(QLatin1String("sent_at"));
    if (!content.isString() || !sentAt.isString()) {
        JsonReply::sendErrors(response, 400,
                              {QStringLiteral("\"content\" and \"sent_at\" must be strings")});
        return;
    }
    ChatMessage message;
    // An id that does not parse gives 404 without a store call.
    const StoreError error = id ? post(user, *id, content.toString(), sentAt.toString(), &message)
                                : StoreError{404, QStringLiteral("No such conversation")};
    if (error) {
        JsonReply::sendErrors(response, error.status, {error.message});
        return;
    }
    JsonReply::send(
        response, 200,
        {{QStringLiteral("message"), replies.message(message)},
         {QStringLiteral("conversation"), replies.conversation(*conversations.conversation(*id))}});
}

void ConversationsApi::answerStart(const UserAccount &user, const httplib::Request &request,
                                   httplib::Response &response, const RouteCaptures &)
{
    const std::optional<QJsonObject> json = JsonBody::object(request, response);
    if (!json)
        return;
    const QJsonValue emails = json->value(QLatin1String("users"));
    const QJsonValue name = json->value(QLatin1String("name"));
    // "users" must be a non-empty array, and "name" is optional but must be a string when given.
    if (!emails.isArray() || emails.toArray().isEmpty() ||
        !(name.isUndefined() || name.isString())) {
        JsonReply::sendErrors(response, 400,
                              {QStringLiteral("\"users\" must list e-mail addresses and "
                                              "\"name\" be a string")});
        return;
    }
    std::vector<qint64> members{user.id};
    for (const QJsonValue &email : emails.toArray()) {
        // Each entry is looked up before its type is checked; a non-string entry converts to empty
        // text. Any entry that is not a string or matches no account stops the call with 404,
        // before anything is created.
        const std::optional<UserAccount> member = accounts.user(email.toString());
        if (!email.isString() || !member) {
            JsonReply::sendErrors(
                response, 404,
                {QStringLiteral("Nobody has the e-mail address %1").arg(email.toString())});
            return;
        }
        // The caller is already in members, so listing oneself adds nothing.
        if (member->id != user.id)
            members.push_back(member->id);
    }
    std::sort(members.begin(), members.end());
    // Removes duplicates. User 5 listing 9, 9 and 5 gives {5, 9, 9}, which becomes {5, 9} after
    // sort and unique.
    members.erase(std::unique(members.begin(), members.end()), members.end());
    // A list naming only the caller leaves one member and gets 400.
    if (members.size() < 2) {
        JsonReply::sendErrors(response, 400, {QStringLiteral("A conversation needs someone else")});
        return;
    }
    // Two people without a name talk in their main conversation.
    const Conversation conversation = members.size() == 2 && name.toString().isEmpty()
                                          ? conversations.mainConversation(members[0], members[1])
                                          : conversations.startGroup(members, name.toString());
    JsonReply::send(response, 200,
                    {{QStringLiteral("conversation"), replies.conversation(conversation)}});
}

void ConversationsApi::answerNews(const UserAccount &user, const httplib::Request &request,
                                  httplib::Response &response, const RouteCaptures &)
{
    // "<conversation id>=<seconds>" for each conversation the client follows.
    std::map<qint64, qint64> cursors;
    std::optional<qint64> lastConversationId;
    // Only "last_conversation_id" and all-digit names count; other parameters are ignored. A
    // counted name whose value is not a whole number fails the whole poll with 400.
    for (const auto &param : request.params) {
        const std::optional<qint64> value =
            RequestValues::count(QString::fromStdString(param.second));
        const bool known = param.first == "last_conversation_id" || isDigits(param.first);
        if (known && !value) {
            JsonReply::sendErrors(response, 400,
                                  {QStringLiteral("Parameters must be whole numbers")});
            return;
        }
        if (param.first == "last_conversation_id")
            lastConversationId = value;
        else if (known)
            cursors[*RequestValues::capturedId(param.first)] = *value;
    }

    std::vector<UserAccount> contactAccounts;
    for (const qint64 contactId : contacts.contactsOf(user.id)) {
        // A contact id with no account behind it is left out.
        if (const std::optional<UserAccount> contact = accounts.user(contactId))
            contactAccounts.push_back(*contact);
    }
    // Contacts, invitations and conversations are read before news.update, so the ledger callback
    // only works on these copies.
    const std::vector<JoinInvitation> pending = contacts.pendingFor(user.id);
    const std::vector<Conversation> mine = conversations.conversationsOf(user.id);

    QJsonObject messages;
    QJsonArray newContacts;
    QJsonArray statuses;
    QJsonArray invites;
    QJsonArray newConversations;
    news.update(auth.deviceId(request, user), [&](NewsLedger::Given &given) {
        for (const auto &cursor : cursors) {
            const auto conversation =
                std::find_if(mine.begin(), mine.end(),
                             [&cursor](const Conversation &c) { return c.id == cursor.first; });
            // A cursor for a conversation the user is not in is skipped without an error.
            if (conversation == mine.end())
                continue;
            // A conversation that is new to this device starts at 0, and this reference writes
            // straight into the ledger.
            qint64 &last = given.lastMessages[cursor.first];
            const std::vector<ChatMessage> fresh =
                conversations.messagesSince(cursor.first, cursor.second, last);
            if (fresh.empty())
                continue;
            QJsonArray list;
            for (const ChatMessage &message : fresh)
                list.append(replies.message(message));
            messages.insert(QString::number(cursor.first), list);
            // Records the id of the first message returned, which messagesSince is given as the
            // last id on the next poll.
            last = fresh.front().id;
        }
        for (const UserAccount &contact : contactAccounts) {
            // The first time a contact is seen on this device, the full contact entry is sent.
            // After that, only a change in online status is sent. The status is stored every time,
            // so each change is reported once.
            if (given.contacts.insert(contact.id).second)
                newContacts.append(replies.contact(user.id, contact));
            else if (given.statuses[contact.id] != contact.onlineStatus)
                statuses.append(contact.toReplyJson());
            given.statuses[contact.id] = contact.onlineStatus;
        }
        for (const JoinInvitation &invitation : pending) {
            // Each pending invitation is reported once per device, even while it stays pending.
            if (given.invitations.insert(invitation.id).second)
                invites.append(replies.joinInvitation(invitation));
        }
        for (const Conversation &conversation : mine) {
            // The client already has those up to the id it names.
            const bool known = lastConversationId && conversation.id <= *lastConversationId;
            // A conversation at or below the id the client names is still marked as given, so it
            // is never reported later.
            if (given.conversations.insert(conversation.id).second && !known)
                newConversations.append(replies.conversation(conversation));
        }
    });
    // All five keys are always present and are empty when nothing is new.
    JsonReply::send(response, 200,
                    {{QStringLiteral("messages"), messages},
                     {QStringLiteral("contacts"), newContacts},
                     {QStringLiteral("statuses"), statuses},
                     {QStringLiteral("invites"), invites},
                     {QStringLiteral("conversations"), newConversations}});
}
