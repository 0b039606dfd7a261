/*
 * Tests MOContactsManager against a KerloLocal server in which carol is already the demo user's
 * contact and bob is only a known user. Each test builds managers, gives each a RecordingDelegate,
 * and issues listContacts, search or invite. It waits on the delegate's call count, then compares
 * the recorded lines. The delegate also keeps the manager pointer of every call, so the tests
 * check both what arrived and which manager it came from. Rows of the first test make the server
 * answer the listing with 502 or drop it.
 */
#include "kerlolocal.h"
#include "mocontactsmanager.h"
#include "mocontactsmanagerdelegate.h"
#include "mouseraccount.h"
#include "socialsession.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// carol becomes the demo user's contact in initTestCase; bob is known to the server but is no
// contact, so he is who searches find and invites reach.
const QString carolEmail = QStringLiteral("carol@kerlo.local");
const QString bobEmail = QStringLiteral("bob@kerlo.local");
const QString contactsPath = QStringLiteral("/api/v1/contacts.json");

// Comma-joined emails; an empty list gives an empty string, which is why a search that finds
// nobody records "found||<query>".
QString emails(const QList<MOUserAccount> &accounts)
{
    QStringList list;
    for (const MOUserAccount &account : accounts)
        list.append(account.email());
    return list.join(QLatin1Char(','));
}

// Writes each call as one line: what it was and what it carried.
class RecordingDelegate
    : public QObject
    , public MOContactsManagerDelegate
{
    Q_OBJECT
public:
    void collaborationManagerDidReceiveContacts(MOContactsManager *manager,
                                                const QList<MOUserAccount> &contacts) override
    {
        record(manager, {"contacts", emails(contacts)});
    }
    void collaborationManagerDidFindContactsForQuery(MOContactsManager *manager,
                                                     const QList<MOUserAccount> &users,
                                                     const QString &query) override
    {
        record(manager, {"found", emails(users), query});
    }
    void collaborationManagerDidSendInviteTo(MOContactsManager *manager,
                                             const QString &email) override
    {
        record(manager, {"sent", email});
    }
    void collaborationManagerHasNewConnection(MOContactsManager *manager,
                                              const MOUserAccount &account) override
    {
        // The status is written as a number, so bob's new connection in the expected list ends in
        // "|0".
        record(manager, {"connection", account.email(), QString::number(account.onlineStatus())});
    }

    bool waitForCount(int count) const
    {
        // Spins the event loop for up to 20 s until at least count calls are in; a timeout returns
        // false, so QVERIFY fails instead of hanging.
        return QTest::qWaitFor([&] { return calls.size() >= count; }, 20000);
    }

    QStringList calls;
    // Filled in step with calls, one entry per callback, so a test can check that every callback
    // names the manager it was made on.
    QList<MOContactsManager *> managers;

private:
    void record(MOContactsManager *manager, const QStringList &fields)
    {
        managers.append(manager);
        calls.append(fields.join(QLatin1Char('|')));
    }
};

} // namespace

// The contacts facade against kerlo-local, signed in as the demo user, whose contact carol is.
class TestMOContactsManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before every test function and every data row, so a fault set up by the previous row is
    // gone.
    void init() { QVERIFY(server.reset()); }

    void answersReachTheDelegate_data();
    void answersReachTheDelegate();
    void eachFacadeHearsOnlyItsOwnAnswers();
    void destroyedFacadeCallsNothing();

private:
    bool serverReceived(const QString &path) const;

    KerloLocal server;
};

void TestMOContactsManager::initTestCase()
{
    // An empty string means the session started; any other text becomes the failure message.
    QCOMPARE(SocialSession::start(&server, {carolEmail, bobEmail}), QString());
    // carol invites the demo user, and the demo user accepts by the id from that answer, so the
    // listing expects carol.
    const qint64 id =
        server.inviteContactAs(carolEmail, SocialSession::demoEmail)["id"].toVariant().toLongLong();
    QVERIFY(id > 0);
    QVERIFY(SocialSession::acceptContactInvitation(id));
}

// Searches the server's request log, so a test can tell that a request has reached the server.
bool TestMOContactsManager::serverReceived(const QString &path) const
{
    for (const QJsonValue &request : server.requests()) {
        if (request["path"].toString() == path)
            return true;
    }
    return false;
}

void TestMOContactsManager::answersReachTheDelegate_data()
{
    QTest::addColumn<QString>("fault");
    // An empty fault skips both injections below.
    QTest::newRow("answered at once") << QString();
    // The listing is asked again, and its contacts still come first.
    QTest::newRow("listing answered 502 after it was made") << QStringLiteral("502");
    QTest::newRow("listing dropped after it was made") << QStringLiteral("drop");
}

void TestMOContactsManager::answersReachTheDelegate()
{
    QFETCH(QString, fault);
    if (fault == QLatin1String("502"))
        QVERIFY(server.replaceAnswer(contactsPath, 502, R"({"errors":["Bad gateway"]})"));
    // Qt sends a dropped GET again once by itself.
    else if (fault == QLatin1String("drop"))
        QVERIFY(server.dropAfterHandling(contactsPath, 2));
    MOContactsManager manager;
    RecordingDelegate delegate;
    manager.setDelegate(&delegate);
    QCOMPARE(manager.delegate(), &delegate);

    // Each request waits for its callback before the next is made, which fixes the order of calls.
    // invite brings two callbacks ("sent" and "connection"), hence the jump from 3 to 5.
    manager.listContacts();
    QVERIFY(delegate.waitForCount(1));
    manager.search(bobEmail);
    QVERIFY(delegate.waitForCount(2));
    manager.search(QStringLiteral("nobody-is-called-this"));
    QVERIFY(delegate.waitForCount(3));
    manager.invite(bobEmail);
    QVERIFY(delegate.waitForCount(5));
    // The bob search records bob as both the found user and the query. The unknown query records
    // an empty user field.
    QCOMPARE(delegate.calls,
             (QStringList{"contacts|" + carolEmail, "found|" + bobEmail + "|" + bobEmail,
                          "found||nobody-is-called-this", "sent|" + bobEmail,
                          "connection|" + bobEmail + "|0"}));
    // Every recorded call must carry this manager and no other.
    QVERIFY(std::all_of(delegate.managers.cbegin(), delegate.managers.cend(),
                        [&](MOContactsManager *m) { return m == &manager; }));
}

void TestMOContactsManager::eachFacadeHearsOnlyItsOwnAnswers()
{
    MOContactsManager sidebar;
    MOContactsManager page;
    RecordingDelegate sidebarDelegate;
    RecordingDelegate pageDelegate;
    sidebar.setDelegate(&sidebarDelegate);
    page.setDelegate(&pageDelegate);

    sidebar.listContacts();
    page.search(carolEmail);
    // Both requests are in flight together, so an answer routed to the wrong manager would land in
    // the other delegate.
    QVERIFY(sidebarDelegate.waitForCount(1));
    QVERIFY(pageDelegate.waitForCount(1));
    // A second listing on sidebar after page has answered; page must still have only its one
    // "found" line.
    sidebar.listContacts();
    QVERIFY(sidebarDelegate.waitForCount(2));
    QCOMPARE(sidebarDelegate.calls,
             (QStringList{"contacts|" + carolEmail, "contacts|" + carolEmail}));
    QCOMPARE(pageDelegate.calls, QStringList{"found|" + carolEmail + "|" + carolEmail});
}

void TestMOContactsManager::destroyedFacadeCallsNothing()
{
    RecordingDelegate early;
    RecordingDelegate late;
    // Held by unique_ptr so it can be destroyed while its request is pending.
    auto going = std::make_unique<MOContactsManager>();
    going->setDelegate(&early);
    MOContactsManager staying;
    staying.setDelegate(&late);

    // The first answer is on its way when its facade goes; a second one, asked for later and
    // answered later still, shows when the first would have arrived.
    QVERIFY(server.delay(contactsPath, 300));
    going->listContacts();
    // Waits until the server has the request, so the answer is truly in flight when the manager
    // goes.
    QTRY_VERIFY(serverReceived(contactsPath));
    going.reset();
    // 600 ms against 300 ms: when late hears its answer, going's answer would already have come.
    QVERIFY(server.delay(contactsPath, 600));
    staying.listContacts();
    QVERIFY(late.waitForCount(1));
    // Runs deferred deletions still queued, so they happen before early is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(early.calls.isEmpty());
}

QTEST_GUILESS_MAIN(TestMOContactsManager)

#include "tst_mocontactsmanager.moc"
