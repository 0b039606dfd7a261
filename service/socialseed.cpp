/*
 * Registers a POST route that fills an existing user's social graph. It makes or reuses contact
 * accounts, links them to the user, adds pending invitations from people who are not contacts, and
 * starts group conversations. peopleFrom turns the body's listed and generated people into one
 * list. The handler then creates any missing accounts with a fixed password and passes the
 * resulting ids to ContactBook and ConversationStore. Groups are built from both named members and
 * generated pairs of contacts. Every count is checked against MaximumCount before any account is
 * created, so a 400 or 404 answer creates no accounts.
 */
#include "socialseed.h"

#include "accountstore.h"
#include "contactbook.h"
#include "conversationstore.h"
#include "jsonbody.h"
#include "jsonreply.h"
#include "requestvalues.h"
#include "router.h"

#include <QJsonArray>

#include <map>

namespace {

// Far more than a test or a benchmark needs; a typo does not fill the disk.
const qint64 MaximumCount = 5000;
// Every account this route creates gets this password, so a test can sign in as any seeded contact
// or inviter.
const QString SeedPassword = QStringLiteral("seed-password");

// One person to seed as a contact; firstName and lastName stay empty when the body leaves them
// out.
struct Person
{
    QString email;
    QString firstName;
    QString lastName;
};

// The people a body names: its "contacts" list, then "contact_count" generated ones.
std::optional<std::vector<Person>> peopleFrom(const QJsonObject &json, QString *error)
{
    std::vector<Person> people;
    // A missing or non-array "contacts" reads as an empty array, so the list can be purely
    // generated.
    for (const QJsonValue &value : json.value(QLatin1String("contacts")).toArray()) {
        const QJsonObject person = value.toObject();
        const QString email = person.value(QLatin1String("email")).toString();
        // An entry that is not an object reads as an empty object and fails here as well; the
        // first bad entry rejects the whole body.
        if (email.isEmpty()) {
            *error = QStringLiteral("each of \"contacts\" needs an \"email\"");
            return std::nullopt;
        }
        people.push_back({email, person.value(QLatin1String("first_name")).toString(),
                          person.value(QLatin1String("last_name")).toString()});
    }
    // An absent key means zero; a present one must pass RequestValues::count, and a rejected value
    // takes the same error as one above the limit.
    const std::optional<qint64> count =
        json.contains(QLatin1String("contact_count"))
            ? RequestValues::count(json.value(QLatin1String("contact_count")))
            : std::optional<qint64>(0);
    // Checked after the listed contacts, so a missing email is reported in preference to a bad
    // count.
    if (!count || *count > MaximumCount) {
        *error =
            QStringLiteral("\"contact_count\" must be an integer from 0 to %1").arg(MaximumCount);
        return std::nullopt;
    }
    // Generated people are numbered from 1. For example, i = 7 gives the local part seed-7 and the
    // last name "Contact 0007", the number zero-padded to four digits.
    for (qint64 i = 1; i <= *count; ++i)
        people.push_back({QStringLiteral("seed-%1@contacts.kerlo.local").arg(i),
                          QStringLiteral("Seed"),
                          QStringLiteral("Contact %1").arg(i, 4, 10, QChar('0'))});
    // Listed contacts come first and generated ones after; the route matches each against existing
    // accounts by email.
    return people;
}

} // namespace

// Keeps references to the three stores; the route lambda captures this, so the object must live as
// long as the router.
SocialSeed::SocialSeed(AccountStore &accounts, ContactBook &contacts,
                       ConversationStore &conversations)
    : accounts(accounts)
    , contacts(contacts)
    , conversations(conversations)
{}

void SocialSeed::addRoutes(Router &router, const std::string &prefix)
{
    // {"email", "contacts": [{"email", "first_name", "last_name"}], "contact_count",
    //  "groups": [{"name", "members": [e-mail]}], "group_count", "inviter_count"}: generated
    // groups take the user and two of the user's new contacts; generated inviters are people
    // who are no contacts and invite the user. Answers the contacts' ids and the groups'.
    router.add(
        "POST", prefix + "/social-seed",
        [this](const httplib::Request &request, httplib::Response &response,
               const RouteCaptures &) {
            // A nullopt means the body was not a JSON object; the handler returns without writing,
            // relying on JsonBody::object to have answered.
            const std::optional<QJsonObject> json = JsonBody::object(request, response);
            if (!json)
                return;
            // The owner must exist already; unlike contacts and inviters, it is never created
            // here.
            const std::optional<UserAccount> owner =
                accounts.user(json->value(QLatin1String("email")).toString());
            if (!owner) {
                JsonReply::sendErrors(response, 404,
                                      {QStringLiteral("no user has that \"email\"")});
                return;
            }
            QString error;
            // Only peopleFrom sets error, so an empty error below means the group count was the
            // fault.
            const std::optional<std::vector<Person>> people = peopleFrom(*json, &error);
            const std::optional<qint64> groupCount =
                json->contains(QLatin1String("group_count"))
                    ? RequestValues::count(json->value(QLatin1String("group_count")))
                    : std::optional<qint64>(0);
            const std::optional<qint64> inviterCount =
                json->contains(QLatin1String("inviter_count"))
                    ? RequestValues::count(json->value(QLatin1String("inviter_count")))
                    : std::optional<qint64>(0);
            // Only one message is sent: contact problems first, then the group count, then the
            // inviter count.
            if (!people || !groupCount || *groupCount > MaximumCount) {
                JsonReply::sendErrors(response, 400,
                                      {error.isEmpty() ? QStringLiteral("\"group_count\" must be "
                                                                        "an integer from 0 to %1")
                                                             .arg(MaximumCount)
                                                       : error});
                return;
            }
            if (!inviterCount || *inviterCount > MaximumCount) {
                JsonReply::sendErrors(
                    response, 400,
                    {QStringLiteral("\"inviter_count\" must be an integer from 0 to %1")
                         .arg(MaximumCount)});
                return;
            }
            std::vector<qint64> contactIds;
            // Holds the owner and every resolved contact under lower-cased email, so group members
            // named in any letter case are found without another account lookup.
            std::map<QString, qint64> idByEmail{{owner->email.toLower(), owner->id}};
            for (const Person &person : *people) {
                // An account that already has the email is reused and keeps its own names and
                // password.
                std::optional<UserAccount> user = accounts.user(person.email);
                if (!user) {
                    UserAccount made;
                    made.email = person.email;
                    made.firstName = person.firstName;
                    made.lastName = person.lastName;
                    // When createUser gives no account, the person is skipped below rather than
                    // failing the request.
                    user = accounts.createUser(made, SeedPassword);
                }
                // The owner never enters contactIds, even when listed among their own contacts.
                if (!user || user->id == owner->id)
                    continue;
                contactIds.push_back(user->id);
                idByEmail[user->email.toLower()] = user->id;
            }
            // Both stores get the whole id list at once, in the order the people were resolved.
            contacts.connect(owner->id, contactIds);
            conversations.mainConversations(owner->id, contactIds);

            std::vector<qint64> inviterIds;
            // Inviters are found or created by a fixed numbered address, so repeating the request
            // reuses the same accounts. For example, i = 3 gives the last name "Inviter 0003".
            for (qint64 i = 1; i <= *inviterCount; ++i) {
                const QString email = QStringLiteral("seed-inviter-%1@contacts.kerlo.local").arg(i);
                std::optional<UserAccount> user = accounts.user(email);
                if (!user) {
                    UserAccount made;
                    made.email = email;
                    made.firstName = QStringLiteral("Seed");
                    made.lastName = QStringLiteral("Inviter %1").arg(i, 4, 10, QChar('0'));
                    user = accounts.createUser(made, SeedPassword);
                }
                if (user && user->id != owner->id)
                    inviterIds.push_back(user->id);
            }
            // Called even with an empty list when inviter_count is 0.
            contacts.inviteFrom(inviterIds, owner->id);

            std::vector<std::pair<QString, std::vector<qint64>>> groups;
            // Named groups are added to the list before generated ones.
            for (const QJsonValue &value : json->value(QLatin1String("groups")).toArray()) {
                const QJsonObject group = value.toObject();
                // The owner always heads the member list.
                std::vector<qint64> members{owner->id};
                // Each member is looked up among the accounts seen in this request, then among all
                // accounts; an address matching neither is dropped without an error.
                for (const QJsonValue &member : group.value(QLatin1String("members")).toArray()) {
                    const auto known = idByEmail.find(member.toString().toLower());
                    if (known != idByEmail.end())
                        members.push_back(known->second);
                    else if (const std::optional<UserAccount> user =
                                 accounts.user(member.toString()))
                        members.push_back(user->id);
                }
                groups.push_back({group.value(QLatin1String("name")).toString(), members});
            }
            // Generated group i takes up to two contacts starting at index i and wrapping around.
            // With contacts [a, b, c], group 0 gets a and b, and group 2 gets c and a. With one
            // contact only k = 0 runs, and with none the group holds only the owner. Names count
            // from 1: i = 0 gives "Seed Group 0001".
            for (qint64 i = 0; i < *groupCount; ++i) {
                std::vector<qint64> members{owner->id};
                for (size_t k = 0; k < 2 && k < contactIds.size(); ++k)
                    members.push_back(contactIds[(size_t(i) + k) % contactIds.size()]);
                groups.push_back(
                    {QStringLiteral("Seed Group %1").arg(i + 1, 4, 10, QChar('0')), members});
            }
            QJsonArray groupIds;
            // All groups, named and generated, are created in one startGroups call; the reply
            // lists the ids of what it returns.
            for (const Conversation &made : conversations.startGroups(groups))
                groupIds.append(made.id);
            QJsonArray madeContacts;
            // Contact ids are answered in resolution order: the body's contacts, then the
            // generated ones.
            for (const qint64 id : contactIds)
                madeContacts.append(id);
            JsonReply::send(
                response, 200,
                {{QStringLiteral("contacts"), madeContacts}, {QStringLiteral("groups"), groupIds}});
        });
}
