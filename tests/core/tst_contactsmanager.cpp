#include "kerlolocal.h"
#include "mcontactsmanager.h"
#include "mjsonrequestmanager.h"
#include "mlistingretry.h"
#include "mnotificationmanager.h"
#include "muserauthmanager.h"
#include "signedincore.h"
#include "tolvoappimpl.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using TestData::demoEmail;
const QString plusEmail = QStringLiteral("c+x@kerlo.local");
const QString bobEmail = QStringLiteral("bob@kerlo.local");
const QString carolEmail = QStringLiteral("carol@kerlo.local");
const QString seededEmail = QStringLiteral("seed-3@contacts.kerlo.local");
// The line recorded when the listing keeps failing.
const QString listingFailureTold =
    QStringLiteral("note|3|0|%1|Your contacts cannot be listed at the moment. Lumarin keeps "
                   "trying and shows them once the service answers again.")
        .arg(int(Tolvo::ListContacts));
// The line recorded when that failure has ended.
const QString listingFailureEnded =
    QStringLiteral("note|1|0|%1|Your contacts cannot be listed at the moment. Lumarin keeps "
                   "trying and shows them once the service answers again.")
        .arg(int(Tolvo::ListContacts));
const QString contactsPath = QStringLiteral("/api/v1/contacts.json");

QString emails(const QList<MUserAccount> &accounts)
{
    QStringList list;
    for (const MUserAccount &account : accounts)
        list.append(account.email());
    list.sort();
    return list.join(QLatin1Char(','));
}

} // namespace

// The contacts manager against kerlo-local, signed in as the demo user while other users act
// through the control API. What the manager reports is recorded as one line per signal or
// notification.
class TestContactsManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listSearchAndInvite();
    void answeredJoinInvitationsShowInContacts();
    void longListingsComeWholeAndInOrder();
    void statusBranches_data();
    void statusBranches();
    void nothingIsSentWhileSignedOut();
    void lostListingIsAskedAgain_data();
    void lostListingIsAskedAgain();
    void noListingIsAskedAgainAfterSignOut();
    void listingsFailingTogetherAreToldOnce();

private:
    MUserAuthManager *auth() const { return core.auth(); }
    // Sends a contact-invitation answer as the signed-in user; returns the HTTP status.
    int answerInvitation(qint64 id, Tolvo::ObjectAction action);
    // Gives the signed-in user the contacts seed-1 to seed-3.
    bool seedContacts();

    SignedInCore core;
    KerloLocal &server = core.server();
    MContactsManager *manager = nullptr;
    // Its count grows once the manager has handled a reply.
    std::unique_ptr<QSignalSpy> answers;
    QStringList events;
};

void TestContactsManager::initTestCase()
{
    QVERIFY(core.start());
    MListingRetry::defaultInterval = 50;
    MListingRetry::defaultMaximumInterval = 400;
    for (const QString &email :
         {plusEmail, bobEmail, carolEmail, QStringLiteral("dave@kerlo.local")})
        QVERIFY(!server.createUser(email, QStringLiteral("secret")).isEmpty());
    QVERIFY(core.signIn());
}

void TestContactsManager::init()
{
    QVERIFY(server.reset());
    // A case may end signed out.
    if (!auth()->isAuthenticated())
        QVERIFY(core.signIn());
    QCoreApplication::sendPostedEvents();
    events.clear();
    manager = new MContactsManager(this);
    answers = std::make_unique<QSignalSpy>(manager->findChild<MJsonRequestManager *>(),
                                           &MNetworkRequestManager::replyFinishedForRequest);
    const auto add = [this](const QStringList &fields) {
        events.append(fields.join('|'));
    };
    connect(manager, &MContactsManager::contactsReady, this,
            [add](const QList<MUserAccount> &contacts) {
                add({"ready", emails(contacts)});
            });
    connect(manager, &MContactsManager::contactsResult, this,
            [add](const QList<MUserAccount> &users, const QString &query) {
                add({"result", emails(users), query});
            });
    connect(manager, &MContactsManager::inviteSent, this, [add](const QString &email) {
        add({"sent", email});
    });
    connect(manager, &MContactsManager::newConnection, this, [add](const MUserAccount &account) {
        add({"connection", account.email()});
    });
    connect(manager, &MContactsManager::inviteFailed, this,
            [add](const QString &email, int status, const QString &reason) {
                add({"invitefail", email, QString::number(status), reason});
            });
    connect(manager, &MContactsManager::searchFailed, this,
            [add](const QString &query, int status, const QString &reason) {
                add({"searchfail", query, QString::number(status), reason});
            });
    connect(MNotificationManager::instance(), &MNotificationManager::notificationReady, manager,
            [add](const MNotification &note) {
                QStringList fields{
                    "note", QString::number(note.type()), QString::number(note.subtype()),
                    note.attribute(MNotification::Action).toString(), note.message()};
                // The service's own words, when the note carries them.
                const QString details = note.attribute(MNotification::Details).toString();
                if (!details.isEmpty())
                    fields.append(details);
                add(fields);
            });
}

void TestContactsManager::cleanup()
{
    answers.reset();
    delete manager;
    manager = nullptr;
}

int TestContactsManager::answerInvitation(qint64 id, Tolvo::ObjectAction action)
{
    MJsonRequestManager requests;
    QSignalSpy answered(&requests, &MJsonRequestManager::responseObjectReady);
    bool ok = false;
    requests.sendRequest(TolvoApp::instance()->createActionRequest(QVariantMap{{"id", id}}, action,
                                                                   QVariant(), &ok));
    if (!ok || !answered.wait())
        return 0;
    return answered.at(0).at(2).value<MNetworkReply>().statusCode();
}

bool TestContactsManager::seedContacts()
{
    return server.control("POST", QStringLiteral("/social-seed"),
                          {{"email", demoEmail}, {"contact_count", 3}}) == 200;
}

void TestContactsManager::listSearchAndInvite()
{
    manager->listContacts();
    QVERIFY(answers->wait());
    // "+" is a character of the address, not an encoded space.
    manager->search(QStringLiteral("c+x"));
    QVERIFY(answers->wait());
    manager->search(QStringLiteral("nobody-is-called-this"));
    QVERIFY(answers->wait());
    manager->invite(bobEmail);
    QVERIFY(answers->wait());
    QCOMPARE(events,
             (QStringList{"ready|", "result|" + plusEmail + "|c+x", "result||nobody-is-called-this",
                          "sent|" + bobEmail, "connection|" + bobEmail}));

    QStringList queries;
    for (const QJsonValue &request : server.requests()) {
        if (request["path"].toString() == "/api/v1/contacts/search.json")
            queries.append(request["query"].toString());
    }
    QCOMPARE(queries.value(0), QStringLiteral("q=c%2Bx"));
}

void TestContactsManager::answeredJoinInvitationsShowInContacts()
{
    const qint64 accepted =
        server.inviteContactAs("carol@kerlo.local", demoEmail)["id"].toVariant().toLongLong();
    const qint64 declined =
        server.inviteContactAs("dave@kerlo.local", demoEmail)["id"].toVariant().toLongLong();
    QVERIFY(accepted > 0 && declined > 0);
    QCOMPARE(answerInvitation(accepted, Tolvo::AcceptContactInvitation), 200);
    QCOMPARE(answerInvitation(declined, Tolvo::DeclineContactInvitation), 200);

    manager->listContacts();
    QVERIFY(answers->wait());
    QCOMPARE(events, QStringList{"ready|carol@kerlo.local"});
}

void TestContactsManager::longListingsComeWholeAndInOrder()
{
    // Long listings are read on other threads, the longer second one maybe sooner: each comes
    // whole, in the order asked. The people of earlier cases stay listed too.
    const auto seed = [this](int count) {
        return server.control("POST", QStringLiteral("/social-seed"),
                              {{"email", demoEmail}, {"contact_count", count}}) == 200;
    };
    QList<QSet<QString>> listings;
    connect(manager, &MContactsManager::contactsReady, this,
            [&listings](const QList<MUserAccount> &contacts) {
                QSet<QString> seeded;
                for (const MUserAccount &account : contacts) {
                    if (account.email().endsWith(QLatin1String("@contacts.kerlo.local")))
                        seeded.insert(account.email());
                }
                listings.append(seeded);
            });
    const auto seededUpTo = [](int count) {
        QSet<QString> emails;
        for (int i = 1; i <= count; ++i)
            emails.insert(QStringLiteral("seed-%1@contacts.kerlo.local").arg(i));
        return emails;
    };
    // A sanitized build on a loaded machine reads 2,000 contacts in well over the spy's
    // default five seconds.
    QVERIFY(seed(200));
    manager->listContacts();
    QVERIFY(answers->wait(60000));
    QVERIFY(seed(2000));
    manager->listContacts();
    while (listings.size() < 2)
        QVERIFY(QSignalSpy(manager, &MContactsManager::contactsReady).wait(60000));
    QCOMPARE(listings, (QList<QSet<QString>>{seededUpTo(200), seededUpTo(2000)}));
}

void TestContactsManager::statusBranches_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");

    // The service's own refusal, with its message, answers the invitation.
    QTest::newRow("invite unknown")
        << int(Tolvo::InviteContact) << "nobody@kerlo.local" << QString() << 0 << QByteArray()
        << QStringList{"invitefail|nobody@kerlo.local|404|Nobody has the e-mail address "
                       "nobody@kerlo.local"};
    QTest::newRow("search not found")
        << int(Tolvo::SearchContacts) << "zed"
        << "/api/v1/contacts/search.json" << 404
        << QByteArray(R"({"query": "zed", "errors": ["none"]})") << QStringList{"result||zed"};
    QTest::newRow("list not found")
        << int(Tolvo::ListContacts) << QString() << "/api/v1/contacts.json" << 404
        << QByteArray(R"({"errors": ["Gone away"]})")
        << QStringList{"note|3|0|23|Your contacts could not be listed.|Gone away"};
    QTest::newRow("not found without message")
        << int(Tolvo::ListContacts) << QString() << "/api/v1/contacts.json" << 404
        << QByteArray(R"({"errors": []})") << QStringList();
    // Whatever the answer holds, a failure names the address the user invited.
    QTest::newRow("server error") << int(Tolvo::InviteContact) << bobEmail
                                  << "/api/v1/contacts/invite.json" << 500
                                  << QByteArray(R"({"user": {"email": "x@y"}})")
                                  << QStringList{"invitefail|bob@kerlo.local|500|"};
    QTest::newRow("search failed")
        << int(Tolvo::SearchContacts) << "bob"
        << "/api/v1/contacts/search.json" << 503 << QByteArray(R"({"errors": ["Busy"]})")
        << QStringList{"searchfail|bob|503|Busy"};
    QTest::newRow("search unreadable")
        << int(Tolvo::SearchContacts) << "bob"
        << "/api/v1/contacts/search.json" << 500 << QByteArray("<html>")
        << QStringList{"searchfail|bob|500|"};
    QTest::newRow("undecodable") << int(Tolvo::ListContacts) << QString() << "/api/v1/contacts.json"
                                 << 200 << QByteArray("{not json") << QStringList();
}

void TestContactsManager::statusBranches()
{
    QFETCH(int, action);
    QFETCH(QString, argument);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);

    if (!path.isEmpty())
        QVERIFY(server.forceStatus(path, status, body));
    switch (action) {
    case Tolvo::ListContacts:
        manager->listContacts();
        break;
    case Tolvo::SearchContacts:
        manager->search(argument);
        break;
    default:
        manager->invite(argument);
    }
    QVERIFY(answers->wait());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(events, expected);
}

void TestContactsManager::nothingIsSentWhileSignedOut()
{
    QVERIFY(core.signOut());
    QVERIFY(server.clearRequests());
    manager->listContacts();
    manager->search(QStringLiteral("bob"));
    manager->invite(bobEmail);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(server.requests().size(), 0);
    QCOMPARE(events, QStringList());
}

void TestContactsManager::lostListingIsAskedAgain_data()
{
    QTest::addColumn<QString>("fault");
    // Those the service received: one a failure, not a burst.
    QTest::addColumn<int>("requests");
    QTest::newRow("answered 502 after it was made") << QStringLiteral("502") << 2;
    QTest::newRow("cut after it was made") << QStringLiteral("cut") << 2;
    // Qt sends a dropped GET again once by itself.
    QTest::newRow("dropped after it was made") << QStringLiteral("drop") << 3;
    QTest::newRow("stalled after it was made") << QStringLiteral("stall") << 2;
    QTest::newRow("answered without its list") << QStringLiteral("garbled") << 2;
    QTest::newRow("answered 503 five times") << QStringLiteral("503") << 6;
}

// A contacts listing lost after the service made it is asked again until the contacts come;
// the user is told once when it keeps failing, not at every failure.
void TestContactsManager::lostListingIsAskedAgain()
{
    QFETCH(QString, fault);
    QFETCH(int, requests);
    QVERIFY(seedContacts());
    if (fault == QLatin1String("stall")) {
        manager->findChild<MJsonRequestManager *>()->setStallTimeout(1000);
        QVERIFY(server.drip(contactsPath, 5000));
    } else if (fault == QLatin1String("garbled")) {
        QVERIFY(server.replaceAnswer(contactsPath, 200, R"({"contacts": 7})"));
    } else if (fault == QLatin1String("503")) {
        QVERIFY(server.forceStatus(contactsPath, 503, R"({"errors":["Busy"]})", 5));
    } else {
        QVERIFY(server.loseAnswer(contactsPath, fault, 2));
    }
    QSignalSpy ready(manager, &MContactsManager::contactsReady);
    manager->listContacts();
    // The listings asked again are read at the usual pace: a long one may well take a second
    // to start under the sanitizers.
    if (fault == QLatin1String("stall")) {
        QVERIFY(answers->wait(30000));
        manager->findChild<MJsonRequestManager *>()->setStallTimeout(
            MNetworkRequestManager::defaultStallTimeout());
    }
    QVERIFY(ready.size() > 0 || ready.wait(120000));
    QCOMPARE(ready.size(), 1);
    QVERIFY(emails(ready.at(0).at(0).value<QList<MUserAccount>>()).contains(seededEmail));
    QCOMPARE(events.count(listingFailureTold), fault == QLatin1String("503") ? 1 : 0);
    // Read whole, it says the failure told has ended.
    QTRY_COMPARE(events.count(listingFailureEnded), events.count(listingFailureTold));
    QCOMPARE(server.requestsTo(contactsPath).size(), requests);
}

// A listing failing at sign-out is not asked again, even once someone has signed in again.
void TestContactsManager::noListingIsAskedAgainAfterSignOut()
{
    // Slow enough that the first one's retry would come after the sign-in, and well before the
    // second one's listing fails twice.
    MListingRetry::defaultInterval = 1000;
    MListingRetry::defaultMaximumInterval = 30000;
    MContactsManager failing;
    MContactsManager later;
    MListingRetry::defaultInterval = 50;
    MListingRetry::defaultMaximumInterval = 400;
    QSignalSpy answered(failing.findChild<MJsonRequestManager *>(),
                        &MNetworkRequestManager::replyFinishedForRequest);
    QVERIFY(server.forceStatus(contactsPath, 503, "{}"));
    failing.listContacts();
    QVERIFY(answered.wait());
    QVERIFY(core.signOut());
    QVERIFY(core.signIn());
    QVERIFY(server.clearRequests());
    QVERIFY(server.forceStatus(contactsPath, 503, "{}", 2));
    QSignalSpy ready(&later, &MContactsManager::contactsReady);
    QSignalSpy laterAnswers(later.findChild<MJsonRequestManager *>(),
                            &MNetworkRequestManager::replyFinishedForRequest);
    later.listContacts();
    QVERIFY(ready.wait(30000));
    // Every listing the service saw was the second manager's.
    QCOMPARE(server.requestsTo(contactsPath).size(), laterAnswers.size());
}

// The sidebar and a form each list the contacts: when both keep failing, one line says so.
void TestContactsManager::listingsFailingTogetherAreToldOnce()
{
    QVERIFY(seedContacts());
    MContactsManager other;
    QSignalSpy otherAnswers(other.findChild<MJsonRequestManager *>(),
                            &MNetworkRequestManager::replyFinishedForRequest);
    QSignalSpy ready(manager, &MContactsManager::contactsReady);
    QSignalSpy otherReady(&other, &MContactsManager::contactsReady);
    QVERIFY(server.forceStatus(contactsPath, 503, "{}", -1));
    manager->listContacts();
    other.listContacts();
    while (answers->size() < 3)
        QVERIFY(answers->wait(30000));
    while (otherAnswers.size() < 3)
        QVERIFY(otherAnswers.wait(30000));
    QVERIFY(server.reset());
    QVERIFY(ready.size() > 0 || ready.wait(30000));
    QVERIFY(otherReady.size() > 0 || otherReady.wait(30000));
    QCOMPARE(events.count(listingFailureTold), 1);
    // Once both are read whole, one line says it ended.
    QTRY_COMPARE(events.count(listingFailureEnded), 1);
}

QTEST_GUILESS_MAIN(TestContactsManager)
#include "tst_contactsmanager.moc"
