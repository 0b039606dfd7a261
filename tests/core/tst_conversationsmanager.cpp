#include "kerlolocal.h"
#include "mconversationsmanager.h"
#include "mconversationsmanager_p.h"
#include "mconversationsmanagerworker.h"
#include "mformencoding.h"
#include "mjsonrequestmanager.h"
#include "mnotificationmanager.h"
#include "signedincore.h"
#include "testcore.h"
#include "tolvoappimpl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#include <ctime>
#include <memory>

namespace {

using TestData::demoEmail;
const QString otherEmail = QStringLiteral("bo@kerlo.local");
const QString newsPath = QStringLiteral("/api/v1/conversations/notifications");

// The demo user chatting with another user: what reaches the demo user's manager, checked as
// a chat window would use it.
class Chat
{
public:
    explicit Chat(KerloLocal *server)
        : server(server)
    {
        manager = std::make_unique<MConversationsManager>();
        worker = MConversationsManagerPrivate::get(manager.get())->worker;
        worker->setPollInterval(50);
        worker->setMaximumPollInterval(400);
        auto *network = worker->findChild<MJsonRequestManager *>();
        replies =
            std::make_unique<QSignalSpy>(network, &MNetworkRequestManager::replyFinishedForRequest);
        QObject::connect(manager.get(), &MConversationsManager::messagesReceived,
                         [this](const MConversation &, const QList<MMessage> &messages) {
                             // Newest first within one delivery; a page may bring history.
                             for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
                                 if (it->messageId() > history)
                                     received.append(*it);
                             }
                         });
        // Connected after the worker: what it delivered for an answer is in by then.
        QObject::connect(network, &MJsonRequestManager::responseObjectReady,
                         [this](const QVariant &, const MNetworkRequest &request) {
                             const bool page =
                                 request.userInfo().toMap().value(ReqActionKey).toInt() ==
                                 Tolvo::ConversationMessages;
                             pages += page;
                             while (byPage.size() < received.size())
                                 byPage.append(page);
                         });
    }

    // Starts a conversation with the other user, a group when named. Its identifier is 0 when
    // none started.
    MConversation startWithOther(const QString &name = QString())
    {
        QSignalSpy started(manager.get(), &MConversationsManager::conversationStarted);
        emit manager->startConversation(
            {MUserAccount(QVariantMap{{QStringLiteral("email"), otherEmail}})}, name);
        return started.wait() ? started.at(0).at(0).value<MConversation>() : MConversation();
    }

    // Opens the main conversation with the other user and follows it. Empty on failure.
    QString open()
    {
        conversation = startWithOther();
        if (conversation.identifier() <= 0)
            return QStringLiteral("no conversation started");
        return readNewestPage();
    }

    // Asks for the conversation's newest page; what it brings is history from then on.
    QString readNewestPage()
    {
        replies->clear();
        // Its answer sets the poll's cursor and starts the poll. Waited for as it is delivered:
        // a long page is read off the thread after its reply ended.
        emit manager->listMessages(conversation.identifier());
        if (!waitForPage())
            return QStringLiteral("no message page");
        // What was said before is history, not news.
        for (const MMessage &message : qAsConst(received))
            history = qMax(history, message.messageId());
        received.clear();
        byPage.clear();
        return QString();
    }

    // Posts as the demo user; the news poll must echo it with the same text and sending time.
    void post(const QString &body, const QDateTime &sentAt)
    {
        MMessage message;
        message.setBody(body);
        message.setSentAt(sentAt);
        pending.append(message);
        emit manager->postMessage(conversation.identifier(), message);
    }

    bool postAsOther(const QString &body)
    {
        expectedFromOther.append(body);
        return !server->postMessageAs(otherEmail, conversation.identifier(), body).isEmpty();
    }

    // count messages "<content> 1" to "<content> <count>" stored in one second; the second,
    // 0 on failure.
    qint64 postSecondAsOther(const QString &content, int count)
    {
        const QJsonArray made =
            server->postMessagesAs(otherEmail, conversation.identifier(), content, count);
        for (int n = 1; n <= made.size(); ++n)
            expectedFromOther.append(QStringLiteral("%1 %2").arg(content).arg(n));
        return made.size() == count
                   ? MMessage(made.first().toObject().toVariantMap()).createdAt().toSecsSinceEpoch()
                   : 0;
    }

    // Stops the poll between two polls, right after one's answer was handled: a poll the
    // service answered but the client dropped would hold what is posted next.
    bool stopPolling()
    {
        bool stopped = false;
        const QMetaObject::Connection between = QObject::connect(
            worker->findChild<MJsonRequestManager *>(), &MJsonRequestManager::responseObjectReady,
            [this, &stopped](const QVariant &, const MNetworkRequest &request) {
                if (!stopped && request.userInfo().toMap().value(ReqActionKey).toInt() ==
                                    Tolvo::ConversationNotifications) {
                    worker->stopListeningForNotifications();
                    stopped = true;
                }
            });
        const bool done = QTest::qWaitFor([&stopped] { return stopped; }, 20000);
        QObject::disconnect(between);
        return done;
    }

    // The messages delivered so far, each once.
    int distinct() const
    {
        QSet<qint64> ids;
        for (const MMessage &message : received)
            ids.insert(message.messageId());
        return ids.size();
    }

    bool waitForMessages(int count)
    {
        QSignalSpy delivered(manager.get(), &MConversationsManager::messagesReceived);
        while (distinct() < count) {
            if (!delivered.wait(20000))
                return false;
        }
        return true;
    }

    // Waits for the answer of a page asked for.
    bool waitForPage()
    {
        const int answered = pages;
        return QTest::qWaitFor([this, answered] { return pages > answered; }, 20000);
    }

    // Waits for every message, then for two more polls, and names what went wrong. A page may
    // bring again what the news brought (the chat drops it by its id); the news brings each
    // message once.
    QString settle()
    {
        const int expected = pending.size() + expectedFromOther.size();
        if (!waitForMessages(expected))
            return QStringLiteral("%1 of %2 messages arrived").arg(distinct()).arg(expected);
        for (int polls = 0; polls < 2; ++polls) {
            const int answered = replies->size();
            while (replies->size() == answered) {
                if (!replies->wait(20000))
                    return QStringLiteral("the poll stopped");
            }
        }
        QSet<qint64> ids;
        QStringList fromOther;
        for (int i = 0; i < received.size(); ++i) {
            const MMessage &message = received.at(i);
            if (ids.contains(message.messageId())) {
                if (byPage.value(i))
                    continue;
                return QStringLiteral("message %1 arrived twice").arg(message.body());
            }
            ids.insert(message.messageId());
            if (message.sender().email() == otherEmail)
                fromOther.append(message.body());
            for (int i = 0; i < pending.size(); ++i) {
                if (pending.at(i).body() == message.body() &&
                    pending.at(i).sentAt() == message.sentAt())
                    pending.removeAt(i--);
            }
        }
        if (!pending.isEmpty())
            return QStringLiteral("no echo for %1 sent at %2")
                .arg(pending.first().body(), pending.first().sentAt().toString(Qt::ISODate));
        if (fromOther != expectedFromOther) {
            // Where the two part, as a whole list of hundreds is cut in the failure's line.
            int alike = 0;
            while (alike < fromOther.size() && alike < expectedFromOther.size() &&
                   fromOther.at(alike) == expectedFromOther.at(alike))
                ++alike;
            return QStringLiteral("received %1 of the other's messages where %2 were expected, "
                                  "alike up to %3: then \"%4\" where \"%5\" was expected")
                .arg(fromOther.size())
                .arg(expectedFromOther.size())
                .arg(alike)
                .arg(fromOther.mid(alike, 5).join(QLatin1Char(',')),
                     expectedFromOther.mid(alike, 5).join(QLatin1Char(',')));
        }
        return QString();
    }

    KerloLocal *server;
    std::unique_ptr<MConversationsManager> manager;
    MConversationsManagerWorker *worker = nullptr;
    std::unique_ptr<QSignalSpy> replies;
    MConversation conversation;
    QList<MMessage> received;
    // The newest message stored before the chat was opened.
    qint64 history = 0;
    // Whether each of received came with a page.
    QList<bool> byPage;
    int pages = 0;
    QList<MMessage> pending;
    QStringList expectedFromOther;
};

// Orders in which the news, a page and a listing can bring a conversation's messages, and the
// ways a poll's answer is lost after the service handed its news over.
enum NewsOrder {
    EmptyPageLater,
    SecondSplitAcrossPolls,
    PageBetweenPolls,
    ConversationListedLater,
    PollDropped,
    PollCanceled,
    PollNotJson,
    PollGarbled,
    PollBadGateway,
    PollCut,
    PollBadGatewayUnhandled,
    PollCutUnhandled,
    PollLostAfterNewestPage,
    PollLostBeforeListedPage,
    PollDueBeforeListing,
    ListingStalls,
    ListingTrickles
};

// Cancels the poll in flight, as its transfer timeout does.
bool cancelPoll(MConversationsManagerWorker *worker)
{
    auto *network = worker->findChild<MJsonRequestManager *>();
    bool canceled = false;
    for (QNetworkReply *reply : network->findChildren<QNetworkReply *>()) {
        const MNetworkRequest request(reply->request());
        if (!reply->isFinished() && request.userInfo().toMap().value(ReqActionKey).toInt() ==
                                        Tolvo::ConversationNotifications)
            canceled = network->cancelRequest(request.requestId()) || canceled;
    }
    return canceled;
}

// A group the other user makes with the demo user, as another device of theirs would; its
// identifier, 0 on failure.
qlonglong groupOfOther(KerloLocal &server, const QString &name)
{
    QByteArray reply;
    const QJsonObject group{{QStringLiteral("name"), name},
                            {QStringLiteral("members"), QJsonArray{demoEmail}}};
    if (server.control(
            "POST", QStringLiteral("/social-seed"),
            {{QStringLiteral("email"), otherEmail}, {QStringLiteral("groups"), QJsonArray{group}}},
            &reply) != 200)
        return 0;
    return QJsonDocument::fromJson(reply)
        .object()
        .value(QStringLiteral("groups"))
        .toArray()
        .at(0)
        .toVariant()
        .toLongLong();
}

// The fewest conversations whose poll does not fit in fewer than parts requests, whatever
// their ids: distinct ids are shortest as 1, 2, 3 and so on, each named with this second, and
// no part holds more than the longest URL.
int conversationsPolledInParts(int parts)
{
    const QString second = QString::number(QDateTime::currentSecsSinceEpoch());
    int conversations = 0;
    for (int length = 0; length <= (parts - 1) * MConversationsManagerWorker::MaximumPollUrlBytes;
         ++conversations) {
        // The item and its separator, as they go on the wire.
        length += mFormEncode({{QString::number(conversations + 1), second}}).size() + 1;
    }
    return conversations;
}

// Whether the manager announced the conversation.
bool announced(const QSignalSpy &conversations, qlonglong id)
{
    for (const QList<QVariant> &args : conversations) {
        for (const MConversation &conversation : args.at(0).value<MConversationList>()) {
            if (conversation.identifier() == id)
                return true;
        }
    }
    return false;
}

// Whether requests were logged, the last of them answered 200.
bool answeredWhole(const QJsonArray &log, int requests)
{
    return log.size() >= requests &&
           log.last().toObject().value(QStringLiteral("status")).toInt() == 200;
}

// Counts the error notifications posted for an action, keeping the last one's words, and those
// saying the failure ended.
class FailureReports
{
public:
    explicit FailureReports(int action)
    {
        connection = QObject::connect(
            MNotificationManager::instance(), &MNotificationManager::notificationReady,
            [this, action](const MNotification &notification) {
                if (notification.attribute(MNotification::Action).toInt() != action)
                    return;
                ended += notification.type() == MNotification::INFO &&
                         notification.attribute(MNotification::FailureEnded).toBool();
                if (notification.type() != MNotification::ERROR)
                    return;
                ++count;
                message = notification.message();
                details = notification.attribute(MNotification::Details).toString();
            });
    }
    ~FailureReports() { QObject::disconnect(connection); }

    int count = 0;
    int ended = 0;
    QString message;
    QString details;

private:
    QMetaObject::Connection connection;
};

// Starts the service and the core, signed in as the demo user, with the other user known.
QString setUp(SignedInCore *core)
{
    if (!core->start())
        return QStringLiteral("kerlo-local or the core did not start");
    if (core->server().createUser(otherEmail, QStringLiteral("bo-secret-1")).isEmpty())
        return QStringLiteral("no second user");
    return core->signIn() ? QString() : QStringLiteral("sign-in failed");
}

// Messages sent either side of both of 2024's changes in Europe/Berlin, in a process whose
// local time zone is the first argument.
int runCase(const QString &name, const QStringList &arguments)
{
    if (name != QLatin1String("daylightSaving") || arguments.isEmpty())
        return 2;
    qputenv("TZ", arguments.first().toLocal8Bit());
    tzset();
    SignedInCore core;
    QString failure = setUp(&core);
    Chat chat(&core.server());
    if (failure.isEmpty())
        failure = chat.open();
    const QDateTime times[] = {
        QDateTime(QDate(2024, 3, 31), QTime(1, 30)), QDateTime(QDate(2024, 3, 31), QTime(3, 30)),
        QDateTime(QDate(2024, 10, 27), QTime(2, 30)), QDateTime(QDate(2024, 10, 27), QTime(3, 30))};
    for (int i = 0; failure.isEmpty() && i < 4; ++i) {
        chat.post(QStringLiteral("mine %1").arg(i), times[i]);
        if (!chat.postAsOther(QStringLiteral("theirs %1").arg(i)))
            failure = QStringLiteral("the other user could not post");
    }
    if (failure.isEmpty())
        failure = chat.settle();
    if (!failure.isEmpty())
        qCritical("%s", qPrintable(failure));
    return failure.isEmpty() ? 0 : 1;
}

} // namespace

class TestConversationsManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(setUp(&core), QString()); }
    void init()
    {
        QVERIFY(server.reset());
        // A transport failure of the case before asks for a connectivity probe, and its report
        // starts every poll again, one a case stopped on purpose included: it is heard first.
        auto *app = qobject_cast<TolvoAppImpl *>(TolvoProcess::instance());
        QVERIFY(app);
        QCoreApplication::processEvents();
        QVERIFY(QTest::qWaitFor([app] { return !app->isConnectivityCheckScheduled(); }, 30000));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::processEvents();
    }

    void newsDeliversEachMessageOnceInOrder();
    void newsSurvivesDaylightSavingChanges();
    void newsBringsEveryMessageWhicheverWayItComes_data();
    void newsBringsEveryMessageWhicheverWayItComes();
    void pollResumesAfterFailures();
    void failingPollIsReportedOnceThenResumes_data();
    void failingPollIsReportedOnceThenResumes();
    void groupsOfOthersAroundOwnStartAreShown_data();
    void groupsOfOthersAroundOwnStartAreShown();
    void lostConversationsListingIsAskedAgain_data();
    void lostConversationsListingIsAskedAgain();
    void refusedConversationsListingIsNotAskedAgain_data();
    void refusedConversationsListingIsNotAskedAgain();
    void lostInvitationsListingIsAskedAgain_data();
    void lostInvitationsListingIsAskedAgain();
    void lostNewestPageIsAskedAgain_data();
    void lostNewestPageIsAskedAgain();
    void readBackWhilePollsFailIsBounded_data();
    void readBackWhilePollsFailIsBounded();
    void pollOverManyConversationsIsSplitAndRecoversFromAFailedPart();
    void listingsOfManyConversationsGoOutAFewAtATime();
    void newsAtSignInDoesNotWaitForThePages();

private:
    SignedInCore core;
    KerloLocal &server = core.server();
};

void TestConversationsManager::newsDeliversEachMessageOnceInOrder()
{
    Chat chat(&server);
    QCOMPARE(chat.open(), QString());
    for (int i = 0; i < 3; ++i) {
        QVERIFY(chat.postAsOther(QStringLiteral("hello %1").arg(i)));
        chat.post(QStringLiteral("reply %1").arg(i), QDateTime::currentDateTime());
    }
    QCOMPARE(chat.settle(), QString());

    // The poll names the conversation with a cursor in whole seconds taken from the answers.
    const QJsonArray polls = server.requestsTo(newsPath);
    const QString query = polls.last().toObject().value(QStringLiteral("query")).toString();
    const QString id = QString::number(chat.conversation.identifier());
    QVERIFY2(query.contains(QStringLiteral("last_conversation_id=") + id), qPrintable(query));
    const qint64 cursor = QUrlQuery(query).queryItemValue(id).toLongLong();
    QCOMPARE(cursor, chat.received.last().createdAt().toSecsSinceEpoch());
}

void TestConversationsManager::newsSurvivesDaylightSavingChanges()
{
    const TestCore::SubprocessResult result = TestCore::runSubprocess(
        QStringLiteral("daylightSaving"), {QStringLiteral("Europe/Berlin")}, 120000);
    QVERIFY2(result.exitCode == 0 && !result.crashed, result.standardError.constData());
}

void TestConversationsManager::newsBringsEveryMessageWhicheverWayItComes_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("empty page a second later") << int(EmptyPageLater);
    QTest::newRow("a second split across two polls") << int(SecondSplitAcrossPolls);
    QTest::newRow("newest page a second later, between polls") << int(PageBetweenPolls);
    QTest::newRow("new conversation listed a second later") << int(ConversationListedLater);
    QTest::newRow("poll answered, then its connection dropped") << int(PollDropped);
    QTest::newRow("poll answered, then canceled while its answer comes") << int(PollCanceled);
    QTest::newRow("poll answered with a body that is not JSON") << int(PollNotJson);
    QTest::newRow("poll answered 200 with its messages garbled") << int(PollGarbled);
    QTest::newRow("poll answered, then its answer replaced by a 502") << int(PollBadGateway);
    QTest::newRow("poll answered, then its body cut before a byte") << int(PollCut);
    QTest::newRow("poll answered 502 before the service saw it") << int(PollBadGatewayUnhandled);
    QTest::newRow("poll cut before the service saw it") << int(PollCutUnhandled);
    QTest::newRow("poll lost after the newest page of a long second")
        << int(PollLostAfterNewestPage);
    QTest::newRow("poll lost while a listed group waits for its page")
        << int(PollLostBeforeListedPage);
    QTest::newRow("first poll due while the sign-in's listing is on its way")
        << int(PollDueBeforeListing);
    QTest::newRow("listing that stalls") << int(ListingStalls);
    QTest::newRow("listing that trickles past its deadline") << int(ListingTrickles);
}

// The service dates messages to the second and answers the poll from a second on; the news
// hands each message once whatever poll, page or listing brings it or its second first.
void TestConversationsManager::newsBringsEveryMessageWhicheverWayItComes()
{
    QFETCH(int, order);
    // Ends the case's connections and its shortened listing deadline, however it ends.
    QObject caseEnd;
    const auto deadline = qScopeGuard([] { qunsetenv("LUMARIN_LISTING_DEADLINE_MS"); });
    Chat chat(&server);
    // A sign-in's client knows no conversation yet.
    if (order != PollDueBeforeListing)
        QCOMPARE(chat.open(), QString());
    const QString pagePath =
        QStringLiteral("/api/v1/conversations/%1/messages").arg(chat.conversation.identifier());
    // What else a lost poll carried: a new group, a new contact and an invitation.
    QSignalSpy conversations(chat.manager.get(), &MConversationsManager::conversationsReceived);
    QSignalSpy contacts(chat.manager.get(), &MConversationsManager::newUserContacts);
    QSignalSpy invitations(chat.manager.get(), &MConversationsManager::contactJoinInvitation);
    qlonglong group = 0;
    QString contact;
    qlonglong invitation = 0;
    qlonglong listed = 0;
    switch (order) {
    case EmptyPageLater:
        // No poll asks for them: ten messages stored, then an empty page (none before the
        // first id) answered in a later second, as a user reading back at the start of a chat
        // gets it. The poll that follows still brings them.
        QVERIFY(chat.stopPolling());
        QVERIFY(chat.postSecondAsOther(QStringLiteral("meanwhile"), 10));
        QVERIFY(server.delay(pagePath, 1100));
        emit chat.manager->listMessages(chat.conversation.identifier(), QDateTime(), 100, 1);
        QVERIFY(chat.waitForPage());
        QCOMPARE(chat.received.size(), 0);
        chat.worker->startListeningForNotifications();
        break;
    case SecondSplitAcrossPolls: {
        // Part of a second's messages come with one poll, the rest with the next; tried until
        // both parts were stored in one second.
        bool split = false;
        for (int round = 1; !split && round <= 10; ++round) {
            const qint64 first = chat.postSecondAsOther(QStringLiteral("%1 first").arg(round), 5);
            QVERIFY(first);
            QVERIFY(chat.waitForMessages(chat.expectedFromOther.size()));
            split = chat.postSecondAsOther(QStringLiteral("%1 rest").arg(round), 5) == first;
        }
        QVERIFY(split);
        break;
    }
    case PageBetweenPolls: {
        // A poll brings part of a second. The newest page is asked for and answered at once,
        // but its answer comes a second later: the rest of the second, stored meanwhile, is in
        // no page, and is left to the polls that follow.
        QVERIFY(chat.postSecondAsOther(QStringLiteral("before the page"), 5));
        QVERIFY(chat.waitForMessages(5));
        QVERIFY(chat.stopPolling());
        const int asked = server.requestsTo(pagePath).size();
        QVERIFY(server.drip(pagePath, 1));
        emit chat.manager->listMessages(chat.conversation.identifier(), QDateTime(), 1);
        // Its answer made, before any byte of it went.
        QVERIFY(QTest::qWaitFor([&] {
            const QJsonArray answered = server.requestsTo(pagePath);
            return answered.size() > asked &&
                   answered.last().toObject().value(QStringLiteral("status")).toInt() == 200;
        }));
        QVERIFY(chat.postSecondAsOther(QStringLiteral("with the page"), 5));
        QVERIFY(chat.waitForPage());
        chat.worker->startListeningForNotifications();
        QVERIFY(chat.postSecondAsOther(QStringLiteral("after the page"), 5));
        break;
    }
    case ConversationListedLater: {
        // A group never listed, its messages stored before the poll that first names it is
        // answered, a second later: it is followed from its creation.
        QVERIFY(chat.stopPolling());
        chat.conversation = chat.startWithOther(QStringLiteral("Pair"));
        QVERIFY(chat.conversation.identifier() > 0);
        QVERIFY(chat.postSecondAsOther(QStringLiteral("in the group"), 10));
        QVERIFY(server.delay(newsPath, 1100));
        chat.worker->startListeningForNotifications();
        break;
    }
    case PollDropped:
    case PollCanceled:
    case PollNotJson:
    case PollGarbled:
    case PollBadGateway:
    case PollCut:
    case PollBadGatewayUnhandled:
    case PollCutUnhandled: {
        // The service hands each piece of news over once, as it answers the poll that carries
        // it; that poll's answer then never reaches the manager, or not whole.
        QVERIFY(chat.stopPolling());
        group = chat.startWithOther(QStringLiteral("Lost %1").arg(order)).identifier();
        QVERIFY(group > 0);
        contact = QStringLiteral("contact-%1@kerlo.local").arg(order);
        const QString inviter = QStringLiteral("inviter-%1@kerlo.local").arg(order);
        QVERIFY(!server.createUser(contact, QStringLiteral("contact-secret-1")).isEmpty());
        QVERIFY(!server.createUser(inviter, QStringLiteral("inviter-secret-1")).isEmpty());
        QVERIFY(!server.inviteContactAs(demoEmail, contact).isEmpty());
        QVERIFY(!server.answerContactInvitationAs(contact, demoEmail, true).isEmpty());
        invitation = server.inviteContactAs(inviter, demoEmail)
                         .value(QStringLiteral("id"))
                         .toVariant()
                         .toLongLong();
        QVERIFY(invitation > 0);
        QVERIFY(chat.postSecondAsOther(QStringLiteral("lost"), 10));
        const int polls = server.requestsTo(newsPath).size();
        if (order == PollDropped) // Qt sends a dropped GET again once by itself.
            QVERIFY(server.dropAfterHandling(newsPath, 2));
        else if (order == PollCanceled)
            QVERIFY(server.drip(newsPath, 200));
        else if (order == PollBadGateway)
            QVERIFY(server.replaceAnswer(newsPath, 502, R"({"errors":["Bad gateway"]})"));
        else if (order == PollBadGatewayUnhandled)
            QVERIFY(server.forceStatus(newsPath, 502, R"({"errors":["Bad gateway"]})"));
        else if (order == PollCut)
            QVERIFY(server.addFault({{"path", newsPath}, {"action", "cut"}, {"cutAfterBytes", 0}}));
        else if (order == PollCutUnhandled)
            QVERIFY(server.addFault({{"path", newsPath},
                                     {"action", "status"},
                                     {"status", 200},
                                     {"body", R"({"messages":{}})"},
                                     {"cutAfterBytes", 0}}));
        else
            QVERIFY(server.replaceAnswer(newsPath, 200,
                                         order == PollNotJson ? "not JSON" : R"({"messages":[]})"));
        chat.worker->startListeningForNotifications();
        if (order == PollCanceled) {
            // Its answer made, before most of it went.
            QVERIFY(QTest::qWaitFor([&] {
                const QJsonArray asked = server.requestsTo(newsPath);
                return asked.size() > polls &&
                       asked.last().toObject().value(QStringLiteral("status")).toInt() == 200;
            }));
            QVERIFY(cancelPoll(chat.worker));
        }
        break;
    }
    case PollLostAfterNewestPage:
    case PollLostBeforeListedPage: {
        // A poll lost carries only what is newer than what the client holds or was handed:
        // history stays for the pages the user asks for. Here: more than a page of one second
        // with its newest page delivered, or a group listed whose page is still to be asked
        // for (a sign-in asks for thousands, one after another).
        QVERIFY(chat.stopPolling());
        const qlonglong named = chat.conversation.identifier();
        if (order == PollLostAfterNewestPage) {
            QVERIFY(chat.postSecondAsOther(QStringLiteral("long"), 150));
            emit chat.manager->listMessages(named);
            QVERIFY(chat.waitForPage());
            chat.expectedFromOther = chat.expectedFromOther.mid(50);
            // The page started the poll again.
            QVERIFY(chat.stopPolling());
        } else {
            listed = chat.startWithOther(QStringLiteral("Listed %1").arg(order)).identifier();
            QVERIFY(listed > 0);
            QCOMPARE(
                server.postMessagesAs(otherEmail, listed, QStringLiteral("listed"), 150).size(),
                150);
            // Listed a second later: what comes in the listing's own second is news.
            QVERIFY(server.delay(QStringLiteral("/api/v1/conversations"), 1100));
            emit chat.manager->listConversations();
            QVERIFY(conversations.wait());
        }
        const int polls = server.requestsTo(newsPath).size();
        QVERIFY(server.replaceAnswer(newsPath, 200, "not JSON"));
        chat.worker->startListeningForNotifications();
        // Read back once the lost poll's conversation is polled again; that poll handled once
        // the one after it is asked.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QJsonArray asked = server.requestsTo(newsPath);
                int naming = 0;
                for (int i = polls + 1; i < asked.size(); ++i) {
                    const QString query =
                        asked.at(i).toObject().value(QStringLiteral("query")).toString();
                    naming += QUrlQuery(query).hasQueryItem(QString::number(named));
                }
                return naming >= 2;
            },
            20000));
        break;
    }
    case PollDueBeforeListing: {
        // A group with more than a page of history, then a sign-in: the poll is due before
        // its listing comes. What was said before the sign-in stays for the group's pages.
        chat.conversation = chat.startWithOther(QStringLiteral("Before the sign-in"));
        QVERIFY(chat.conversation.identifier() > 0);
        QCOMPARE(server
                     .postMessagesAs(otherEmail, chat.conversation.identifier(),
                                     QStringLiteral("earlier"), 150)
                     .size(),
                 150);
        QVERIFY(server.delay(QStringLiteral("/api/v1/conversations"), 1100));
        chat.worker->startListeningForNotifications();
        emit chat.manager->listConversations();
        QVERIFY(conversations.wait());
        // The second poll after the listing goes once the first one's answer was handled.
        const int polls = server.requestsTo(newsPath).size();
        QVERIFY(QTest::qWaitFor([&] { return server.requestsTo(newsPath).size() >= polls + 2; }));
        QCOMPARE(chat.received.size(), 0);
        QCOMPARE(chat.readNewestPage(), QString());
        QVERIFY(chat.postAsOther(QStringLiteral("after the sign-in")));
        break;
    }
    case ListingStalls:
        // The polls wait for the listing only until it fails.
        chat.worker->findChild<MJsonRequestManager *>()->setStallTimeout(500);
        QVERIFY(server.hang(QStringLiteral("/api/v1/conversations")));
        emit chat.manager->listConversations();
        QVERIFY(chat.postAsOther(QStringLiteral("while the listing stalls")));
        break;
    case ListingTrickles:
        // A byte a second is never a stall: the polls wait for it only until its deadline. The
        // deadline is shortened for that listing alone, far below the minutes it would trickle
        // for; the one asked again after it keeps the client's, however slow the machine.
        qputenv("LUMARIN_LISTING_DEADLINE_MS", "10000");
        connect(
            chat.worker->findChild<MJsonRequestManager *>(),
            &MNetworkRequestManager::replyFinishedForRequest, &caseEnd,
            [](const MNetworkRequest &request) {
                if (request.userInfo().toMap().value(ReqActionKey).toInt() ==
                    Tolvo::ListConversations)
                    qunsetenv("LUMARIN_LISTING_DEADLINE_MS");
            },
            Qt::DirectConnection);
        QVERIFY(server.drip(QStringLiteral("/api/v1/conversations"), 1000));
        emit chat.manager->listConversations();
        QVERIFY(chat.postAsOther(QStringLiteral("while the listing trickles")));
        break;
    }
    QCOMPARE(chat.settle(), QString());
    if (listed) {
        int announced = 0;
        for (const QList<QVariant> &args : qAsConst(conversations)) {
            for (const MConversation &conversation : args.at(0).value<MConversationList>())
                announced += conversation.identifier() == listed;
        }
        QCOMPARE(announced, 1);
    }
    if (!group)
        return;
    const auto groupCame = [&] {
        for (const QList<QVariant> &args : qAsConst(conversations)) {
            for (const MConversation &listed : args.at(0).value<MConversationList>())
                if (listed.identifier() == group)
                    return true;
        }
        return false;
    };
    const auto contactCame = [&] {
        for (const QList<QVariant> &args : qAsConst(contacts)) {
            for (const MUserAccount &listed : args.at(0).value<QList<MUserAccount>>())
                if (listed.email() == contact)
                    return true;
        }
        return false;
    };
    const auto invitationCame = [&] {
        for (const QList<QVariant> &args : qAsConst(invitations)) {
            if (args.at(0).value<MJoinInvitation>().identifier() == invitation)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(groupCame(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(contactCame(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(invitationCame(), 20000);
}

void TestConversationsManager::pollResumesAfterFailures()
{
    Chat chat(&server);
    QCOMPARE(chat.open(), QString());
    QVERIFY(server.forceStatus(newsPath, 500, "{}", 2));
    QVERIFY(
        server.forceStatus(newsPath, 502, "<html>Bad gateway</html>", 2, QString(), "text/html"));
    QVERIFY(server.drop(newsPath, 2));
    QVERIFY(server.clearRequests());
    QVERIFY(chat.postAsOther(QStringLiteral("after the storm")));
    QCOMPARE(chat.settle(), QString());
    // Six failed polls (the network layer resends one dropped GET by itself), and polls again
    // after them; the message came with the page read back for a poll whose answer was lost.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestsTo(newsPath).size() >= 8, 20000);
    const int polls = server.requestsTo(newsPath).size();

    // A poll the service never answers does not hold up the manager's destruction.
    QVERIFY(server.hang(newsPath, 1));
    QTRY_VERIFY_WITH_TIMEOUT(server.requestsTo(newsPath).size() > polls, 20000);
}

void TestConversationsManager::failingPollIsReportedOnceThenResumes_data()
{
    // What says the service answers again.
    QTest::addColumn<QString>("back");
    QTest::newRow("another request answered") << QStringLiteral("request");
    QTest::newRow("the connectivity probe answered") << QStringLiteral("probe");
    QTest::newRow("probed reachable again") << QStringLiteral("online");
}

void TestConversationsManager::failingPollIsReportedOnceThenResumes()
{
    QFETCH(QString, back);
    Chat chat(&server);
    QCOMPARE(chat.open(), QString());
    int reports = 0;
    int ended = 0;
    const QMetaObject::Connection counting =
        connect(MNotificationManager::instance(), &MNotificationManager::notificationReady, this,
                [&](const MNotification &notification) {
                    if (notification.attribute(MNotification::Action).toInt() !=
                        Tolvo::ConversationNotifications)
                        return;
                    reports += notification.type() == MNotification::ERROR &&
                               notification.attribute(MNotification::KeepsTrying).toBool();
                    ended += notification.type() == MNotification::INFO &&
                             notification.attribute(MNotification::FailureEnded).toBool();
                });
    // The whole service fails: nothing is answered until it is back.
    QVERIFY(server.addFault({{"path", "/api/v1/"},
                             {"pathPrefix", true},
                             {"action", "status"},
                             {"status", 503},
                             {"body", "{}"},
                             {"count", -1}}));
    // Poll after poll answered 503, spaced wider and wider: the user is told once.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestsTo(newsPath).size() >= 8, 30000);
    QCOMPARE(reports, 1);
    // The wait after the next failure outlasts the test: only the service answering again
    // brings the poll on.
    chat.worker->setPollInterval(600000);
    chat.worker->setMaximumPollInterval(600000);
    QTRY_COMPARE_WITH_TIMEOUT(chat.worker->pollDelay(), 600000, 30000);
    QVERIFY(chat.postAsOther(QStringLiteral("back again")));
    QCOMPARE(ended, 0);

    // The service answers again: the poll goes at once, and brings what was missed.
    QVERIFY(server.reset());
    auto *app = qobject_cast<TolvoAppImpl *>(TolvoProcess::instance());
    QVERIFY(app);
    if (back == QLatin1String("request")) {
        emit chat.manager->listUsers(chat.conversation.identifier());
    } else if (back == QLatin1String("probe")) {
        app->runConnectivityCheck();
    } else {
        app->setConnectivityStatus(TolvoApp::ServiceUnavailable);
        app->setConnectivityStatus(TolvoApp::Online);
    }
    QTRY_VERIFY_WITH_TIMEOUT(answeredWhole(server.requestsTo(newsPath), 1), 30000);
    // Then at the usual pace again.
    chat.worker->setPollInterval(50);
    chat.worker->setMaximumPollInterval(400);
    chat.worker->startListeningForNotifications();
    QCOMPARE(chat.settle(), QString());
    QCOMPARE(reports, 1);
    // What said the polls fail goes.
    QTRY_COMPARE(ended, 1);
    disconnect(counting);
}

void TestConversationsManager::groupsOfOthersAroundOwnStartAreShown_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("own start answered, its page read first") << QString();
    QTest::newRow("own start answered 502 after it was made") << QStringLiteral("502");
    QTest::newRow("own start dropped after it was made") << QStringLiteral("drop");
}

// The service counts as handed over what a listing holds and what a poll names: a group the
// other user made just before the user's own is shown with its messages, whether the user's
// start was answered (and its page read before the next poll) or checked with a listing.
void TestConversationsManager::groupsOfOthersAroundOwnStartAreShown()
{
    QFETCH(QString, fault);
    Chat chat(&server);
    QCOMPARE(chat.open(), QString());
    QVERIFY(chat.stopPolling());
    QSignalSpy conversations(chat.manager.get(), &MConversationsManager::conversationsReceived);
    const qlonglong theirs = groupOfOther(server, QStringLiteral("Theirs ") + fault);
    QVERIFY(theirs > 0);
    const QString start = QStringLiteral("/api/v1/conversations/start");
    if (!fault.isEmpty())
        QVERIFY(server.loseAnswer(start, fault));
    chat.conversation = chat.startWithOther(QStringLiteral("Mine ") + fault);
    QVERIFY(chat.conversation.identifier() > theirs);
    QCOMPARE(chat.readNewestPage(), QString());

    QTRY_VERIFY_WITH_TIMEOUT(announced(conversations, theirs), 20000);
    chat.conversation = MConversation(QVariantMap{{QStringLiteral("id"), theirs}});
    QVERIFY(chat.postAsOther(QStringLiteral("in their group")));
    QCOMPARE(chat.settle(), QString());
}

void TestConversationsManager::lostConversationsListingIsAskedAgain_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("answered 502 after it was made") << QStringLiteral("502");
    QTest::newRow("cut after it was made") << QStringLiteral("cut");
    QTest::newRow("stalled after it was made") << QStringLiteral("stall");
    QTest::newRow("answered 503 until told") << QStringLiteral("503");
}

// A listing the service made counts every conversation in it as handed over, answered or not:
// one lost is asked again until it is read whole, and the user is told once when it keeps
// failing.
void TestConversationsManager::lostConversationsListingIsAskedAgain()
{
    QFETCH(QString, fault);
    const qlonglong group = groupOfOther(server, QStringLiteral("Before the listing ") + fault);
    QVERIFY(group > 0);
    Chat chat(&server);
    FailureReports reports(Tolvo::ListConversations);
    QSignalSpy conversations(chat.manager.get(), &MConversationsManager::conversationsReceived);
    const QString listing = QStringLiteral("/api/v1/conversations");
    if (fault == QLatin1String("stall")) {
        chat.worker->findChild<MJsonRequestManager *>()->setStallTimeout(1000);
        QVERIFY(server.drip(listing, 5000));
    } else if (fault == QLatin1String("503")) {
        QVERIFY(server.forceStatus(listing, 503, "{}", -1));
    } else {
        QVERIFY(server.loseAnswer(listing, fault));
    }
    chat.worker->startListeningForNotifications();
    emit chat.manager->listConversations();
    if (fault == QLatin1String("503")) {
        QTRY_VERIFY_WITH_TIMEOUT(server.requestsTo(listing).size() >= 6, 30000);
        QCOMPARE(reports.count, 1);
        QVERIFY(server.reset());
    }
    QTRY_VERIFY_WITH_TIMEOUT(announced(conversations, group), 30000);
    QCOMPARE(reports.count, fault == QLatin1String("503") ? 1 : 0);
    QTRY_COMPARE(reports.ended, reports.count);
}

void TestConversationsManager::refusedConversationsListingIsNotAskedAgain_data()
{
    QTest::addColumn<bool>("invitations");
    // Read back for a lost poll rather than asked for: nothing is told of it.
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<int>("status");
    // What the user is told, the service's words apart; empty when nothing is.
    QTest::addColumn<QString>("told");
    const QString conversations = QStringLiteral("Your conversations could not be listed.");
    const QString invitations = QStringLiteral("Your contact invitations could not be listed.");
    QTest::newRow("forbidden") << false << false << 403 << QString();
    QTest::newRow("not found, with the service's reason") << false << false << 404 << conversations;
    QTest::newRow("unauthorized with fresh tokens") << false << false << 401 << QString();
    QTest::newRow("invitations forbidden") << true << false << 403 << QString();
    QTest::newRow("invitations not found, with the service's reason")
        << true << false << 404 << invitations;
    QTest::newRow("read back, unauthorized with fresh tokens") << false << true << 401 << QString();
    QTest::newRow("invitations read back, unauthorized with fresh tokens")
        << true << true << 401 << QString();
}

// The service's refusal of the listing stands: asking again changes nothing. A listing not
// found is told once for what failed, the service's words as its details. A 401 that holds
// with fresh tokens is such a refusal, whether the listing was asked for or read back.
void TestConversationsManager::refusedConversationsListingIsNotAskedAgain()
{
    QFETCH(bool, invitations);
    QFETCH(bool, readBack);
    QFETCH(int, status);
    QFETCH(QString, told);
    Chat chat(&server);
    const int action = invitations ? Tolvo::ContactInvitations : Tolvo::ListConversations;
    FailureReports reports(action);
    const QString listing = invitations ? QStringLiteral("/api/v1/contacts/invites/0")
                                        : QStringLiteral("/api/v1/conversations");
    QVERIFY(server.forceStatus(listing, status, R"({"errors":["Not yours"]})", -1));
    if (readBack) {
        // The answer of the first poll is lost: the listings it may have carried news of are
        // read back with the next one.
        QVERIFY(server.replaceAnswer(newsPath, 200, "not JSON"));
        chat.worker->startListeningForNotifications();
    } else if (invitations) {
        emit chat.manager->listJoinInvitations(0);
    } else {
        emit chat.manager->listConversations();
    }
    // The refusal has reached the manager, after the tokens' refresh for a 401.
    const auto refused = [&] {
        return std::any_of(chat.replies->cbegin(), chat.replies->cend(),
                           [action](const QList<QVariant> &args) {
                               return args.at(0)
                                          .value<MNetworkRequest>()
                                          .userInfo()
                                          .toMap()
                                          .value(ReqActionKey)
                                          .toInt() == action;
                           });
    };
    QTRY_VERIFY_WITH_TIMEOUT(refused(), 30000);
    // Polls wait for no refused listing; a listing asked again would go before the third,
    // its back-off's first step being the polls' interval, and a read-back with the next.
    const int polls = server.requestsTo(newsPath).size();
    chat.worker->startListeningForNotifications();
    QTRY_VERIFY_WITH_TIMEOUT(server.requestsTo(newsPath).size() >= polls + 3, 30000);
    // A 401 is sent again once, signed with refreshed tokens, before it counts as refused.
    QCOMPARE(server.requestsTo(listing).size(), status == 401 ? 2 : 1);
    QCOMPARE(reports.count, told.isEmpty() ? 0 : 1);
    QCOMPARE(reports.message, told);
    QCOMPARE(reports.details, told.isEmpty() ? QString() : QStringLiteral("Not yours"));
}

void TestConversationsManager::lostInvitationsListingIsAskedAgain_data()
{
    QTest::addColumn<QString>("fault");
    // Those the service received: one a failure, not a burst.
    QTest::addColumn<int>("requests");
    QTest::newRow("answered 502 after it was made") << QStringLiteral("502") << 2;
    QTest::newRow("cut after it was made") << QStringLiteral("cut") << 2;
    QTest::newRow("answered without its list") << QStringLiteral("garbled") << 2;
    QTest::newRow("answered 503 five times") << QStringLiteral("503") << 6;
}

// The contact invitations listing lost at sign-in is asked again until it comes whole; the user
// is told once when it keeps failing.
void TestConversationsManager::lostInvitationsListingIsAskedAgain()
{
    QFETCH(QString, fault);
    QFETCH(int, requests);
    const QString inviter = QStringLiteral("inviter-%1@kerlo.local").arg(fault);
    QVERIFY(!server.createUser(inviter, QStringLiteral("inviter-secret")).isEmpty());
    const qlonglong invitation = server.inviteContactAs(inviter, demoEmail)
                                     .value(QStringLiteral("id"))
                                     .toVariant()
                                     .toLongLong();
    QVERIFY(invitation > 0);
    Chat chat(&server);
    FailureReports reports(Tolvo::ContactInvitations);
    QSignalSpy invitations(chat.manager.get(), &MConversationsManager::contactJoinInvitation);
    const QString listing = QStringLiteral("/api/v1/contacts/invites/0");
    if (fault == QLatin1String("garbled"))
        QVERIFY(server.replaceAnswer(listing, 200, R"({"invites": 7})"));
    else if (fault == QLatin1String("503"))
        QVERIFY(server.forceStatus(listing, 503, R"({"errors":["Busy"]})", 5));
    else
        QVERIFY(server.loseAnswer(listing, fault));
    emit chat.manager->listJoinInvitations(0);
    QTRY_VERIFY_WITH_TIMEOUT(answeredWhole(server.requestsTo(listing), requests), 30000);
    QTRY_VERIFY(std::any_of(
        invitations.cbegin(), invitations.cend(), [invitation](const QList<QVariant> &args) {
            return args.at(0).value<MJoinInvitation>().identifier() == invitation;
        }));
    QCOMPARE(server.requestsTo(listing).size(), requests);
    QCOMPARE(reports.count, fault == QLatin1String("503") ? 1 : 0);
    // Read whole: what said it keeps failing goes.
    QTRY_COMPARE(reports.ended, reports.count);
}

void TestConversationsManager::lostNewestPageIsAskedAgain_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("answered 502 after it was made") << QStringLiteral("502");
    QTest::newRow("cut after it was made") << QStringLiteral("cut");
    QTest::newRow("dropped after it was made") << QStringLiteral("drop");
    QTest::newRow("answered 503 until told") << QStringLiteral("503");
}

// A listed group's newest page lost after the service made it: the polls bring only what is
// newer than that page, so the page is asked again and brings what was said in between.
void TestConversationsManager::lostNewestPageIsAskedAgain()
{
    QFETCH(QString, fault);
    Chat chat(&server);
    QCOMPARE(chat.open(), QString());
    QVERIFY(chat.stopPolling());
    const qlonglong group = groupOfOther(server, QStringLiteral("Paged ") + fault);
    QVERIFY(group > 0);
    QSignalSpy conversations(chat.manager.get(), &MConversationsManager::conversationsReceived);
    emit chat.manager->listConversations();
    QTRY_VERIFY_WITH_TIMEOUT(announced(conversations, group), 20000);
    chat.conversation = MConversation(QVariantMap{{QStringLiteral("id"), group}});
    QVERIFY(chat.postSecondAsOther(QStringLiteral("between"), 5));
    const QString page = QStringLiteral("/api/v1/conversations/%1/messages").arg(group);
    if (fault == QLatin1String("503"))
        QVERIFY(server.forceStatus(page, 503, "{}", 5));
    else
        QVERIFY(server.loseAnswer(page, fault, 2));
    FailureReports reports(Tolvo::ConversationMessages);
    QSignalSpy failing(chat.manager.get(), &MConversationsManager::newestPageFailing);
    emit chat.manager->listMessages(group);
    chat.worker->startListeningForNotifications();
    QCOMPARE(chat.settle(), QString());
    // A page that keeps failing is told once, by the time it is read.
    if (fault == QLatin1String("503"))
        QTRY_VERIFY_WITH_TIMEOUT(answeredWhole(server.requestsTo(page), 6), 30000);
    QCOMPARE(reports.count, fault == QLatin1String("503") ? 1 : 0);
    // The conversation's chat is told of each failure, and once that the page came at last.
    QTRY_VERIFY_WITH_TIMEOUT(!failing.isEmpty() && !failing.last().at(1).toBool(), 20000);
    QVERIFY(failing.first().at(1).toBool());
    for (const QList<QVariant> &told : qAsConst(failing))
        QCOMPARE(told.at(0).toLongLong(), group);
    QCOMPARE(std::count_if(failing.cbegin(), failing.cend(),
                           [](const QList<QVariant> &told) { return !told.at(1).toBool(); }),
             1);
}

void TestConversationsManager::readBackWhilePollsFailIsBounded_data()
{
    QTest::addColumn<int>("people");
    // What comes after each failed poll.
    QTest::addColumn<QString>("between");
    QTest::newRow("80 conversations") << 80 << QString();
    // The program's connectivity probe says so every few seconds (bearer management, another
    // request's transport failure): a failing poll goes on backing off all the same.
    QTest::newRow("101 conversations, probed online between polls") << 101 << "online";
    QTest::newRow("101 conversations, a page read between polls") << 101 << "page";
}

// While the polls fail, what each may have carried is read back a bounded number of requests
// a poll, not every conversation named at every poll.
void TestConversationsManager::readBackWhilePollsFailIsBounded()
{
    QFETCH(int, people);
    QFETCH(QString, between);
    QCOMPARE(server.control(
                 "POST", QStringLiteral("/social-seed"),
                 {{QStringLiteral("email"), demoEmail}, {QStringLiteral("contact_count"), people}}),
             200);
    Chat chat(&server);
    chat.worker->setPollInterval(100);
    QSignalSpy listed(chat.manager.get(), &MConversationsManager::conversationsReceived);
    emit chat.manager->listConversations();
    QVERIFY(listed.wait(60000));
    const MConversationList conversations = listed.at(0).at(0).value<MConversationList>();
    QVERIFY(conversations.size() >= people);
    int pages = 0;
    connect(chat.worker->findChild<MJsonRequestManager *>(),
            &MNetworkRequestManager::replyFinishedForRequest, this,
            [&pages](const MNetworkRequest &request) {
                pages += request.userInfo().toMap().value(ReqActionKey).toInt() ==
                         Tolvo::ConversationMessages;
            });
    for (const MConversation &conversation : conversations)
        emit chat.manager->listMessages(conversation.identifier());
    QTRY_COMPARE_WITH_TIMEOUT(pages, conversations.size(), 60000);

    QVERIFY(server.forceStatus(newsPath, 503, "{}", -1));
    QVERIFY(server.clearRequests());
    // Each failed poll handled (and the probe's report after it), the wait for the next one.
    auto *app = qobject_cast<TolvoAppImpl *>(TolvoProcess::instance());
    QVERIFY(app);
    QList<int> delays;
    const QMetaObject::Connection probing =
        connect(chat.worker->findChild<MJsonRequestManager *>(),
                &MNetworkRequestManager::replyFinishedForRequest, this,
                [&, app](const MNetworkRequest &request, const MNetworkReply &reply) {
                    if (request.userInfo().toMap().value(ReqActionKey).toInt() !=
                            Tolvo::ConversationNotifications ||
                        reply.statusCode() != 503)
                        return;
                    if (between == QLatin1String("online"))
                        app->setConnectivityStatus(TolvoApp::Online);
                    else if (!between.isEmpty())
                        emit chat.manager->listMessages(conversations.first().identifier());
                    delays.append(chat.worker->pollDelay());
                });
    const int Cycles = 4;
    // The log from the first failed poll on, once Cycles more followed it.
    QJsonArray log;
    QList<int> polls;
    QVERIFY(QTest::qWaitFor(
        [&] {
            log = server.requests();
            polls.clear();
            for (int i = 0; i < log.size(); ++i) {
                const QJsonObject entry = log.at(i).toObject();
                if (entry.value(QStringLiteral("path")).toString() == newsPath &&
                    entry.value(QStringLiteral("status")).toInt() == 503)
                    polls.append(i);
            }
            return polls.size() > Cycles + 1;
        },
        60000));
    int readBacks = 0;
    for (int i = polls.at(1) + 1; i < polls.at(Cycles + 1); ++i)
        readBacks += log.at(i).toObject().value(QStringLiteral("path")).toString() != newsPath;
    // What goes before one poll may be logged after it. The pages asked for here between the
    // polls are the user's, not read back.
    const int ownPages = between == QLatin1String("page") ? 1 : 0;
    QVERIFY2(readBacks <=
                 (Cycles + 1) * (MConversationsManagerWorker::ReadBacksPerFailedPoll + ownPages),
             qPrintable(QString::number(readBacks)));
    disconnect(probing);
    // The first failure waits the polls' interval, doubled at each failure after it, up to the
    // longest wait (as set by Chat) by then.
    QCOMPARE(delays.mid(0, 3), (QList<int>{100, 200, 400}));
    QCOMPARE(delays.last(), 400);

    // The service answers again: what was said meanwhile comes.
    const QString sender = QStringLiteral("seed-40@contacts.kerlo.local");
    QVERIFY(
        !server.postMessageToContactAs(sender, demoEmail, QStringLiteral("meanwhile")).isEmpty());
    QVERIFY(server.reset());
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(chat.received.cbegin(), chat.received.cend(),
                    [](const MMessage &message) { return message.body() == "meanwhile"; }),
        30000);
}

void TestConversationsManager::pollOverManyConversationsIsSplitAndRecoversFromAFailedPart()
{
    // One part fails below and the other brings its news at once. A twentieth more, so that
    // the poll is not split on the edge. The seeded people stay with the demo user.
    const int people = conversationsPolledInParts(2) * 21 / 20;
    QByteArray seeded;
    QCOMPARE(server.control(
                 "POST", QStringLiteral("/social-seed"),
                 {{QStringLiteral("email"), demoEmail}, {QStringLiteral("contact_count"), people}},
                 &seeded),
             200);
    Chat chat(&server);
    QSignalSpy listed(chat.manager.get(), &MConversationsManager::conversationsReceived);
    emit chat.manager->listConversations();
    QVERIFY(listed.wait(60000));
    const MConversationList conversations = listed.at(0).at(0).value<MConversationList>();
    QVERIFY(conversations.size() >= people);
    // Each page answered sets that conversation's cursor.
    int pages = 0;
    connect(chat.worker->findChild<MJsonRequestManager *>(),
            &MNetworkRequestManager::replyFinishedForRequest, this,
            [&pages](const MNetworkRequest &request) {
                pages += request.userInfo().toMap().value(ReqActionKey).toInt() ==
                         Tolvo::ConversationMessages;
            });
    for (const MConversation &conversation : conversations)
        emit chat.manager->listMessages(conversation.identifier());
    QTRY_COMPARE_WITH_TIMEOUT(pages, conversations.size(), 60000);
    chat.received.clear();
    chat.byPage.clear();

    // The poll's first request fails, whichever part it carries; what the other brings comes at
    // once, and the failed part's conversations are asked again.
    QVERIFY(server.clearRequests());
    QVERIFY(server.forceStatus(newsPath, 500, "{}", 1));
    for (const int n : {1, people / 2, people}) {
        const QString sender = QStringLiteral("seed-%1@contacts.kerlo.local").arg(n);
        QVERIFY(!server.postMessageToContactAs(sender, demoEmail, sender).isEmpty());
    }
    QTRY_COMPARE_WITH_TIMEOUT(chat.received.size(), 3, 30000);
    QVERIFY(chat.replies->wait());
    QVERIFY(chat.replies->wait());
    QCOMPARE(chat.received.size(), 3);
    QSet<QString> named;
    for (const QJsonValue &poll : server.requestsTo(newsPath)) {
        const QString query = poll.toObject().value(QStringLiteral("query")).toString();
        QVERIFY2(query.size() < MConversationsManagerWorker::MaximumPollUrlBytes,
                 qPrintable(QString::number(query.size())));
        for (const auto &item : QUrlQuery(query).queryItems())
            named.insert(item.first);
    }
    QVERIFY(named.size() > conversations.size());
}

// A sign-in asks for the people and the newest page of every conversation at once: only a few
// are in flight at a time, the next going out as each answer comes, whether it is a page, an
// empty page, a 500, an unreadable body, a dropped connection or silence. Every
// conversation gets both requests, each answered once.
void TestConversationsManager::listingsOfManyConversationsGoOutAFewAtATime()
{
    // More of each failure than may be in flight at once: a failure that kept its place
    // would, that many times over, stop the listings for good.
    const int Failures = MConversationsManagerWorker::ListingsInFlight + 1;
    // Two listings a conversation: enough for the four kinds of failure, and for a full window
    // more still waiting behind them. The conversations of the tests before stay; only the
    // last ones are listed.
    const int people = (4 * Failures + 2 * MConversationsManagerWorker::ListingsInFlight) / 2 + 1;
    QCOMPARE(server.control(
                 "POST", QStringLiteral("/social-seed"),
                 {{QStringLiteral("email"), demoEmail}, {QStringLiteral("contact_count"), people}}),
             200);
    Chat chat(&server);
    // No poll goes out: one lost under load would have the pages of its conversations read
    // back, and only the listings asked for here are counted.
    chat.worker->setPollInterval(600000);
    chat.worker->setMaximumPollInterval(600000);
    auto *network = chat.worker->findChild<MJsonRequestManager *>();
    QSignalSpy listed(chat.manager.get(), &MConversationsManager::conversationsReceived);
    emit chat.manager->listConversations();
    QVERIFY(listed.wait(60000));
    const MConversationList mine = listed.at(0).at(0).value<MConversationList>();
    QVERIFY(mine.size() >= people);
    const MConversationList conversations = mine.mid(mine.size() - people);
    // Short for the listings that hang below, long enough that on a busy machine no other
    // answer is taken for one of them; the whole listing above may be slower still.
    network->setStallTimeout(5000);

    const QString listings = QStringLiteral("/api/v1/conversations/");
    const auto fail = [&](const QJsonObject &fault) {
        QJsonObject all = fault;
        all.insert(QStringLiteral("path"), listings);
        all.insert(QStringLiteral("pathPrefix"), true);
        all.insert(QStringLiteral("count"), Failures);
        return server.addFault(all);
    };
    QVERIFY(fail({{"action", "status"}, {"status", 500}, {"body", "{}"}}));
    QVERIFY(fail({{"action", "status"}, {"status", 200}, {"body", "not JSON"}}));
    QVERIFY(fail({{"action", "hang"}}));
    // Qt sends a dropped request again once by itself: a limited number of drops could all fall
    // on first attempts and be hidden by the second. Every attempt is dropped until enough
    // dropped listings reached the client.
    QVERIFY(server.addFault(
        {{"path", listings}, {"pathPrefix", true}, {"action", "drop"}, {"count", -1}}));

    const auto isListing = [](const MNetworkRequest &request) {
        const int action = request.userInfo().toMap().value(ReqActionKey).toInt();
        return action == Tolvo::ConversationUsers || action == Tolvo::ConversationMessages;
    };
    const auto listingsInFlight = [network, &isListing] {
        int count = 0;
        for (const QNetworkReply *reply : network->findChildren<QNetworkReply *>())
            count += !reply->isFinished() && isListing(MNetworkRequest(reply->request()));
        return count;
    };
    // What each answer was for, and the most in flight once its successor went out.
    QMultiHash<int, qlonglong> answered;
    QSet<QString> answeredIds;
    int mostInFlight = 0;
    int twice = 0;
    int failed = 0;
    int unreadable = 0;
    int silent = 0;
    int dropped = 0;
    connect(network, &MJsonRequestManager::decodeError, this,
            [&](const MNetworkRequest &request) { unreadable += isListing(request); });
    connect(network, &MNetworkRequestManager::replyFinishedForRequest, this,
            [&](const MNetworkRequest &request, const MNetworkReply &reply) {
                if (!isListing(request))
                    return;
                failed += reply.statusCode() == 500;
                silent += reply.error() == QNetworkReply::TimeoutError;
                dropped += reply.statusCode() == 0 && reply.error() != QNetworkReply::TimeoutError;
                const QVariantMap info = request.userInfo().toMap();
                twice += answeredIds.contains(request.requestId());
                answeredIds.insert(request.requestId());
                answered.insert(
                    info.value(ReqActionKey).toInt(),
                    info.value(ReqMapKey).toMap().value(QStringLiteral("id")).toLongLong());
                mostInFlight = qMax(mostInFlight, listingsInFlight());
            });
    for (const MConversation &conversation : conversations) {
        emit chat.manager->listUsers(conversation.identifier());
        emit chat.manager->listMessages(conversation.identifier());
    }
    QCOMPARE(listingsInFlight(), MConversationsManagerWorker::ListingsInFlight);
    QTRY_VERIFY_WITH_TIMEOUT(dropped >= Failures, 60000);
    QVERIFY(server.reset());

    // A newest page that failed is asked again besides, as soon as the service answers again.
    const auto answeredOf = [&answered](int action) {
        QList<qlonglong> ids = answered.values(action);
        std::sort(ids.begin(), ids.end());
        if (action == Tolvo::ConversationMessages)
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    };
    QList<qlonglong> expected;
    for (const MConversation &conversation : conversations)
        expected.append(conversation.identifier());
    std::sort(expected.begin(), expected.end());
    QTRY_VERIFY_WITH_TIMEOUT(answeredOf(Tolvo::ConversationUsers).size() == expected.size() &&
                                 answeredOf(Tolvo::ConversationMessages).size() == expected.size(),
                             30000);
    QCOMPARE(twice, 0);
    QVERIFY2(mostInFlight <= MConversationsManagerWorker::ListingsInFlight,
             qPrintable(QString::number(mostInFlight)));
    for (const int action : {int(Tolvo::ConversationUsers), int(Tolvo::ConversationMessages)})
        QCOMPARE(answeredOf(action), expected);
    // Every failure reached the client: failed, unreadable, silent (those waiting behind the
    // silent ones for a connection too) and dropped (waited for above).
    QCOMPARE(failed, Failures);
    QCOMPARE(unreadable, Failures);
    QVERIFY2(silent >= Failures, qPrintable(QString::number(silent)));
}

// A sign-in asks for the people and the newest page of every conversation: a message sent
// meanwhile comes with the news, not with its conversation's page, however many there are.
void TestConversationsManager::newsAtSignInDoesNotWaitForThePages()
{
    // Four times as many pages as go out at once: most wait for a slot, the hung one last.
    // The conversations of the tests before stay; only the last few have their pages asked.
    const int people = 4 * MConversationsManagerWorker::ListingsInFlight;
    QCOMPARE(server.control(
                 "POST", QStringLiteral("/social-seed"),
                 {{QStringLiteral("email"), demoEmail}, {QStringLiteral("contact_count"), people}}),
             200);
    Chat chat(&server);
    QSignalSpy listed(chat.manager.get(), &MConversationsManager::conversationsReceived);
    emit chat.manager->listConversations();
    QVERIFY(listed.wait(60000));
    const MConversationList conversations = listed.at(0).at(0).value<MConversationList>();
    QVERIFY(conversations.size() >= people);
    // The page asked for last never comes, nor when it is asked again once it stalled.
    const MConversation last = conversations.last();
    QVERIFY(server.hang(QStringLiteral("/api/v1/conversations/%1/messages").arg(last.identifier()),
                        -1));
    for (const MConversation &conversation : conversations.mid(conversations.size() - people)) {
        emit chat.manager->listUsers(conversation.identifier());
        emit chat.manager->listMessages(conversation.identifier());
    }
    QString sender;
    for (const MUserAccount &member : last.participants()) {
        if (member.email() != demoEmail)
            sender = member.email();
    }
    const qint64 sent =
        MMessage(
            server.postMessageAs(sender, last.identifier(), QStringLiteral("after the sign-in"))
                .toVariantMap())
            .messageId();
    QVERIFY(sent > 0);
    const auto arrived = [&] {
        return std::any_of(chat.received.cbegin(), chat.received.cend(),
                           [sent](const MMessage &message) { return message.messageId() == sent; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(arrived(), 60000);
}

TESTCORE_MAIN_WITH_SUBPROCESS(TestConversationsManager, runCase)

#include "tst_conversationsmanager.moc"
