// A conversation started without a clear answer: read the conversations again before saying
// it failed, since the service may have made it before its answer was lost.
#include "mconversationsmanagerworker.h"

#include "corelogging.h"
#include "mactionrequest.h"
#include "muserauthmanager.h"
#include "tolvo.h"

#include <QDebug>
#include <QSet>

#include <algorithm>

namespace {

// Keys of the map kept for each start being checked: the start request's user info, and the status
// and reason of its failed answer.
const QString StartInfoKey = QStringLiteral("start");
const QString StatusKey = QStringLiteral("status");
const QString ReasonKey = QStringLiteral("reason");

// Lowercases the emails into a set, so a comparison ignores case, order and repeats: "A@x" and
// "a@x" count as one person.
QSet<QString> lowerCase(const QStringList &emails)
{
    QSet<QString> set;
    for (const QString &email : emails)
        set.insert(email.toLower());
    return set;
}

} // namespace

// The larger of newestHandedConversation and the newest key of lastMessageTimes, with 0 standing
// in for an empty map. For example, 120 handed and a last key of 150 give 150.
qlonglong MConversationsManagerWorker::newestKnownConversation() const
{
    return qMax(newestHandedConversation,
                lastMessageTimes.isEmpty() ? 0 : lastMessageTimes.lastKey());
}

// Asks for the conversation list. If no request id comes back, nothing was sent, so the failure is
// reported at once with the start's own status and reason. Otherwise the check waits under that
// request id until startsChecked() gets the listing.
void MConversationsManagerWorker::checkStartMade(const MNetworkRequest &start, int status,
                                                 const QString &reason)
{
    qCDebug(lcCoreSocial) << "MConversationsManager: start failed with" << status
                          << "- reading the conversations again";
    const QString requestId = sendAction(QVariant(), Tolvo::ListConversations);
    if (requestId.isEmpty()) {
        emit conversationStartFailed(status, reason);
        return;
    }
    startChecks[requestId].append(
        {{StartInfoKey, start.userInfo()}, {StatusKey, status}, {ReasonKey, reason}});
}

// A conversation counts as made by a start when its identifier is above the newest one known when
// the start was sent, its name matches, and its participants match the people asked for plus the
// user. A match emits conversationStarted(). A start with no match is reported as failed, with the
// status and reason it first got.
void MConversationsManagerWorker::startsChecked(const QVariantList &listed,
                                                const QList<QVariantMap> &checks)
{
    if (checks.isEmpty())
        return;
    MConversationList conversations;
    for (const QVariant &element : listed)
        conversations.append(MConversation(element.toMap()));
    const QString me = MUserAuthManager::applicationManager()->account().email();
    for (const QVariantMap &check : checks) {
        const QVariantMap start = check.value(StartInfoKey).toMap();
        const QVariantMap asked = start.value(ReqMapKey).toMap();
        // Made by this start: newer than every conversation known when it was sent, with its
        // name and its people, the user among them.
        const qlonglong newestBefore = start.value(MObjectRequestUserDataKey).toLongLong();
        const QString name = asked.value(QStringLiteral("name")).toString();
        QSet<QString> people = lowerCase(asked.value(QStringLiteral("users")).toStringList());
        // With no signed-in email, the participant set must equal the asked users alone.
        if (!me.isEmpty())
            people.insert(me.toLower());
        // The first matching conversation in the listed order wins.
        const auto made = std::find_if(
            conversations.cbegin(), conversations.cend(), [&](const MConversation &conversation) {
                if (conversation.identifier() <= newestBefore || conversation.name() != name)
                    return false;
                QStringList members;
                for (const MUserAccount &member : conversation.participants())
                    members.append(member.email());
                return lowerCase(members) == people;
            });
        if (made != conversations.cend())
            emit conversationStarted(*made);
        else
            startsFailed({check});
    }
}

// Emits one failure for each check, with the status and reason stored when the check was queued.
void MConversationsManagerWorker::startsFailed(const QList<QVariantMap> &checks)
{
    for (const QVariantMap &check : checks)
        emit conversationStartFailed(check.value(StatusKey).toInt(),
                                     check.value(ReasonKey).toString());
}
