// The conversations of a sign-in against kerlo-local, at 600 and 3,000 conversations unless
// sizes are given on the command line: the people and the newest page of every conversation,
// a few in flight at a time, then a news poll naming every conversation, in parts once its URL
// would be too long. The reference is the same work at a small size in the same run: per
// conversation, a ratio near 1 says the work grows in line with the conversations.

#include "benchsize.h"
#include "benchstatistics.h"
#include "mactionrequest.h"
#include "mconversationsmanager.h"
#include "mconversationsmanager_p.h"
#include "mconversationsmanagerworker.h"
#include "mjsonrequestmanager.h"
#include "signedincore.h"
#include "tempguard.h"
#include "tolvo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>
#include <QTextStream>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>

namespace {

const int Reference = benchSize(60, 24);
// Polls timed at each size, one after the other.
const int Polls = benchSize(9, 3);

struct Timings
{
    int conversations = 0;
    // Milliseconds for every conversation's two listings.
    double listings = 0;
    // Milliseconds of one poll, from its first part sent to its last answered; a median.
    double poll = 0;
    // The requests of one poll.
    int parts = 0;
};

// The demo user with size seeded contacts, each with a main conversation: a fresh manager
// lists them all, then their people and pages, then polls.
bool measure(SignedInCore &core, int size, Timings *timings)
{
    if (core.server().control("POST", QStringLiteral("/social-seed"),
                              {{QStringLiteral("email"), TestData::demoEmail},
                               {QStringLiteral("contact_count"), size}}) != 200)
        return false;
    MConversationsManager manager;
    MConversationsManagerWorker *worker = MConversationsManagerPrivate::get(&manager)->worker;
    // No poll while the listings are timed.
    worker->setPollInterval(600000);
    worker->setMaximumPollInterval(600000);
    auto *network = worker->findChild<MJsonRequestManager *>();

    MConversationList conversations;
    QObject::connect(
        &manager, &MConversationsManager::conversationsReceived,
        [&conversations](const MConversationList &listed) { conversations.append(listed); });
    emit manager.listConversations();
    if (!QTest::qWaitFor([&] { return !conversations.isEmpty(); }, 120000))
        return false;

    int listings = 0;
    bool failed = false;
    // The conversations named by the polls so far, and when each poll's last part came.
    int named = 0;
    int partsSent = 0;
    QVector<qint64> pollEnds;
    QVector<int> partsAtEnds;
    QElapsedTimer clock;
    QObject::connect(network, &MNetworkRequestManager::replyFinishedForRequest,
                     [&](const MNetworkRequest &request, const MNetworkReply &reply) {
                         const int action = request.userInfo().toMap().value(ReqActionKey).toInt();
                         failed = failed || reply.statusCode() != 200;
                         if (action == Tolvo::ConversationUsers ||
                             action == Tolvo::ConversationMessages)
                             ++listings;
                         if (action != Tolvo::ConversationNotifications)
                             return;
                         ++partsSent;
                         // Each poll names every conversation once, by its id.
                         for (const auto &item : QUrlQuery(request.url()).queryItems()) {
                             bool isConversation = false;
                             item.first.toLongLong(&isConversation);
                             named += isConversation;
                         }
                         if (named >= (pollEnds.size() + 1) * conversations.size()) {
                             pollEnds.append(clock.nsecsElapsed());
                             partsAtEnds.append(partsSent);
                         }
                     });

    clock.start();
    for (const MConversation &conversation : qAsConst(conversations)) {
        emit manager.listUsers(conversation.identifier());
        emit manager.listMessages(conversation.identifier());
    }
    if (!QTest::qWaitFor([&] { return listings >= 2 * conversations.size(); }, 600000))
        return false;
    timings->listings = clock.nsecsElapsed() / 1e6;

    // Polls one after the other; the first one's start is not seen from here, so it only
    // marks where the timed ones start.
    worker->setPollInterval(1);
    worker->startListeningForNotifications();
    if (!QTest::qWaitFor([&] { return pollEnds.size() > Polls; }, 600000))
        return false;
    QVector<double> polls;
    for (int i = 1; i < pollEnds.size(); ++i)
        polls << (pollEnds.at(i) - pollEnds.at(i - 1)) / 1e6;
    timings->poll = median(polls);
    timings->parts = (partsAtEnds.last() - partsAtEnds.first()) / (partsAtEnds.size() - 1);
    timings->conversations = conversations.size();
    return !failed;
}

} // namespace

int main(int argc, char *argv[])
{
    TempGuard::protect("bench_conversations");
    QCoreApplication app(argc, argv);
    QVector<int> sizes;
    for (const QString &argument : app.arguments().mid(1))
        sizes.append(argument.toInt());
    if (sizes.isEmpty())
        sizes = benchSize<QVector<int>>({600, 3000}, {120});
    SignedInCore core;
    if (!core.start() || !core.signIn()) {
        std::fprintf(stderr, "kerlo-local or the sign-in failed\n");
        return 1;
    }

    QTextStream out(stdout);
    out << "Conversations of a sign-in: every conversation's people and newest page ("
        << MConversationsManagerWorker::ListingsInFlight << " in flight), then a poll (median of "
        << Polls << "); ratios per conversation against " << Reference << " conversations\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("conversations"), 13)
               .arg(QStringLiteral("listings ms"), 12)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("poll ms"), 9)
               .arg(QStringLiteral("parts"), 6)
               .arg(QStringLiteral("ratio"), 6);
    // Seeded people stay: the sizes are measured from the smallest up.
    std::sort(sizes.begin(), sizes.end());
    Timings reference;
    if (!measure(core, Reference, &reference)) {
        std::fprintf(stderr, "the reference failed\n");
        return 1;
    }
    const auto row = [&](const Timings &timings) {
        const double per = double(reference.conversations) / timings.conversations;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(timings.conversations, 13)
                   .arg(timings.listings, 12, 'f', 1)
                   .arg(timings.listings * per / reference.listings, 6, 'f', 2)
                   .arg(timings.poll, 9, 'f', 1)
                   .arg(timings.parts, 6)
                   .arg(timings.poll * per / reference.poll, 6, 'f', 2);
        out.flush();
    };
    row(reference);
    for (const int size : qAsConst(sizes)) {
        if (size <= Reference)
            continue;
        Timings timings;
        if (!measure(core, size, &timings)) {
            std::fprintf(stderr, "%d conversations failed\n", size);
            return 1;
        }
        row(timings);
    }
    return 0;
}
