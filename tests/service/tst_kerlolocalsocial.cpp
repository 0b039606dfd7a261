/*
 * Drives a locally started server through its HTTP API to check the social features: contact
 * invitations, user search, file-sharing invitations (including provider-linked ones),
 * conversations and messages, acting on behalf of users, avatars, refusals of bad requests,
 * survival across a restart, and bulk seeding. One KerloLocal instance is started in initTestCase
 * and stopped in cleanupTestCase, so every test slot shares its state. Each slot gets its own
 * accounts through newUser, which creates the account with a server-side helper and then signs in
 * over HTTP. Requests then go through send, get and post, which attach the client's credentials
 * and turn the answer into a Reply. befriend pairs a server-side invitation with an HTTP
 * acceptance, so a test can start from two contacts and their main conversation id.
 */
#include "kerlolocal.h"
#include "testdata.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QTest>

#include <httplib.h>

namespace {

using TestData::clientCredential;

// One HTTP exchange as the tests see it: the status, the raw body, the body parsed as a JSON
// object, and the content type.
struct Reply
{
    int status = 0; // 0: no HTTP response
    // Raw body, kept so a failing check can print it (refusals passes it to QVERIFY2).
    QByteArray body;
    const QJsonObject json; // const: lookups then give values, never references
    // Value of the Content-Type response header as httplib returns it.
    std::string contentType;
};

// One signed-in client: a user on one device.
struct Client
{
    // Address the user signed in with; the server-side helpers take it to act as this user.
    QString email;
    // Sent on every request in the M-Auth-Token header.
    QString apiKey;
    // Sent as the bearer token; empty when sign-in failed, and id then stays 0.
    QString accessToken;
    // Carries the device uuid; two Clients of one user differ only here, and the tests expect news
    // to be delivered separately to each.
    std::string userAgent;
    // User id read from /me.json; 0 when creation or sign-in failed, which the tests catch with
    // checks such as id > 0.
    qint64 id = 0;
};

// Encodes a 4x4 image filled with one colour as PNG in memory; two different colours give
// different bytes, so the avatar test can tell its two uploads apart.
QByteArray pngBytes(Qt::GlobalColor color)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Collects field key of each element of a JSON array, in array order, as text;
// toVariant().toString() turns numbers into strings, so an id 7 becomes "7" and an online status 1
// becomes "1". A value that is not an array gives an empty list, and an element without the key
// gives an empty string.
QStringList values(const QJsonValue &list, const char *key)
{
    QStringList found;
    for (const QJsonValue &item : list.toArray())
        found.append(item[QLatin1String(key)].toVariant().toString());
    return found;
}

} // namespace

// Qt Test runs the private slots in declaration order, all against the one server member.
class TestKerloLocalSocial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void contacts();
    void search_data();
    void search();
    void collaborations();
    void providerFiles();
    void conversations();
    void actingAsAnotherUser();
    void avatars();
    void refusals_data();
    void refusals();
    void persistence();
    void socialSeed();

private:
    // Only send takes a full target; get and post add the "/api/v1" prefix. The payload and
    // content type are used only for POST.
    Reply send(const Client &client, const char *method, const QByteArray &target,
               const QByteArray &payload = {}, const std::string &contentType = "application/json",
               const httplib::Headers &extra = {});
    Reply get(const Client &client, const QByteArray &target);
    Reply post(const Client &client, const QByteArray &target, const QJsonObject &json = {});
    Client signIn(const QString &email, const QByteArray &uuid);
    // Without a uuid every user signs in as the same device id; pass another uuid to get a second
    // device of one user.
    Client newUser(const QByteArray &uuid = "0123456789abcdef0123456789abcdef");
    // Makes two users contacts; returns their main conversation's id.
    qint64 befriend(const Client &a, const Client &b);

    // Started once in initTestCase; persistence stops and restarts it in the middle of the run.
    KerloLocal server;
    // Only ever increases, so each newUser call gets an unused address for the whole run,
    // including after the restart.
    int userCount = 0;
};

// Besides starting the server, creates the one fixed user that the search rows look for; the '+'
// in that address is what the search rows test.
void TestKerloLocalSocial::initTestCase()
{
    QVERIFY(server.start());
    QVERIFY(
        !server
             .createUser("ann+lee@example.org", "pw", {{"first_name", "Ann"}, {"last_name", "Lee"}})
             .isEmpty());
}

void TestKerloLocalSocial::cleanupTestCase()
{
    // Under the sanitizers a leak or a fault in any handler shows as an unclean exit.
    server.stop();
    QVERIFY(server.exitedCleanly());
}

// A fresh httplib client is built for each request, aimed at the server's base URL.
Reply TestKerloLocalSocial::send(const Client &client, const char *method, const QByteArray &target,
                                 const QByteArray &payload, const std::string &contentType,
                                 const httplib::Headers &extra)
{
    httplib::Client http(server.baseUrl().toString().toStdString());
    // Targets go out exactly as written, so tests control percent-encoding themselves (the search
    // queries, the "%20" paths, the "/../" avatar path).
    http.set_url_encode(false);
    // All three identity headers go on every request, even when the tokens are empty.
    httplib::Headers headers{{"Authorization", "Bearer " + client.accessToken.toStdString()},
                             {"M-Auth-Token", client.apiKey.toStdString()},
                             {"User-Agent", client.userAgent}};
    // httplib::Headers is a multimap, so extra headers are added next to the default ones rather
    // than replacing them.
    headers.insert(extra.begin(), extra.end());
    // Any method other than "GET" is sent as POST; GET ignores the payload and content type.
    const httplib::Result result =
        qstrcmp(method, "GET") == 0
            ? http.Get(target.toStdString(), headers)
            : http.Post(target.toStdString(), headers, payload.toStdString(), contentType);
    // No HTTP response (such as a refused connection) gives the default Reply: status 0, an empty
    // body and an empty JSON object.
    if (!result)
        return {};
    const QByteArray body = QByteArray::fromStdString(result->body);
    // When the body is not a JSON object, fromJson gives a null document and json ends up empty,
    // so lookups on it yield undefined values instead of failing.
    return {result->status, body, QJsonDocument::fromJson(body).object(),
            result->get_header_value("Content-Type")};
}

Reply TestKerloLocalSocial::get(const Client &client, const QByteArray &target)
{
    return send(client, "GET", "/api/v1" + target);
}

Reply TestKerloLocalSocial::post(const Client &client, const QByteArray &target,
                                 const QJsonObject &json)
{
    // Even an empty object is serialized, so a POST made through post always carries a JSON body.
    return send(client, "POST", "/api/v1" + target, QJsonDocument(json).toJson());
}

// Signs in over HTTP with the fixed password "pw" that every createUser call here uses, then asks
// /me.json for the user id.
Client TestKerloLocalSocial::signIn(const QString &email, const QByteArray &uuid)
{
    Client client;
    client.email = email;
    // The uuid is the only part that varies; the other fields of the user agent are the same for
    // every client.
    client.userAgent =
        "os: Debian GNU/Linux 12; name: social-test; uuid: " + uuid.toStdString() + ";";
    const KerloLocal::Tokens tokens =
        server.signInOverHttp(email, QStringLiteral("pw"), client.userAgent, clientCredential);
    client.apiKey = tokens.apiKey;
    client.accessToken = tokens.accessToken;
    if (client.accessToken.isEmpty())
        return client;
    client.id = qint64(get(client, "/me.json").json["user"]["id"].toDouble());
    return client;
}

Client TestKerloLocalSocial::newUser(const QByteArray &uuid)
{
    const QString email = QStringLiteral("person%1@example.org").arg(++userCount);
    // If creation fails, an empty Client with id 0 is returned, which callers' id checks reject.
    if (server.createUser(email, "pw", {{"first_name", "Person"}, {"last_name", email.left(7)}})
            .isEmpty())
        return {};
    return signIn(email, uuid);
}

// The invitation is made server-side as a, then accepted over HTTP by b, so the HTTP accept path
// is exercised each time. Returns 0 on any failure, which callers check with conversation > 0.
qint64 TestKerloLocalSocial::befriend(const Client &a, const Client &b)
{
    const QJsonObject invite = server.inviteContactAs(a.email, b.email);
    const Reply accepted =
        post(b, "/contacts/invites/" + QByteArray::number(invite["id"].toInt()) + "/accept",
             {{"id", invite["id"]}});
    // A failed acceptance returns 0 at once, without listing contacts.
    if (accepted.status != 200)
        return 0;
    // Finds b in a's contact list and takes the conversation attached to that entry; 0 if b is not
    // listed.
    for (const QJsonValue &contact : get(a, "/contacts.json").json["contacts"].toArray()) {
        if (contact["id"].toInt() == b.id)
            return qint64(contact["conversation"]["id"].toDouble());
    }
    return 0;
}

// Walks a contact invitation from sending to acceptance, checks per-client delivery using two
// devices of one user, and then checks that a declined invitation makes no contact.
void TestKerloLocalSocial::contacts()
{
    const Client ann = newUser();
    const Client bob = newUser();
    // Second device of the same user: same email and id, a different uuid in its user agent.
    const Client bobLaptop = signIn(bob.email, "ffffffffffffffffffffffffffffffff");
    QVERIFY(ann.id > 0 && bob.id > 0 && bobLaptop.id == bob.id);

    const Reply invited = post(ann, "/contacts/invite.json", {{"email", bob.email}});
    QCOMPARE(invited.status, 200);
    QCOMPARE(invited.json["user"]["email"].toString(), bob.email);
    // Inviting again keeps the one pending invitation.
    QCOMPARE(post(ann, "/contacts/invite.json", {{"email", bob.email}}).status, 200);

    // The news poll hands the invitation to each of Bob's clients once.
    const Reply news = get(bob, "/conversations/notifications");
    QCOMPARE(news.status, 200);
    const QJsonArray invites = news.json["invites"].toArray();
    // The repeated invitation did not add a second entry.
    QCOMPARE(invites.size(), 1);
    QCOMPARE(invites[0]["sender"]["email"].toString(), ann.email);
    QVERIFY(invites[0]["accepted_at"].isNull());
    // The same client polling again gets nothing, while the laptop, which has not polled yet,
    // still gets the invitation.
    QVERIFY(get(bob, "/conversations/notifications").json["invites"].toArray().isEmpty());
    QCOMPARE(get(bobLaptop, "/conversations/notifications").json["invites"].toArray().size(), 1);

    // 0 lists the pending ones; an id lists that one.
    const QByteArray id = QByteArray::number(invites[0]["id"].toInt());
    // Path id 0 with query id 0 asks for the pending list; using the real id asks for that one
    // invitation, and here even the sender may read it.
    QCOMPARE(values(get(bob, "/contacts/invites/0?id=0").json["invites"], "id"), QStringList{id});
    QCOMPARE(values(get(ann, "/contacts/invites/" + id + "?id=" + id).json["invites"], "id"),
             QStringList{id});
    // Only the recipient answers.
    QCOMPARE(post(ann, "/contacts/invites/" + id + "/accept", {{"id", id.toInt()}}).status, 404);

    const Reply accepted = post(bob, "/contacts/invites/" + id + "/accept", {{"id", id.toInt()}});
    QCOMPARE(accepted.status, 200);
    QVERIFY(!accepted.json["invite"]["accepted_at"].isNull());
    // Answering an invitation that was already answered gives 409, with an error message and the
    // invitation itself in the body.
    const Reply again = post(bob, "/contacts/invites/" + id + "/decline", {{"id", id.toInt()}});
    QCOMPARE(again.status, 409);
    QVERIFY(!again.json["errors"][0].toString().isEmpty());
    QCOMPARE(again.json["invite"]["id"].toInt(), id.toInt());
    // Once accepted, the invitation no longer shows in the pending list.
    QVERIFY(get(bob, "/contacts/invites/0?id=0").json["invites"].toArray().isEmpty());

    // Both see each other, with their main conversation.
    const QJsonArray annContacts = get(ann, "/contacts.json").json["contacts"].toArray();
    const QJsonArray bobContacts = get(bob, "/contacts.json").json["contacts"].toArray();
    QCOMPARE(values(annContacts, "email"), QStringList{bob.email});
    QCOMPARE(values(bobContacts, "email"), QStringList{ann.email});
    // The entries on both sides point to the same main conversation.
    QVERIFY(annContacts[0]["conversation"]["main"].toBool());
    QCOMPARE(annContacts[0]["conversation"]["id"], bobContacts[0]["conversation"]["id"]);
    // Inviting someone who is already a contact is refused with 409.
    QCOMPARE(post(ann, "/contacts/invite.json", {{"email", bob.email}}).status, 409);

    // The laptop learns of the new contact once; presence changes then come as statuses.
    QCOMPARE(values(get(bobLaptop, "/conversations/notifications").json["contacts"], "email"),
             QStringList{ann.email});
    // The presence value 1 is read back through values() as the string "1".
    QVERIFY(server.setPresence(ann.email, 1));
    const Reply status = get(bobLaptop, "/conversations/notifications");
    QVERIFY(status.json["contacts"].toArray().isEmpty());
    QCOMPARE(values(status.json["statuses"], "online_status"), QStringList{"1"});
    // The status change is handed out once, like the other news.
    QVERIFY(get(bobLaptop, "/conversations/notifications").json["statuses"].toArray().isEmpty());

    // A declined invitation makes no contact.
    const Client cat = newUser();
    // This time the invitation goes the other way: cat invites ann, and ann declines it.
    const QJsonObject declined = server.inviteContactAs(cat.email, ann.email);
    QCOMPARE(post(ann,
                  "/contacts/invites/" + QByteArray::number(declined["id"].toInt()) + "/decline",
                  {{"id", declined["id"]}})
                 .status,
             200);
    // After the decline, ann's contacts are still only bob.
    QCOMPARE(values(get(ann, "/contacts.json").json["contacts"], "email"), QStringList{bob.email});
}

// Queries are stored already percent-encoded and sent unchanged, because send turns URL encoding
// off.
void TestKerloLocalSocial::search_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("found");
    // "%2B" is '+' and "%40" is '@', so this row is the fixed user's exact address.
    QTest::newRow("e-mail with +") << QByteArray("ann%2Blee%40example.org") << true;
    // Upper case still matches, so matching ignores case.
    QTest::newRow("any case") << QByteArray("ANN%2BLEE") << true;
    // "Ann Lee" matches through the first and last names given in initTestCase.
    QTest::newRow("full name") << QByteArray("Ann%20Lee") << true;
    // Decodes to "ann lee@": a space does not match the '+' in the stored address.
    QTest::newRow("+ is not a space") << QByteArray("ann%20lee%40") << false;
    QTest::newRow("nobody") << QByteArray("zzz") << false;
}

void TestKerloLocalSocial::search()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, found);
    // A fresh user per row does the searching; the generated users are named "Person", which none
    // of the queries match.
    const Client seeker = newUser();

    const Reply reply = get(seeker, "/contacts/search.json?q=" + query);
    QCOMPARE(reply.status, 200);
    // The reply echoes the decoded query, so "ANN%2BLEE" must come back as "ANN+LEE".
    QCOMPARE(reply.json["query"].toString(), QUrl::fromPercentEncoding(query));
    QCOMPARE(values(reply.json["users"], "email"),
             found ? QStringList{"ann+lee@example.org"} : QStringList());
}

// Follows a file-sharing invitation from offer to acceptance, checks the received and sent polls,
// covers rejection, revocation and a deleted source, and ends with a group send.
void TestKerloLocalSocial::collaborations()
{
    const Client ann = newUser();
    const Client bob = newUser();
    const qint64 conversation = befriend(ann, bob);
    QVERIFY(conversation > 0);
    const QJsonObject source = server.seedFile(ann.email, "/Docs/a.txt", "alpha");
    QVERIFY(!source.isEmpty());
    // Cursor taken before anything changes in bob's store, so the later delta holds only what the
    // acceptance wrote.
    const QString cursor = get(bob, "/objects/list").json["cursor"].toString();

    // Each call creates a new invitation for the same file in the same conversation, with a
    // creation time given by the client.
    const auto offer = [&] {
        return post(ann, "/invites/invite.json",
                    {{"conversation_id", conversation},
                     {"object", "/Docs/a.txt"},
                     {"created_at", "2014-05-01T10:20:30.123"}})
            .json["transfer_invitation"]
            .toObject();
    };
    const QJsonObject sent = offer();
    const QByteArray token = sent["token"].toString().toUtf8();
    QVERIFY(!token.isEmpty());
    QCOMPARE(sent["recipient"]["email"].toString(), bob.email);
    QCOMPARE(sent["sender"]["email"].toString(), ann.email);
    QCOMPARE(sent["conversation"]["id"].toInt(), conversation);
    // The invitation's source object carries the hash of the seeded file.
    QCOMPARE(sent["source_object"]["hash"], source["hash"]);
    QVERIFY(sent["destination_object"].isNull() && sent["accepted_at"].isNull());

    // The received poll gives it, then moves past it.
    const Reply received = get(bob, "/invites/received.json?limit=1000&wait=false");
    QCOMPARE(values(received.json["invites"], "token"), QStringList{token});
    const QByteArray next = received.json["token"].toString().toUtf8();
    // From that token there is nothing new, even with wait=true.
    QVERIFY(get(bob, "/invites/received.json?limit=1000&token=" + next + "&wait=true")
                .json["invites"]
                .toArray()
                .isEmpty());

    // Accepting copies the file into Bob's store, journalled.
    const Reply accepted =
        post(bob, "/invites/" + token + "/accept.json",
             {{"destination_path", "/Files From Ann/a.txt"}, {"token", QString(token)}});
    QCOMPARE(accepted.status, 200);
    QCOMPARE(accepted.json["object"]["hash"], source["hash"]);
    QCOMPARE(accepted.json["object"]["base_path"].toString(), QString("/Files From Ann"));
    QCOMPARE(accepted.json["invite"]["destination_object"], accepted.json["object"]);
    // The copy has the 5 bytes of "alpha"; the path's spaces are percent-encoded by hand.
    QCOMPARE(get(bob, "/objects/metadata/Files%20From%20Ann/a.txt").json["object"]["size"].toInt(),
             5);
    // The delta lists the created folder before the file inside it.
    QCOMPARE(values(get(bob, "/objects/delta/" + cursor.toUtf8()).json["updates"], "path"),
             QStringList({"/Files From Ann", "/Files From Ann/a.txt"}));
    // A second acceptance, even with another destination, is refused with 403 "already_accepted"
    // and returns the invitation.
    const Reply twice = post(bob, "/invites/" + token + "/accept.json",
                             {{"destination_path", "/b.txt"}, {"token", QString(token)}});
    QCOMPARE(twice.status, 403);
    QCOMPARE(twice.json["type"].toString(), QString("already_accepted"));
    QCOMPARE(twice.json["invite"]["token"].toString(), QString(token));
    // After the acceptance, polling from the earlier token lists the invitation again.
    QCOMPARE(values(get(bob, "/invites/received.json?limit=1000&token=" + next).json["invites"],
                    "token"),
             QStringList{token});

    // A rejection and a revocation reach Ann through the sent-changes poll, each once.
    QVERIFY(!get(ann, "/invites/notifications/sent.json").json["invites"].toArray().isEmpty());
    const QByteArray rejected = offer()["token"].toString().toUtf8();
    const QByteArray revoked = offer()["token"].toString().toUtf8();
    // The recipient calling reject sets rejected_at.
    QVERIFY(!post(bob, "/invites/" + rejected + "/reject.json")
                 .json["transfer_invitation"]["rejected_at"]
                 .isNull());
    // The sender calling the same endpoint sets revoked_at instead.
    QVERIFY(!post(ann, "/invites/" + revoked + "/reject.json")
                 .json["transfer_invitation"]["revoked_at"]
                 .isNull());
    // A revoked invitation can no longer be found for acceptance.
    QCOMPARE(post(bob, "/invites/" + revoked + "/accept.json", {{"destination_path", "/r.txt"}})
                 .json["type"]
                 .toString(),
             QString("invitation_not_found"));
    // The since value is 2000-01-01T00:00:00+02:00 written with ':' and '+' percent-encoded; the
    // two changes come back in the order they happened.
    const Reply changes =
        get(ann, "/invites/notifications/sent.json?since=2000-01-01T00%3A00%3A00%2B02%3A00");
    QCOMPARE(changes.status, 200);
    QCOMPARE(values(changes.json["invites"], "token"), QStringList({rejected, revoked}));
    QVERIFY(get(ann, "/invites/notifications/sent.json").json["invites"].toArray().isEmpty());
    // Three invitations so far: the accepted one, the rejected one and the revoked one.
    QCOMPARE(get(ann, "/invites/sent.json?limit=1000&offset=0").json["invites"].toArray().size(),
             3);

    // The source went away before the answer.
    const QByteArray orphan = offer()["token"].toString().toUtf8();
    // Deleting the source before the answer makes the acceptance fail with 404 "source_not_found",
    // and the invitation is still returned.
    QCOMPARE(post(ann, "/objects/delete", {{"paths", QJsonArray{"/Docs/a.txt"}}}).status, 200);
    const Reply lost =
        post(bob, "/invites/" + orphan + "/accept.json", {{"destination_path", "/o.txt"}});
    QCOMPARE(lost.status, 404);
    QCOMPARE(lost.json["type"].toString(), QString("source_not_found"));
    QCOMPARE(lost.json["invite"]["token"].toString(), QString(orphan));

    // A group send: one invitation per other member, one unique identifier.
    const Client cat = newUser();
    // The return value of seedFile is not checked here.
    server.seedFile(cat.email, "/c.txt", "gamma");
    const qint64 group = post(cat, "/conversations/start",
                              {{"users", QJsonArray{ann.email, bob.email}}, {"name", "Team"}})
                             .json["conversation"]["id"]
                             .toInt();
    // Two invitations for a group of three: one for each member other than the sender, both with
    // the same unique_identifier.
    const QJsonArray made = server.sendCollaborationAs(cat.email, group, "/c.txt");
    QCOMPARE(made.size(), 2);
    QVERIFY(made[0]["recipient"]["id"] != made[1]["recipient"]["id"]);
    QCOMPARE(made[0]["unique_identifier"], made[1]["unique_identifier"]);
}

// Checks invitations whose source is in a linked provider: refused until the provider is linked,
// then created without a hash, and never fulfilled from the sender's own store.
void TestKerloLocalSocial::providerFiles()
{
    const Client ann = newUser();
    const Client bob = newUser();
    const qint64 conversation = befriend(ann, bob);
    QVERIFY(conversation > 0);
    // Ann's store holds a file at the same path as the one in her provider's folder.
    QVERIFY(!server.seedFile(ann.email, "/Docs/p.txt", "store copy").isEmpty());
    const QJsonObject offer{
        {"conversation_id", conversation}, {"object", "/Docs/p.txt"}, {"provider", "dropbox"}};

    // Only from a linked provider; the account then says it is linked.
    QCOMPARE(post(ann, "/invites/invite.json", offer).status, 400);
    QCOMPARE(
        server.control("POST", "/link-provider", {{"email", ann.email}, {"provider", "dropbox"}}),
        200);
    // Linking for an unknown e-mail gives 404 through the control interface.
    QCOMPARE(
        server.control("POST", "/link-provider", {{"email", "no@where.org"}, {"provider", "x"}}),
        404);
    QCOMPARE(get(ann, "/me.json").json["user"]["linked_providers"].toArray(),
             QJsonArray{"dropbox"});
    const Reply sent = post(ann, "/invites/invite.json", offer);
    QCOMPARE(sent.status, 200);
    const QJsonObject invitation = sent.json["transfer_invitation"].toObject();
    QCOMPARE(invitation["source_provider"].toString(), QString("dropbox"));
    // base_path and label split the offered path, "/Docs/p.txt", into "/Docs" and "p.txt".
    QCOMPARE(invitation["source_object"]["base_path"].toString(), QString("/Docs"));
    QCOMPARE(invitation["source_object"]["label"].toString(), QString("p.txt"));
    QVERIFY(!invitation["source_object"].toObject().contains("hash"));

    // Bob is offered the provider's file, which cannot be fetched here: accepting it never
    // hands him Ann's store file of the same path.
    const QByteArray token = invitation["token"].toString().toUtf8();
    // The acceptance fails with source_not_found, and the metadata check after it shows that
    // nothing was written at the destination.
    const Reply accepted =
        post(bob, "/invites/" + token + "/accept.json",
             {{"destination_path", "/From Ann/p.txt"}, {"token", QString(token)}});
    QCOMPARE(accepted.status, 404);
    QCOMPARE(accepted.json["type"].toString(), QString("source_not_found"));
    QCOMPARE(get(bob, "/objects/metadata/From%20Ann/p.txt").status, 404);
    // Plain invitations keep no provider.
    const QJsonObject plain = post(ann, "/invites/invite.json",
                                   {{"conversation_id", conversation}, {"object", "/Docs/p.txt"}})
                                  .json["transfer_invitation"]
                                  .toObject();
    // Without a provider field, source_provider is null.
    QVERIFY(plain["source_provider"].isNull());
}

// Covers the main conversation of a contact pair, message posting and polling, paging, a new
// group, and adding and removing group members through the control interface.
void TestKerloLocalSocial::conversations()
{
    const Client ann = newUser();
    const Client bob = newUser();
    const qint64 main = befriend(ann, bob);
    const QByteArray id = QByteArray::number(main);
    // bob has only the main conversation at this point, so the first entry is that one.
    const QJsonObject listed = get(bob, "/conversations").json["conversations"][0].toObject();
    QCOMPARE(listed["id"].toInt(), main);
    QVERIFY(listed["main"].toBool() && !listed["group"].toBool());
    // "users" is an object keyed by user id as text.
    QCOMPARE(listed["users"].toObject().keys(),
             QStringList({QString::number(ann.id), QString::number(bob.id)}));
    QCOMPARE(values(get(ann, "/conversations/" + id + "/users?id=" + id).json["users"], "email"),
             QStringList({ann.email, bob.email}));
    // Naming just the other one gives the main conversation back.
    QCOMPARE(post(ann, "/conversations/start", {{"users", QJsonArray{bob.email}}, {"name", ""}})
                 .json["conversation"]["id"]
                 .toInt(),
             main);

    // A local time with an offset; the poll below must give it back exactly as sent.
    const QString sentAt = "2024-03-31T03:30:00.000+02:00";
    const Reply posted =
        post(ann, "/conversations/" + id, {{"content", "hi"}, {"id", main}, {"sent_at", sentAt}});
    QCOMPARE(posted.status, 200);
    QCOMPARE(posted.json["message"]["sender"]["id"].toInt(), ann.id);
    QCOMPARE(posted.json["message"]["conversation"]["id"].toInt(), main);
    // The second message is posted server-side as bob, so it is the newest.
    QVERIFY(!server.postMessageAs(bob.email, main, "hello").isEmpty());

    // Each client gets each message once, newest first, its own echoed unchanged.
    const QByteArray since = id + "=0&last_conversation_id=" + id;
    // Both sides get both messages, newest first, and a second poll with the same cursor is empty;
    // delivery is tracked per client, so one side's poll does not take the messages from the
    // other.
    for (const Client &client : {ann, bob}) {
        const Reply news = get(client, "/conversations/notifications?" + since);
        const QJsonArray messages = news.json["messages"][QString(id)].toArray();
        QCOMPARE(values(messages, "body"), QStringList({"hello", "hi"}));
        QCOMPARE(messages[1]["sent_at"].toString(), sentAt);
        QVERIFY(news.json["conversations"].toArray().isEmpty());
        QVERIFY(get(client, "/conversations/notifications?" + since)
                    .json["messages"]
                    .toObject()
                    .isEmpty());
    }

    // Pages go back in time.
    const Reply newest = get(ann, "/conversations/" + id + "/messages?id=" + id + "&limit=1");
    QCOMPARE(values(newest.json["messages"], "body"), QStringList{"hello"});
    // Ten seconds past now puts both messages before the cutoff; before=1 is one second after the
    // epoch, earlier than any message.
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 10;
    QCOMPARE(values(get(ann, "/conversations/" + id + "/messages?before=" +
                                 QByteArray::number(later) + "&id=" + id + "&limit=100")
                        .json["messages"],
                    "body"),
             QStringList({"hello", "hi"}));
    QVERIFY(get(ann, "/conversations/" + id + "/messages?before=1&id=" + id + "&limit=100")
                .json["messages"]
                .toArray()
                .isEmpty());

    // A new group reaches its members through the poll once; outsiders see nothing.
    const Client cat = newUser();
    const qint64 group = post(ann, "/conversations/start",
                              {{"users", QJsonArray{bob.email, cat.email}}, {"name", "Trip"}})
                             .json["conversation"]["id"]
                             .toInt();
    // The group's id is greater than the main conversation's.
    QVERIFY(group > main);
    const QJsonArray fresh =
        get(cat, "/conversations/notifications").json["conversations"].toArray();
    QCOMPARE(values(fresh, "name"), QStringList{"Trip"});
    QVERIFY(fresh[0]["group"].toBool());
    // The new group reaches cat in "conversations" once; the next poll has none.
    QVERIFY(get(cat, "/conversations/notifications").json["conversations"].toArray().isEmpty());
    // To a non-member the conversation does not exist: reading, posting and polling all come back
    // as 404 or empty.
    QCOMPARE(get(cat, "/conversations/" + id + "/messages").status, 404);
    QCOMPARE(post(cat, "/conversations/" + id, {{"content", "x"}, {"sent_at", sentAt}}).status,
             404);
    QVERIFY(
        get(cat, "/conversations/notifications?" + since).json["messages"].toObject().isEmpty());

    // A member taken out of a group is told so when posting there; a main conversation keeps
    // its two.
    const QString groupId = QString::number(group);
    // Removing bob from the group makes his next post there fail with 403 and an explicit message.
    QCOMPARE(server.control("POST", "/conversations/remove-member",
                            {{"email", bob.email}, {"conversation_id", group}}),
             200);
    const Reply refused =
        post(bob, "/conversations/" + groupId.toLatin1(), {{"content", "x"}, {"sent_at", sentAt}});
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.json["errors"][0].toString(),
             QStringLiteral("You are no longer a member of this conversation"));
    // A main conversation refuses member removal with 404.
    QCOMPARE(server.control("POST", "/conversations/remove-member",
                            {{"email", bob.email}, {"conversation_id", main}}),
             404);
    // The remaining member can still post in the group.
    QCOMPARE(
        post(ann, "/conversations/" + groupId.toLatin1(), {{"content", "x"}, {"sent_at", sentAt}})
            .status,
        200);
    // Added back, the member reads the group's people and posts there again; a member is not
    // added twice, nor anyone to a main conversation.
    QCOMPARE(get(bob, "/conversations/" + groupId.toLatin1() + "/users").status, 404);
    QCOMPARE(server.control("POST", "/conversations/add-member",
                            {{"email", bob.email}, {"conversation_id", group}}),
             200);
    QVERIFY(
        values(get(bob, "/conversations/" + groupId.toLatin1() + "/users").json["users"], "email")
            .contains(bob.email));
    QCOMPARE(
        post(bob, "/conversations/" + groupId.toLatin1(), {{"content", "y"}, {"sent_at", sentAt}})
            .status,
        200);
    // Adding a member who is already in the group gives 404, as does adding anyone to a main
    // conversation.
    QCOMPARE(server.control("POST", "/conversations/add-member",
                            {{"email", bob.email}, {"conversation_id", group}}),
             404);
    QCOMPARE(server.control("POST", "/conversations/add-member",
                            {{"email", cat.email}, {"conversation_id", main}}),
             404);
}

// Uses only the server-side helpers that act as a named user: listing invitations, answering them,
// and sending messages and files to a contact.
void TestKerloLocalSocial::actingAsAnotherUser()
{
    const Client ann = newUser();
    const Client bob = newUser();
    const Client cat = newUser();
    QCOMPARE(post(ann, "/contacts/invite.json", {{"email", bob.email}}).status, 200);
    QCOMPARE(post(ann, "/contacts/invite.json", {{"email", cat.email}}).status, 200);

    // Both sides see what Ann sent, with who it went to.
    const QJsonArray sent = server.contactInvitationsOf(ann.email);
    QStringList recipients;
    for (const QJsonValue &invite : sent) {
        QCOMPARE(invite["sender"]["email"].toString(), ann.email);
        recipients.append(invite["recipient"]["email"].toString());
    }
    QCOMPARE(recipients, QStringList({bob.email, cat.email}));
    QCOMPARE(server.contactInvitationsOf(bob.email).size(), 1);

    // Nothing to send to someone who is not a contact yet.
    QVERIFY(server.postMessageToContactAs(bob.email, ann.email, "early").isEmpty());

    const QJsonObject accepted = server.answerContactInvitationAs(bob.email, ann.email, true);
    QVERIFY(!accepted["accepted_at"].isNull());
    // The helper returns an empty object for an invitation already answered, and also for a
    // non-recipient (ann) trying to answer her own invitation to cat.
    QVERIFY(server.answerContactInvitationAs(bob.email, ann.email, false).isEmpty());
    QVERIFY(server.answerContactInvitationAs(ann.email, cat.email, true).isEmpty());
    const QJsonObject declined = server.answerContactInvitationAs(cat.email, ann.email, false);
    QVERIFY(!declined["rejected_at"].isNull());
    QCOMPARE(values(get(ann, "/contacts.json").json["contacts"], "email"), QStringList{bob.email});

    // Messages and files go to the pair's main conversation.
    const QJsonObject message = server.postMessageToContactAs(bob.email, ann.email, "hi Ann");
    // The message tells which conversation it went to; that is the pair's main conversation.
    const qint64 main = qint64(message["conversation"]["id"].toDouble());
    QVERIFY(main > 0);
    QCOMPARE(get(ann, "/conversations/" + QByteArray::number(main) + "/messages")
                 .json["messages"][0]["body"]
                 .toString(),
             QStringLiteral("hi Ann"));
    QVERIFY(!server.seedFile(bob.email, "/b.txt", "bee").isEmpty());
    const QJsonArray files = server.sendCollaborationToContactAs(bob.email, ann.email, "/b.txt");
    QCOMPARE(files.size(), 1);
    QCOMPARE(files[0]["recipient"]["email"].toString(), ann.email);
    QCOMPARE(files[0]["conversation"]["id"].toInt(), main);
    // cat declined, so cat has no contact to send a file to.
    QVERIFY(server.sendCollaborationToContactAs(cat.email, ann.email, "/b.txt").isEmpty());
}

// Uploads two avatars in turn and checks that each gets a new URL under /avatars/ that is served
// as given without credentials, and that the first URL still works after the second upload.
void TestKerloLocalSocial::avatars()
{
    const Client ann = newUser();
    QString previous;
    for (const Qt::GlobalColor color : {Qt::red, Qt::blue}) {
        const QByteArray image = pngBytes(color);
        // The file name holds a space and "/../"; the checks below require the URL to stay under
        // /avatars/ and end in ".png".
        const Reply uploaded = send(ann, "POST", "/api/v1/users/avatar", image, "image/png",
                                    {{"x-kerlo-avatar-filename", "me and/../you.png"}});
        QCOMPARE(uploaded.status, 200);
        const QString url = get(ann, "/me.json").json["user"]["avatar"]["url"].toString();
        QVERIFY2(url.startsWith(server.baseUrl().toString() + "/avatars/") &&
                     url.endsWith(".png") && url != previous,
                 qPrintable(url));
        // Unsigned, served directly.
        httplib::Client http(server.baseUrl().toString().toStdString());
        const auto fetched = http.Get(QUrl(url).path(QUrl::FullyEncoded).toStdString());
        QVERIFY(fetched);
        QCOMPARE(fetched->status, 200);
        QCOMPARE(QByteArray::fromStdString(fetched->body), image);
        QCOMPARE(fetched->get_header_value("Content-Type"), std::string("image/png"));
        // Only on the second pass: the first avatar's URL is still served after the new upload.
        if (!previous.isEmpty())
            QCOMPARE(http.Get(QUrl(previous).path().toStdString())->status, 200);
        previous = url;
    }
}

// Each row is a request that must be refused with the given status. "%self" in a payload and
// "%main" in a target or payload are replaced in refusals with the user's e-mail and the main
// conversation's id.
void TestKerloLocalSocial::refusals_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("status");

    // A row with an empty JSON object gets an empty payload, not "{}".
    const auto row = [](const char *tag, const char *method, const char *target,
                        const QJsonObject &json, int status) {
        QTest::newRow(tag) << QByteArray(method) << QByteArray(target)
                           << (json.isEmpty() ? QByteArray() : QJsonDocument(json).toJson())
                           << status;
    };
    row("invite nobody", "POST", "/contacts/invite.json", {{"email", "no@where.org"}}, 404);
    row("invite oneself", "POST", "/contacts/invite.json", {{"email", "%self"}}, 400);
    row("invite without e-mail", "POST", "/contacts/invite.json", {{"email", 3}}, 400);
    row("search without query", "GET", "/contacts/search.json", {}, 400);
    row("unknown join invitation", "GET", "/contacts/invites/99999?id=99999", {}, 404);
    // The id has more digits than a 64-bit integer can hold, yet the answer is a plain 404.
    row("huge join invitation id", "POST", "/contacts/invites/99999999999999999999999/accept", {},
        404);
    row("accept unknown collaboration", "POST", "/invites/nope/accept.json",
        {{"destination_path", "/x"}}, 404);
    // Root and parent-path destinations are refused with 400 even though the invitation does not
    // exist, so the path is checked before the lookup.
    row("accept into the root", "POST", "/invites/nope/accept.json", {{"destination_path", "/"}},
        400);
    row("accept to a parent path", "POST", "/invites/nope/accept.json",
        {{"destination_path", "/../x"}}, 400);
    row("send into an unknown conversation", "POST", "/invites/invite.json",
        {{"conversation_id", 99999}, {"object", "/a.txt"}}, 404);
    // conversation_id 1 may belong to other users; the 400 is expected for the missing object
    // path.
    row("send without a path", "POST", "/invites/invite.json", {{"conversation_id", 1}}, 400);
    row("send from another provider", "POST", "/invites/invite.json",
        {{"conversation_id", 1}, {"object", "/a"}, {"provider", "elsewhere"}}, 400);
    row("received with a bad token", "GET", "/invites/received.json?token=abc", {}, 400);
    row("sent with a bad offset", "GET", "/invites/sent.json?offset=-1", {}, 400);
    row("sent changes with a bad date", "GET", "/invites/notifications/sent.json?since=yesterday",
        {}, 400);
    row("messages of an unknown conversation", "GET", "/conversations/99999/messages", {}, 404);
    // A limit of 100000 is above what the message list accepts.
    row("too many messages", "GET", "/conversations/%main/messages?limit=100000", {}, 400);
    row("post without a date", "POST", "/conversations/%main", {{"content", "x"}}, 400);
    row("post a bad date", "POST", "/conversations/%main", {{"content", "x"}, {"sent_at", "soon"}},
        400);
    row("post nothing", "POST", "/conversations/%main",
        {{"content", ""}, {"sent_at", "2024-01-01T00:00:00Z"}}, 400);
    row("start alone", "POST", "/conversations/start", {{"users", QJsonArray{"%self"}}}, 400);
    row("start with a stranger", "POST", "/conversations/start",
        {{"users", QJsonArray{"no@where.org"}}}, 404);
    // A poll cursor whose value is not a number.
    row("poll with a bad cursor", "GET", "/conversations/notifications?5=soon", {}, 400);
    // No filename header and an empty body.
    row("avatar without a name", "POST", "/users/avatar", {}, 400);
    // With the "/api/v1" prefix and no URL encoding, the request line is
    // "/api/v1/../avatars/1/x.png".
    row("avatar path outside", "GET", "/../avatars/1/x.png", {}, 404);
}

void TestKerloLocalSocial::refusals()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, payload);
    QFETCH(int, status);
    // A fresh pair per row, so "%main" always names a conversation the user is a member of.
    const Client user = newUser();
    const Client other = newUser();
    const QByteArray main = QByteArray::number(befriend(user, other));
    target.replace("%main", main);
    payload.replace("%self", user.email.toUtf8());
    payload.replace("%main", main);
    // Sent with the JSON content type even for GET, where send ignores it.
    const Reply reply = send(user, method, "/api/v1" + target, payload);
    QCOMPARE(reply.status, status);
    // Every refusal must carry a non-empty first entry in "errors"; on failure the raw body is
    // printed.
    QVERIFY2(!reply.json["errors"][0].toString().isEmpty(), reply.body.constData());
    // The server is still there.
    QCOMPARE(get(user, "/contacts.json").status, 200);
}

// Stops and restarts the server and checks that contacts, messages, delivery records and file
// invitations come back.
void TestKerloLocalSocial::persistence()
{
    const Client ann = newUser();
    const Client bob = newUser();
    const qint64 main = befriend(ann, bob);
    const QByteArray id = QByteArray::number(main);
    QVERIFY(!server.postMessageAs(ann.email, main, "kept").isEmpty());
    server.seedFile(ann.email, "/k.txt", "k");
    const QJsonArray sent = server.sendCollaborationAs(ann.email, main, "/k.txt");
    QCOMPARE(sent.size(), 1);
    const QByteArray poll = "/conversations/notifications?" + id + "=0";
    // bob's poll takes the message before the restart.
    QCOMPARE(get(bob, poll).json["messages"][QString(id)].toArray().size(), 1);

    server.stop();
    QVERIFY(server.exitedCleanly());
    // The same Client values, with their tokens, are used after the restart.
    QVERIFY(server.restart());

    QCOMPARE(values(get(bob, "/contacts.json").json["contacts"], "email"), QStringList{ann.email});
    QCOMPARE(values(get(bob, "/conversations/" + id + "/messages").json["messages"], "body"),
             QStringList{"kept"});
    // What this client was given stays given.
    QVERIFY(get(bob, poll).json["messages"].toObject().isEmpty());
    // Without a token, the received poll lists the invitation sent before the restart.
    QCOMPARE(values(get(bob, "/invites/received.json?limit=1000").json["invites"], "token"),
             QStringList{sent[0]["token"].toString()});
}

void TestKerloLocalSocial::socialSeed()
{
    // Many contacts and groups at once: the named people and generated ones, each with a main
    // conversation, and groups with the user in them.
    const Client ann = newUser();
    const QString bob = QStringLiteral("seeded.bob@example.org");
    // One named contact plus 3 generated ones makes 4 contacts; one named group plus 2 generated
    // ones makes 3 groups; 2 generated inviters.
    const QJsonObject body{
        {"email", ann.email},
        {"contacts", QJsonArray{QJsonObject{{"email", bob}, {"first_name", "Bob"}}}},
        {"contact_count", 3},
        {"groups", QJsonArray{QJsonObject{{"name", "Team"}, {"members", QJsonArray{bob}}}}},
        {"group_count", 2},
        {"inviter_count", 2}};
    QByteArray reply;
    QCOMPARE(server.control("POST", "/social-seed", body, &reply), 200);
    QCOMPARE(QJsonDocument::fromJson(reply)["contacts"].toArray().size(), 4);
    QCOMPARE(QJsonDocument::fromJson(reply)["groups"].toArray().size(), 3);
    const QJsonArray contacts = get(ann, "/contacts.json").json["contacts"].toArray();
    QCOMPARE(contacts.size(), 4);
    QStringList firstNames = values(contacts, "first_name");
    firstNames.sort();
    // Generated contacts all have the first name "Seed"; sorting puts "Bob" first.
    QCOMPARE(firstNames, QStringList({"Bob", "Seed", "Seed", "Seed"}));
    for (const QJsonValue &contact : contacts)
        QVERIFY(contact["conversation"]["id"].toDouble() > 0);
    const auto conversations = [&] {
        return get(ann, "/conversations").json["conversations"].toArray().size();
    };
    // 4 main conversations plus 3 groups.
    QCOMPARE(conversations(), 4 + 3);
    // The generated inviters are no contacts: each has invited the user.
    const auto invited = [&] {
        QStringList senders;
        for (const QJsonValue &invitation :
             get(ann, "/contacts/invites/0?id=0").json["invites"].toArray())
            senders.append(invitation["sender"]["email"].toString());
        senders.sort();
        return senders;
    };
    const QStringList inviters{QStringLiteral("seed-inviter-1@contacts.kerlo.local"),
                               QStringLiteral("seed-inviter-2@contacts.kerlo.local")};
    QCOMPARE(invited(), inviters);

    // Again: the same people stay one contact and one main conversation each, and the same
    // inviters one pending invitation each.
    QCOMPARE(server.control("POST", "/social-seed", body), 200);
    QCOMPARE(get(ann, "/contacts.json").json["contacts"].toArray().size(), 4);
    QCOMPARE(conversations(), 4 + 3 + 3);
    QCOMPARE(invited(), inviters);

    // Refused: nobody with that e-mail, counts that are not small non-negative integers.
    QCOMPARE(server.control("POST", "/social-seed", {{"email", "nobody@example.org"}}), 404);
    // A negative number, a string, and 5001 are each refused for each of the three counts.
    for (const QJsonValue &count : {QJsonValue(-1), QJsonValue("three"), QJsonValue(5001)}) {
        QCOMPARE(server.control("POST", "/social-seed",
                                {{"email", ann.email}, {"contact_count", count}}),
                 400);
        QCOMPARE(
            server.control("POST", "/social-seed", {{"email", ann.email}, {"group_count", count}}),
            400);
        QCOMPARE(server.control("POST", "/social-seed",
                                {{"email", ann.email}, {"inviter_count", count}}),
                 400);
    }
    // The refused calls left the contacts as they were.
    QCOMPARE(get(ann, "/contacts.json").json["contacts"].toArray().size(), 4);
}

// Builds a main that runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestKerloLocalSocial)
#include "tst_kerlolocalsocial.moc"
