/*
 * Keeps every conversation and chat message in memory, in two vectors loaded once from the
 * database's "conversations" document and written back whole by save after each change. One mutex
 * guards both vectors and both id counters; each public method takes it, and the private add and
 * save run only under a caller's lock. Main conversations are the one-per-pair chats that
 * mainConversation(s) make on demand, groups come from startGroup(s), and only groups take member
 * changes. Messages are appended oldest first with rising ids, and the paging readers walk them
 * from the back.
 */
#include "conversationstore.h"

#include <map>

#include "secrets.h"
#include "storeddocument.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>

#include <algorithm>

namespace {

// Number of random bytes passed to Secrets::randomHex for each new conversation's token.
constexpr int tokenBytes = 8;

} // namespace

ConversationStore::ConversationStore(ServiceDatabase &database)
    : database(database)
{}

// Fills the vectors from the stored document under the lock, and must run before any other call
// since nothing else here reads the database. Any entry that fromStoredJson rejects stops the load
// with an error, and what was read before it stays in memory. Each next id ends one above the
// highest stored id whatever the order, so stored ids 7 and 3 give a next id of 8.
bool ConversationStore::load(QString *error)
{
    std::lock_guard<std::mutex> lock(mutex);
    QJsonObject json;
    if (!StoredDocument::read(database, QStringLiteral("conversations"), &json, error))
        return false;
    for (const QJsonValue &item : json.value(QLatin1String("conversations")).toArray()) {
        const std::optional<Conversation> conversation =
            Conversation::fromStoredJson(item.toObject());
        if (!conversation) {
            *error = QStringLiteral("%1: a conversation is incomplete")
                         .arg(QStringLiteral("stored conversations"));
            return false;
        }
        conversations.push_back(*conversation);
        nextConversationId = std::max(nextConversationId, conversation->id + 1);
    }
    for (const QJsonValue &item : json.value(QLatin1String("messages")).toArray()) {
        const std::optional<ChatMessage> message = ChatMessage::fromStoredJson(item.toObject());
        if (!message) {
            *error = QStringLiteral("%1: a message is incomplete")
                         .arg(QStringLiteral("stored conversations"));
            return false;
        }
        chat.push_back(*message);
        nextMessageId = std::max(nextMessageId, message->id + 1);
    }
    return true;
}

// Serializes the whole in-memory state into one document and writes it over the stored one, so
// every change costs a full rewrite. It takes no lock itself, and every caller here holds the
// mutex while it runs. The mutating methods return without looking at its result, so their
// in-memory change stands either way.
bool ConversationStore::save() const
{
    QJsonArray storedConversations;
    for (const Conversation &conversation : conversations)
        storedConversations.append(conversation.toStoredJson());
    QJsonArray storedMessages;
    for (const ChatMessage &message : chat)
        storedMessages.append(message.toStoredJson());
    return StoredDocument::write(database, QStringLiteral("conversations"),
                                 {{QStringLiteral("conversations"), storedConversations},
                                  {QStringLiteral("messages"), storedMessages}});
}

// Sorts and dedupes the members, so {5, 2, 5} becomes {2, 5}, which is the sorted order that
// addMember's upper_bound insertion relies on. The returned reference points into the vector, so
// each caller copies it before another add can reallocate.
Conversation &ConversationStore::add(std::vector<qint64> userIds, const QString &name, bool main)
{
    std::sort(userIds.begin(), userIds.end());
    userIds.erase(std::unique(userIds.begin(), userIds.end()), userIds.end());
    Conversation conversation;
    conversation.id = nextConversationId++;
    conversation.createdAt = QDateTime::currentSecsSinceEpoch();
    conversation.updatedAt = conversation.createdAt;
    conversation.token = Secrets::randomHex(tokenBytes);
    conversation.name = name;
    conversation.userIds = userIds;
    conversation.main = main;
    conversations.push_back(conversation);
    return conversations.back();
}

// Looks first through existingMain, which locks and unlocks on its own, so the common case never
// writes. Only when no main is found does it lock again, scan again and then create and save a
// two-member main.
Conversation ConversationStore::mainConversation(qint64 a, qint64 b)
{
    if (const std::optional<Conversation> existing = existingMain(a, b))
        return *existing;
    std::lock_guard<std::mutex> lock(mutex);
    // Another thread may have made it in between.
    for (const Conversation &conversation : conversations) {
        if (conversation.main && conversation.hasMember(a) && conversation.hasMember(b))
            return conversation;
    }
    // When a equals b, the dedupe in add leaves a main with a single member.
    const Conversation made = add({a, b}, QString(), true);
    save();
    return made;
}

// Maps each other member of a's mains to its conversation, and emplace keeps the first one met
// when several mains share a member. A missing pair gets a new main that also goes into the map,
// so others of {2, 3, 2} return the same conversation for both 2s rather than making two. The
// result follows the order of others, and the document is saved once even when nothing was made.
std::vector<Conversation> ConversationStore::mainConversations(qint64 a,
                                                               const std::vector<qint64> &others)
{
    std::lock_guard<std::mutex> lock(mutex);
    // One pass over what exists, so that hundreds of pairs cost one scan and one write.
    std::map<qint64, Conversation> existing;
    for (const Conversation &conversation : conversations) {
        if (conversation.main && conversation.hasMember(a)) {
            for (const qint64 member : conversation.userIds) {
                if (member != a)
                    existing.emplace(member, conversation);
            }
        }
    }
    std::vector<Conversation> mains;
    for (const qint64 other : others) {
        const auto found = existing.find(other);
        if (found != existing.end()) {
            mains.push_back(found->second);
            continue;
        }
        mains.push_back(add({a, other}, QString(), true));
        existing.emplace(other, mains.back());
    }
    save();
    return mains;
}

// Returns a copy of the first main holding both users, taken under the lock, or nullopt when there
// is none.
std::optional<Conversation> ConversationStore::existingMain(qint64 a, qint64 b) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const Conversation &conversation : conversations) {
        if (conversation.main && conversation.hasMember(a) && conversation.hasMember(b))
            return conversation;
    }
    return std::nullopt;
}

Conversation ConversationStore::startGroup(std::vector<qint64> userIds, const QString &name)
{
    std::lock_guard<std::mutex> lock(mutex);
    const Conversation made = add(std::move(userIds), name, false);
    save();
    return made;
}

// Makes the groups in list order with consecutive ids, then one save covers them all; an empty
// list still saves.
std::vector<Conversation>
ConversationStore::startGroups(const std::vector<std::pair<QString, std::vector<qint64>>> &groups)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Conversation> made;
    for (const auto &group : groups)
        made.push_back(add(group.second, group.first, false));
    save();
    return made;
}

std::optional<Conversation> ConversationStore::conversation(qint64 id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const Conversation &conversation : conversations) {
        if (conversation.id == id)
            return conversation;
    }
    return std::nullopt;
}

// Returns copies in stored order of every conversation, main or group, whose hasMember accepts
// userId.
std::vector<Conversation> ConversationStore::conversationsOf(qint64 userId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Conversation> found;
    std::copy_if(conversations.begin(), conversations.end(), std::back_inserter(found),
                 [userId](const Conversation &c) { return c.hasMember(userId); });
    return found;
}

// Skips mains, other ids and non-members, so only a current member of a group is moved: erased
// from userIds and inserted at its sorted place in formerUserIds, which keeps that list ascending.
// It saves and bumps updatedAt only when something changed; an unknown id also gives false.
bool ConversationStore::removeMember(qint64 conversationId, qint64 userId)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (Conversation &conversation : conversations) {
        if (conversation.id != conversationId || conversation.main ||
            !conversation.hasMember(userId))
            continue;
        conversation.userIds.erase(
            std::find(conversation.userIds.begin(), conversation.userIds.end(), userId));
        conversation.formerUserIds.insert(std::upper_bound(conversation.formerUserIds.begin(),
                                                           conversation.formerUserIds.end(),
                                                           userId),
                                          userId);
        conversation.updatedAt = QDateTime::currentSecsSinceEpoch();
        save();
        return true;
    }
    return false;
}

// Inserts at upper_bound to keep userIds ascending, and drops the user from formerUserIds when
// found there, so rejoining takes them back out of that list.
bool ConversationStore::addMember(qint64 conversationId, qint64 userId)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (Conversation &conversation : conversations) {
        if (conversation.id != conversationId || conversation.main ||
            conversation.hasMember(userId))
            continue;
        conversation.userIds.insert(
            std::upper_bound(conversation.userIds.begin(), conversation.userIds.end(), userId),
            userId);
        const auto former =
            std::find(conversation.formerUserIds.begin(), conversation.formerUserIds.end(), userId);
        if (former != conversation.formerUserIds.end())
            conversation.formerUserIds.erase(former);
        conversation.updatedAt = QDateTime::currentSecsSinceEpoch();
        save();
        return true;
    }
    return false;
}

// Wraps the body in a one-item list; front() is the one message made.
ChatMessage ConversationStore::post(qint64 conversationId, qint64 senderId, const QString &body,
                                    const QString &sentAt)
{
    return post(conversationId, senderId, QStringList{body}, sentAt).front();
}

// All bodies share one creation second and get consecutive ids, and those ids are what tell a
// burst apart in paging. The matching conversation's updatedAt moves to that same second. An empty
// list still bumps it and saves, and returns no messages.
std::vector<ChatMessage> ConversationStore::post(qint64 conversationId, qint64 senderId,
                                                 const QStringList &bodies, const QString &sentAt)
{
    std::lock_guard<std::mutex> lock(mutex);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::vector<ChatMessage> made;
    for (const QString &body : bodies) {
        ChatMessage message;
        message.id = nextMessageId++;
        message.conversationId = conversationId;
        message.senderId = senderId;
        message.body = body;
        message.createdAt = now;
        message.sentAt = sentAt;
        chat.push_back(message);
        made.push_back(message);
    }
    for (Conversation &conversation : conversations) {
        if (conversation.id == conversationId)
            conversation.updatedAt = now;
    }
    save();
    return made;
}

std::vector<ChatMessage> ConversationStore::messages(qint64 conversationId, qint64 before,
                                                     qint64 limit, qint64 beforeId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<ChatMessage> page;
    // Ids follow the order of storing; seconds do not tell apart the messages of a burst.
    const auto older = [before, beforeId](const ChatMessage &message) {
        // A positive beforeId wins and before is then ignored; otherwise a before of 0 admits
        // every message.
        if (beforeId > 0)
            return message.id < beforeId;
        return before == 0 || message.createdAt < before;
    };
    // Walks from the newest and stops once limit messages are collected, so a limit of 0 or less
    // gives an empty page. Example: messages 5 to 10 in the conversation with beforeId 8 and limit
    // 2 give 7, then 6.
    for (auto it = chat.rbegin(); it != chat.rend() && qint64(page.size()) < limit; ++it) {
        if (it->conversationId == conversationId && older(*it))
            page.push_back(*it);
    }
    return page;
}

std::vector<ChatMessage> ConversationStore::messagesSince(qint64 conversationId, qint64 since,
                                                          qint64 afterId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<ChatMessage> news;
    // The scan stops at the first id not above afterId, relying on ids rising toward the back;
    // since then filters by time within what is left. An afterId of 0 scans the whole vector.
    for (auto it = chat.rbegin(); it != chat.rend() && it->id > afterId; ++it) {
        if (it->conversationId == conversationId && it->createdAt >= since)
            news.push_back(*it);
    }
    return news;
}
