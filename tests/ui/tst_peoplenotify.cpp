// The add-contact and notifications pages as a user meets them, signed in to kerlo-local while
// other users act through its control API: finding someone by e-mail address and inviting
// them; an invitation that arrives while the window is behind another, counted on the
// sidebar's Notifications badge and told on the desktop through a notification server on the
// test's own session bus (a recorder of ours); answering it on the page. An invitation from
// someone who became a contact meanwhile asks for no answer; the page counts what waits as
// the user's locale writes numbers.
#include "dbusdesktopnotifier.h"
#include "hostilenames.h"
#include "kbbutton.h"
#include "kerlolocal.h"
#include "mcappdelegate.h"
#include "mcbrowsableviewcontroller.h"
#include "mccontact.h"
#include "mcjoininvitation.h"
#include "mcjoininvitationview.h"
#include "mcmainwindow.h"
#include "mcmanager.h"
#include "mcmessagescontroller.h"
#include "mcnotificationsmodel.h"
#include "mcoutlineviewsidebar.h"
#include "mcsidebarcontroller.h"
#include "mcsidebarmodel.h"
#include "mcsocialaddcellview.h"
#include "mcsocialaddcontroller.h"
#include "mcsocialaddmodel.h"
#include "shelltestfixture.h"
#include "yrkspinningprogressindicator.h"

#include <QAction>
#include <QDBusConnection>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace ShellTest;

namespace {

// The three users that initTestCase creates on the service; the "+" in Cal's address must reach
// the service unchanged for the search to find him.
const QString BeaEmail = QStringLiteral("bea@kerlo.local");
const QString CalEmail = QStringLiteral("cal+work@kerlo.local");
const QString DanEmail = QStringLiteral("dan@kerlo.local");
// The display name the service forms from Bea's first and last names joined by a space; it holds
// markup-like text and a right-to-left override, so the page checks compare against it to prove
// neither reaches the screen as is.
const QString BeaName = QStringLiteral("Bea <b>&amp; \u202Eetirw");

// Every message Qt logs during the run, kept so a test can wait for a particular debug line.
QStringList logged;
QtMessageHandler previousHandler = nullptr;

// Installed in initTestCase; records each message's text, then hands the message on to the handler
// that was in place before, so output still goes where it went.
void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    logged.append(message);
    previousHandler(type, context, message);
}

} // namespace

// One service, one signed-in shell and one main window serve every slot, and QtTest runs private
// slots in declaration order, so later slots depend on what earlier ones left behind: the two
// invitations, the contacts made and the messages held by the hub.
class TestPeopleNotify : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void buttonRulesInOrder();
    void addContactFindsAndInvites();
    void addContactSearchFailures();
    // Leaves Bea's and Dan's invitations unread; invitationsAreAnsweredOnThePage expects exactly
    // those two rows.
    void invitationArrivesBehindAnotherWindow();
    void invitationsAreAnsweredOnThePage();
    // Counts the hub's held messages on entry, so it depends on how many invitations the earlier
    // slots made.
    void namesAndAnsweredRowsLetGo();
    void desktopBubblesAreBoundedAndBurstsCounted();
    void invitationFromSomeoneWhoBecameAContactWantsNoAnswer();
    void aThousandInvitationsAreCountedAsTheLocaleWritesNumbers();

private:
    // Only valid after launchSignedIn in initTestCase has built the delegate's main window.
    MCMainWindow *window() const { return m_shell.delegate()->mainWindow(); }
    MCSocialAddController *addPage() const;
    MCMessagesController *messagesPage() const;
    void search(const QString &text);
    QString cellText(int row, int column, bool email = false) const;
    QToolButton *addButton(int row) const;
    QVariant notificationsBadge() const;
    QList<QJsonObject> recorded() const;

    // The local service; besides serving the app, its control calls act as other users (creating,
    // inviting, answering, posting) and can delay, hang or reset an endpoint.
    KerloLocal m_server;
    Shell m_shell;
    QTemporaryDir m_folder;
    // Child process that stands in as the desktop notification server and writes each call as one
    // JSON line into the temporary folder; killed in cleanupTestCase.
    QProcess m_recorder;
    // Handed to the shell before launch, so the app's desktop notifications go out over the
    // session bus to the recorder.
    std::unique_ptr<DBusDesktopNotifier> m_notifier;
};

// Looked up by place on every call; qobject_cast gives null while no such page exists, which is
// why callers poll for it before using it.
MCSocialAddController *TestPeopleNotify::addPage() const
{
    return qobject_cast<MCSocialAddController *>(
        m_shell.delegate()->page(QStringLiteral("addcontact://")));
}

MCMessagesController *TestPeopleNotify::messagesPage() const
{
    return qobject_cast<MCMessagesController *>(
        m_shell.delegate()->page(QStringLiteral("messages://")));
}

// The order matters: skip without a bus, start logging capture, start the recorder and wait for
// it, create the users, and only then launch, so nothing the app sends is missed.
void TestPeopleNotify::initTestCase()
{
    // Skipping here skips every test in the suite.
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a session bus (the test script runs the suites in dbus-run-session)");
    previousHandler = qInstallMessageHandler(keepMessage);
    // Turns on the debug category whose line addContactSearchFailures waits for in the captured
    // log.
    QLoggingCategory::setFilterRules(QStringLiteral("lumarin.ui.people.notify.debug=true"));
    QVERIFY(m_folder.isValid());
    // The recorder's path comes from a macro that must expand to a string literal, since
    // QStringLiteral takes it.
    m_recorder.setProgram(QStringLiteral(NOTIFICATION_RECORDER_PATH));
    m_recorder.setArguments({m_folder.filePath(QStringLiteral("notifications.jsonl"))});
    m_recorder.start();
    // Waits up to ten seconds for the recorder's first output, then requires that line to be
    // exactly "ready" before any notification can be sent.
    QVERIFY(m_recorder.waitForReadyRead(10000));
    QCOMPARE(m_recorder.readLine().trimmed(), QByteArray("ready"));

    QVERIFY(m_server.start());
    // createUser answers with something non-empty on success; Bea's names carry the markup and the
    // override checked later.
    QVERIFY(!m_server
                 .createUser(BeaEmail, QStringLiteral("pw"),
                             {{"first_name", "Bea <b>&amp;"}, {"last_name", "\u202Eetirw"}})
                 .isEmpty());
    QVERIFY(!m_server
                 .createUser(CalEmail, QStringLiteral("pw"),
                             {{"first_name", "Cal"}, {"last_name", "Vo"}})
                 .isEmpty());
    QVERIFY(
        !m_server.createUser(DanEmail, QStringLiteral("pw"), {{"first_name", "Dan"}}).isEmpty());
    m_notifier = std::make_unique<DBusDesktopNotifier>(
        QStringLiteral("Lumarin"), QStringLiteral("lumarin"), QStringLiteral("lumarin"));
    m_shell.notifier = m_notifier.get();
    // Signs in against the local service's base address before the window is shown.
    QVERIFY(m_shell.launchSignedIn(m_server.baseUrl().toString()));
    QVERIFY(m_shell.showMainWindow(QSize(1000, 700)));
}

// Waits after the kill so no recorder process outlives the suite.
void TestPeopleNotify::cleanupTestCase()
{
    m_recorder.kill();
    m_recorder.waitForFinished();
}

// Clears the field first so the typed text replaces the last search; Find must be enabled, which
// only a whole address allows, before it is clicked.
void TestPeopleNotify::search(const QString &text)
{
    QLineEdit *field = addPage()->searchField();
    field->clear();
    QTest::keyClicks(field, text);
    QVERIFY(addPage()->buttonFind()->isEnabled());
    QTest::mouseClick(addPage()->buttonFind(), Qt::LeftButton);
}

// Returns "<no cell>" when the row has no cell widget and "<not plain>" when the label would read
// markup, so a failed compare shows which went wrong; a label hidden inside its cell reads as
// empty.
QString TestPeopleNotify::cellText(int row, int column, bool email) const
{
    QTableView *table = addPage()->tableView();
    auto *cell =
        qobject_cast<MCSocialAddCellView *>(table->indexWidget(table->model()->index(row, column)));
    if (!cell || !cell->textField())
        return QStringLiteral("<no cell>");
    QLabel *label = email ? cell->emailField() : cell->textField();
    // Service text is never read as markup.
    if (label->textFormat() != Qt::PlainText)
        return QStringLiteral("<not plain>");
    // isVisibleTo asks about visibility relative to the cell, so the answer does not depend on
    // whether the window itself is on screen.
    return label->isVisibleTo(cell) ? label->text() : QString();
}

// Null when the row has no cell widget; callers use the button directly, so the row must exist.
QToolButton *TestPeopleNotify::addButton(int row) const
{
    QTableView *table = addPage()->tableView();
    auto *cell = qobject_cast<MCSocialAddCellView *>(
        table->indexWidget(table->model()->index(row, MCSocialAddModel::ButtonColumn)));
    return cell ? cell->buttonAdd() : nullptr;
}

QVariant TestPeopleNotify::notificationsBadge() const
{
    QAbstractItemModel *model = window()->sidebar()->outlineView()->model();
    const QModelIndexList rows =
        model->match(model->index(0, 0), MCSidebarModel::PlaceRole, QStringLiteral("messages://"),
                     1, Qt::MatchExactly | Qt::MatchRecursive);
    return rows.isEmpty() ? QVariant() : rows.first().data(MCSidebarModel::BadgeRole);
}

// Rereads the whole file on each call; each non-empty line becomes one object, a line that is not
// JSON becomes an empty object, and a missing file gives an empty list.
QList<QJsonObject> TestPeopleNotify::recorded() const
{
    QFile file(m_folder.filePath(QStringLiteral("notifications.jsonl")));
    QList<QJsonObject> calls;
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            calls.append(QJsonDocument::fromJson(line).object());
    }
    return calls;
}

// The button rule is a static function of four flags (has an account, is a contact, is the user,
// has a pending invitation), tested without any window.
void TestPeopleNotify::buttonRulesInOrder()
{
    using State = MCSocialAddModel::ButtonState;
    // Turns each state into text, icon name and "on" or "off", so one compare checks all three.
    const auto rule = [](bool account, bool contact, bool me, bool pending) {
        const State state = MCSocialAddModel::buttonState(account, contact, me, pending);
        return QStringList{state.text, state.iconName, state.enabled ? "on" : "off"};
    };
    // An existing contact wins over a pending invitation; one's own address is never invited.
    QCOMPARE(rule(true, true, false, true), (QStringList{"Already in my contacts", "ok", "off"}));
    // No account at all: no text, no icon, disabled.
    QCOMPARE(rule(false, false, false, false), (QStringList{"", "", "off"}));
    // The user's own address with a pending flag still shows the "me" state, not the invited one.
    QCOMPARE(rule(true, false, true, true), (QStringList{"Ehi, it's me!", "info", "off"}));
    QCOMPARE(rule(true, false, false, true),
             (QStringList{"Invite request sent", "question", "off"}));
    QCOMPARE(rule(true, false, false, false),
             (QStringList{"Click the plus button to invite", "add", "on"}));
}

// Runs against the live service, so every wait for its answer allows twenty seconds.
void TestPeopleNotify::addContactFindsAndInvites()
{
    window()->goAction(QStringLiteral("addcontact://"))->trigger();
    QTRY_VERIFY(addPage() && addPage()->isVisible());
    QCOMPARE(window()->windowTitle(), QStringLiteral("Add Contact..."));

    // Only a whole address can be searched for; "+" is part of it and reaches the service.
    QLineEdit *field = addPage()->searchField();
    // A partial address leaves Find disabled; appending ".local" completes it and enables the
    // button.
    QTest::keyClicks(field, QStringLiteral("cal+work@kerlo"));
    QVERIFY(!addPage()->buttonFind()->isEnabled());
    QTest::keyClicks(field, QStringLiteral(".local"));
    QVERIFY(addPage()->buttonFind()->isEnabled());
    QTest::mouseClick(addPage()->buttonFind(), Qt::LeftButton);
    // The spinner shows right after the click, before any answer has come back.
    QVERIFY(addPage()->progressIndicator()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(cellText(0, MCSocialAddModel::InfoColumn), QStringLiteral("Cal Vo"),
                              20000);
    QCOMPARE(addPage()->contacts()->rowCount(), 1);
    QCOMPARE(cellText(0, MCSocialAddModel::InfoColumn, true), CalEmail);
    QCOMPARE(cellText(0, MCSocialAddModel::ButtonColumn),
             QStringLiteral("Click the plus button to invite"));
    QVERIFY(addButton(0)->isEnabled());

    // The button turns off at the click itself, before the service answers, so a quick second
    // press cannot send again.
    QTest::mouseClick(addButton(0), Qt::LeftButton);
    QVERIFY(!addButton(0)->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(cellText(0, MCSocialAddModel::ButtonColumn),
                              QStringLiteral("Invite request sent"), 20000);
    QVERIFY(!addButton(0)->isEnabled());
    // True once the service holds an invitation to that address whose sender is DemoEmail, the
    // address the app's invitations come from here.
    const auto sentTo = [this](const QString &email) {
        for (const QJsonValue &invite : m_server.contactInvitationsOf(email)) {
            if (invite["sender"]["email"].toString() == QLatin1String(DemoEmail))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sentTo(CalEmail), 20000);
    // A second press of the same row sends nothing more; a later search remembers it.
    QTest::mouseClick(addButton(0), Qt::LeftButton);
    search(CalEmail);
    QTRY_COMPARE_WITH_TIMEOUT(cellText(0, MCSocialAddModel::ButtonColumn),
                              QStringLiteral("Invite request sent"), 20000);

    // Nobody by that address.
    search(QStringLiteral("nobody@kerlo.local"));
    // An empty result is one row: the message in the info label, a hint in the e-mail label, an
    // empty button column and a disabled button.
    QTRY_COMPARE_WITH_TIMEOUT(cellText(0, MCSocialAddModel::InfoColumn),
                              QStringLiteral("No user found with this data"), 20000);
    QCOMPARE(cellText(0, MCSocialAddModel::InfoColumn, true),
             QStringLiteral("Try a different search query"));
    QCOMPARE(cellText(0, MCSocialAddModel::ButtonColumn), QString());
    QVERIFY(!addButton(0)->isEnabled());

    // Once Cal accepts, the row says so, as every later search does.
    QVERIFY(
        !m_server.answerContactInvitationAs(CalEmail, QLatin1String(DemoEmail), true).isEmpty());
    MCManager *hub = MCManager::sharedManager();
    const auto isContact = [hub](const QString &email) {
        const QList<MCContact *> contacts = hub->contacts();
        return std::any_of(contacts.begin(), contacts.end(),
                           [&email](MCContact *contact) { return contact->email() == email; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(isContact(CalEmail), 20000);
    search(CalEmail);
    QTRY_COMPARE_WITH_TIMEOUT(cellText(0, MCSocialAddModel::ButtonColumn),
                              QStringLiteral("Already in my contacts"), 20000);
    QVERIFY(!addButton(0)->isEnabled());
    // Exactly one invitation to Cal exists, showing that neither the second press nor the later
    // searches sent another.
    QCOMPARE(m_server.contactInvitationsOf(CalEmail).size(), 1);
}

// Both searches here are held back by the delay, so Dan's answer comes back while the later search
// is current and must be dropped; the logged debug line shows the drop happened, and the rows stay
// the later search's.
void TestPeopleNotify::addContactSearchFailures()
{
    // A slow answer to an earlier search never replaces a later one's rows.
    QVERIFY(m_server.delay(QStringLiteral("/api/v1/contacts/search.json"), 1500));
    search(DanEmail);
    search(QStringLiteral("nobody@kerlo.local"));
    QTRY_COMPARE_WITH_TIMEOUT(cellText(0, MCSocialAddModel::InfoColumn),
                              QStringLiteral("No user found with this data"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(logged.contains("An answer to an earlier search is dropped"), 20000);
    QCOMPARE(cellText(0, MCSocialAddModel::InfoColumn),
             QStringLiteral("No user found with this data"));

    // A search the service never answers stops the spinner and says so.
    addPage()->setSearchTimeout(500);
    // From here the search endpoint never answers, so only the page's own timeout can end the
    // search.
    QVERIFY(m_server.hang(QStringLiteral("/api/v1/contacts/search.json")));
    search(DanEmail);
    QVERIFY(addPage()->progressIndicator()->isAnimating());
    QTRY_COMPARE_WITH_TIMEOUT(cellText(0, MCSocialAddModel::InfoColumn),
                              QStringLiteral("The service did not answer"), 20000);
    QTRY_VERIFY(!addPage()->progressIndicator()->isAnimating());
    addPage()->setSearchTimeout(30000);
    // Clears the delay and the hang so later slots get normal answers.
    QVERIFY(m_server.reset());
}

void TestPeopleNotify::invitationArrivesBehindAnotherWindow()
{
    MCManager *hub = MCManager::sharedManager();
    // Counted on entry because earlier slots already left messages with the hub.
    const int before = hub->userMessages().size();
    QCOMPARE(hub->unreadNotifications(), 0);
    QCOMPARE(notificationsBadge(), QVariant(QVariantList{0}));

    // Another window in front: the user hears of the invitation on the desktop.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!window()->isActiveWindow());
    // Bea invites the user through the control API; the argument order is sender first, then
    // addressee.
    QVERIFY(!m_server.inviteContactAs(BeaEmail, QLatin1String(DemoEmail)).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(hub->userMessages().size(), before + 1, 20000);
    QCOMPARE(hub->unreadNotifications(), 1);
    QTRY_COMPARE(notificationsBadge(), QVariant(QVariantList{1}));
    QTRY_COMPARE_WITH_TIMEOUT(recorded().size(), 1, 10000);
    const QJsonObject bubble = recorded().first();
    // The name as the window shows it: its markup as text, its override defused.
    QCOMPARE(bubble["summary"].toString(), QStringLiteral("Bea <b>&amp; \uFFFDetirw"));
    // The body is wrapped in U+2068 and U+2069, the first-strong isolate and its closing mark, so
    // surrounding text cannot change its direction.
    QCOMPARE(bubble["body"].toString(),
             QStringLiteral("\u2068Invited you to become a contact\u2069"));
    QCOMPARE(bubble["app_name"].toString(), QStringLiteral("Lumarin"));

    // In front again: the next one is shown by the window alone.
    other.close();
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    QVERIFY(!m_server.inviteContactAs(DanEmail, QLatin1String(DemoEmail)).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(hub->unreadNotifications(), 2, 20000);
    QTRY_COMPARE(notificationsBadge(), QVariant(QVariantList{2}));
    QCOMPARE(recorded().size(), 1);
}

void TestPeopleNotify::invitationsAreAnsweredOnThePage()
{
    MCManager *hub = MCManager::sharedManager();
    window()->goAction(QStringLiteral("messages://"))->trigger();
    MCMessagesController *page = messagesPage();
    QTRY_VERIFY(page && page->isVisible());
    QTableView *table = page->tableView();
    // The sorted proxy the table shows; it holds Bea's and Dan's invitations from the previous
    // slot.
    QSortFilterProxyModel *rows = page->arrangedNotifications();
    QCOMPARE(rows->rowCount(), 2);
    // Newest first; names as plain text, one line each.
    QCOMPARE(rows->index(0, MCNotificationsModel::SenderColumn).data().toString(),
             QStringLiteral("Dan"));
    // Bea's row must differ from the raw name because of the override, while the markup-like
    // prefix stays as plain text.
    QVERIFY(rows->index(1, MCNotificationsModel::SenderColumn).data().toString() != BeaName);
    QVERIFY(rows->index(1, MCNotificationsModel::SenderColumn)
                .data()
                .toString()
                .startsWith(QStringLiteral("Bea <b>&amp; ")));
    QCOMPARE(rows->index(0, MCNotificationsModel::SubjectColumn).data().toString(),
             QStringLiteral("\u2068Invited you to become a contact\u2069"));
    // With nothing selected the bottom stack shows the caption view, whose text counts the unread
    // invitations.
    QCOMPARE(page->splitBottomView()->currentWidget(), page->viewNoSelection());
    QCOMPARE(page->textForNoSelection(), QStringLiteral("2 new messages"));

    // Accepting Bea's.
    table->selectRow(1);
    MCJoinInvitationView *detail = page->viewJoinInvitation();
    QCOMPARE(page->splitBottomView()->currentWidget(), detail);
    QCOMPARE(detail->bodyField()->textFormat(), Qt::PlainText);
    QVERIFY(
        detail->bodyField()->text().startsWith(QStringLiteral("Please add me as a Contact.\n\n")));
    QVERIFY(detail->bodyField()->text().endsWith(QLatin1Char('\n') + BeaEmail));
    QVERIFY(detail->buttonAccept()->isEnabled());
    QCOMPARE(detail->buttonAccept()->kbButtonType(), 2);
    QTest::mouseClick(detail->buttonAccept(), Qt::LeftButton);
    // Right after the click the view says the answer is under way, and the count, the badge and
    // the caption drop at once, before the service confirms.
    QCOMPARE(detail->additionalField()->text(), QStringLiteral("Submitting your request..."));
    QCOMPARE(hub->unreadNotifications(), 1);
    QCOMPARE(notificationsBadge(), QVariant(QVariantList{1}));
    QCOMPARE(page->textForNoSelection(), QStringLiteral("1 new message"));
    // Answered: no second answer, no second count.
    QVERIFY(!detail->buttonAccept()->isEnabled() && !detail->buttonDecline()->isEnabled());
    QTest::mouseClick(detail->buttonDecline(), Qt::LeftButton);
    QCOMPARE(hub->unreadNotifications(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(detail->additionalField()->text().startsWith(
                                 QStringLiteral("Contact request accepted on ")),
                             20000);
    const auto isContact = [hub](const QString &email) {
        const QList<MCContact *> contacts = hub->contacts();
        return std::any_of(contacts.begin(), contacts.end(),
                           [&email](MCContact *contact) { return contact->email() == email; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(isContact(BeaEmail), 20000);

    // Declining Dan's.
    table->selectRow(0);
    QCOMPARE(detail->invitation()->messageSender(), QStringLiteral("Dan"));
    QTest::mouseClick(detail->buttonDecline(), Qt::LeftButton);
    QCOMPARE(hub->unreadNotifications(), 0);
    QCOMPARE(notificationsBadge(), QVariant(QVariantList{0}));
    QCOMPARE(page->textForNoSelection(), QStringLiteral("No new messages"));
    QTRY_VERIFY_WITH_TIMEOUT(detail->additionalField()->text().startsWith(
                                 QStringLiteral("Contact request rejected on ")),
                             20000);
    QVERIFY(!isContact(DanEmail));

    // Two rows selected: the caption again.
    table->selectAll();
    QCOMPARE(page->splitBottomView()->currentWidget(), page->viewNoSelection());
}

void TestPeopleNotify::namesAndAnsweredRowsLetGo()
{
    MCManager *hub = MCManager::sharedManager();
    const int before = hub->userMessages().size();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    // Creates a user with the given names and has them invite the user; false if either call
    // fails.
    const auto invite = [this](const QString &email, const QJsonObject &names) {
        return !m_server.createUser(email, QStringLiteral("pw"), names).isEmpty() &&
               !m_server.inviteContactAs(email, QLatin1String(DemoEmail)).isEmpty();
    };
    const QList<HostileName> hostile = hostileNames();
    for (int i = 0; i < hostile.size(); ++i)
        QVERIFY(invite(QStringLiteral("hostile%1@kerlo.local").arg(i),
                       {{"first_name", hostile.at(i).name}}));
    // A user with no names appears as "NO NAME"; one with only a last name appears as that name,
    // "Vo".
    QVERIFY(invite(QStringLiteral("noname@kerlo.local"), {}));
    QVERIFY(invite(QStringLiteral("lastonly@kerlo.local"), {{"last_name", "Vo"}}));
    // Enough others that, all answered, the hub has more answered rows than it keeps.
    const int answered = MCManager::MaximumAnsweredMessages + 5;
    // Starts past the rows already held and the ones just added, so the total lands on the target;
    // for example with two rows before and ten hostile names, i starts at 14 and the loop adds the
    // target minus 14, giving 2 + 10 + 2 + (target − 14).
    for (int i = before + hostile.size() + 2; i < answered; ++i)
        QVERIFY(invite(QStringLiteral("other%1@kerlo.local").arg(i), {{"first_name", "Other"}}));
    QTRY_COMPARE_WITH_TIMEOUT(hub->userMessages().size(), answered, 30000);

    QStringList senders;
    for (MCJoinInvitation *row : hub->userMessages())
        senders.append(row->messageSender());
    QVERIFY(senders.contains(QStringLiteral("NO NAME")));
    QVERIFY(senders.contains(QStringLiteral("Vo")));
    MCMessagesController *page = messagesPage();
    QAbstractItemModel *rows = page->arrangedNotifications();
    QCOMPARE(rows->rowCount(), answered);
    // Each shown sender must pass readsInOrder; the body has four lines (greeting, blank, the name
    // line, the e-mail), and section 2 is that name line.
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QString shown =
            rows->index(row, MCNotificationsModel::SenderColumn).data().toString();
        QVERIFY2(readsInOrder(shown), qPrintable(shown));
        page->tableView()->selectRow(row);
        const QString body = page->viewJoinInvitation()->bodyField()->text();
        QCOMPARE(body.count(QLatin1Char('\n')), 3);
        QVERIFY2(readsInOrder(body.section(QLatin1Char('\n'), 2, 2)), qPrintable(body));
    }
    QCOMPARE(page->viewJoinInvitation()->bodyField()->textFormat(), Qt::PlainText);

    // Everything answered; then one more comes: the oldest answered rows go, never an unread
    // one, and the page follows.
    for (MCJoinInvitation *row : hub->userMessages()) {
        if (!row->messageRead())
            hub->declineJoinInvitation(row);
    }
    QCOMPARE(hub->unreadNotifications(), 0);
    const auto allAnswered = [hub] {
        const QList<MCJoinInvitation *> held = hub->userMessages();
        return std::all_of(held.begin(), held.end(), [](MCJoinInvitation *row) {
            return row->joinInvitation().acceptedAt().isValid() ||
                   row->joinInvitation().rejectedAt().isValid();
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allAnswered(), 30000);
    // One more invitation makes the hub drop its oldest answered rows: it keeps
    // MaximumAnsweredMessages answered plus the new unread one, which sits last in the hub's list
    // and first in the newest-first page.
    QVERIFY(invite(QStringLiteral("latest@kerlo.local"), {{"first_name", "Latest"}}));
    QTRY_COMPARE_WITH_TIMEOUT(hub->unreadNotifications(), 1, 20000);
    QCOMPARE(hub->userMessages().size(), MCManager::MaximumAnsweredMessages + 1);
    QCOMPARE(hub->userMessages().last()->messageSender(), QStringLiteral("Latest"));
    QTRY_COMPARE(rows->rowCount(), MCManager::MaximumAnsweredMessages + 1);
    QCOMPARE(rows->index(0, MCNotificationsModel::SenderColumn).data().toString(),
             QStringLiteral("Latest"));
}

void TestPeopleNotify::desktopBubblesAreBoundedAndBurstsCounted()
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!window()->isActiveWindow());

    // A 100 KiB message whose override would show "exe.pdf": one bubble, its text cut short,
    // without the override, isolated.
    int before = recorded().size();
    // 100 × 1024 = 102400 'x' characters, far longer than any bubble keeps.
    const QString tail = QString(100 * 1024, QLatin1Char('x'));
    QVERIFY(!m_server
                 .postMessageToContactAs(BeaEmail, QLatin1String(DemoEmail),
                                         QStringLiteral("invoice\u202Efdp.exe\n") + tail)
                 .isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(recorded().size(), before + 1, 20000);
    const QString body = recorded().last()["body"].toString();
    // The override is removed and the newline becomes a space, giving "invoicefdp.exe " (15
    // characters); 185 'x' follow, 200 characters in all, then an ellipsis, all inside the isolate
    // marks.
    QCOMPARE(body, QChar(0x2068) + QStringLiteral("invoicefdp.exe ") + tail.left(185) +
                       QChar(0x2026) + QChar(0x2069));

    // A flood of messages: a bubble or two that count them, not one each.
    before = recorded().size();
    const int flood = 40;
    for (int i = 0; i < flood; ++i)
        QVERIFY(!m_server
                     .postMessageToContactAs(BeaEmail, QLatin1String(DemoEmail),
                                             QStringLiteral("flood %1").arg(i))
                     .isEmpty());
    // A bubble whose summary reads "N new messages" counts N, any other bubble counts one; the
    // wait ends when the total equals the 40 sent, and then at most three bubbles may have been
    // shown.
    int told = 0;
    const QRegularExpression counted(QStringLiteral("^(\\d+) new messages$"));
    // Resets the total on every call, since the polling compare calls it again and again.
    const auto tally = [&] {
        told = 0;
        for (const QJsonObject &bubble : recorded().mid(before)) {
            const QRegularExpressionMatch match = counted.match(bubble["summary"].toString());
            told += match.hasMatch() ? match.captured(1).toInt() : 1;
        }
        return told;
    };
    QTRY_COMPARE_WITH_TIMEOUT(tally(), flood, 30000);
    const int bubbles = recorded().size() - before;
    QVERIFY2(bubbles <= 3, qPrintable(QString::number(bubbles)));
    other.close();
}

void TestPeopleNotify::invitationFromSomeoneWhoBecameAContactWantsNoAnswer()
{
    MCManager *hub = MCManager::sharedManager();
    const QString eve = QStringLiteral("eve@kerlo.local");
    QVERIFY(!m_server.createUser(eve, QStringLiteral("pw"), {{"first_name", "Eve"}}).isEmpty());
    // Unread count on entry, since earlier slots leave some rows unanswered.
    const qint64 unread = hub->unreadNotifications();
    QVERIFY(!m_server.inviteContactAs(eve, QLatin1String(DemoEmail)).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(hub->unreadNotifications(), unread + 1, 20000);
    window()->goAction(QStringLiteral("messages://"))->trigger();
    MCMessagesController *page = messagesPage();
    QTRY_VERIFY(page && page->isVisible());
    QSortFilterProxyModel *rows = page->arrangedNotifications();
    int eveRow = -1;
    for (int row = 0; row < rows->rowCount() && eveRow < 0; ++row) {
        if (rows->index(row, MCNotificationsModel::SenderColumn).data().toString() == "Eve")
            eveRow = row;
    }
    QVERIFY(eveRow >= 0);
    page->tableView()->selectRow(eveRow);
    MCJoinInvitationView *detail = page->viewJoinInvitation();
    QCOMPARE(detail->invitation()->messageSender(), QStringLiteral("Eve"));
    QVERIFY(detail->buttonAccept()->isEnabled() && detail->buttonDecline()->isEnabled());

    // The user's own invitation to Eve, which she accepts: she is a contact, and her request
    // has nothing left to answer nor to count.
    QVERIFY(!m_server.inviteContactAs(QLatin1String(DemoEmail), eve).isEmpty());
    QVERIFY(!m_server.answerContactInvitationAs(eve, QLatin1String(DemoEmail), true).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(hub->contactWithEmail(eve), 20000);
    // The open detail view follows the change by itself: both buttons off, the contact note shown,
    // and the count back where it was before her request.
    QVERIFY(!detail->buttonAccept()->isEnabled() && !detail->buttonDecline()->isEnabled());
    QCOMPARE(detail->additionalField()->text(), QStringLiteral("Already in my contacts"));
    QCOMPARE(hub->unreadNotifications(), unread);
    // The badge list holds an int, so the qint64 count is converted before the compare.
    QCOMPARE(notificationsBadge(), QVariant(QVariantList{int(unread)}));

    // Someone whose invitation waits for the user: the row offers to accept it, and the plus
    // button accepts it rather than inviting them back.
    const QString fay = QStringLiteral("fay@kerlo.local");
    QVERIFY(!m_server.createUser(fay, QStringLiteral("pw"), {{"first_name", "Fay"}}).isEmpty());
    const int before = hub->userMessages().size();
    const qint64 unreadBefore = hub->unreadNotifications();
    QVERIFY(!m_server.inviteContactAs(fay, QLatin1String(DemoEmail)).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(hub->userMessages().size(), before + 1, 20000);
    window()->goAction(QStringLiteral("addcontact://"))->trigger();
    QTRY_VERIFY(addPage() && addPage()->isVisible());
    // Because Fay's invitation waits for the user, the search row offers to accept it, and the
    // plus button accepts it.
    search(fay);
    QTRY_COMPARE_WITH_TIMEOUT(cellText(0, MCSocialAddModel::ButtonColumn),
                              QStringLiteral("Wants to be your contact. Click the plus button to "
                                             "accept"),
                              20000);
    QVERIFY(addButton(0)->isEnabled());
    QTest::mouseClick(addButton(0), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(hub->contactWithEmail(fay), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(cellText(0, MCSocialAddModel::ButtonColumn),
                              QStringLiteral("Already in my contacts"), 20000);
    // The only invitation on record is Fay's own, so accepting sent no invitation back, and her
    // row no longer counts as unread.
    const QJsonArray invitations = m_server.contactInvitationsOf(fay);
    QCOMPARE(invitations.size(), 1);
    QCOMPARE(invitations.at(0)["sender"]["email"].toString(), fay);
    QCOMPARE(hub->unreadNotifications(), unreadBefore);
}

void TestPeopleNotify::aThousandInvitationsAreCountedAsTheLocaleWritesNumbers()
{
    MCManager *hub = MCManager::sharedManager();
    // The default locale on entry, put back by the scope guard when the function returns, even
    // after a failed compare.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([previous] { QLocale::setDefault(previous); });
    // The fewest that a group separator shows in, made in one request to the service.
    const int many = 1000;
    const qint64 unread = hub->unreadNotifications();
    // inviter_count tops up the current unread count to exactly 1000, and the control call must
    // answer 200.
    QCOMPARE(m_server.control(
                 "POST", QStringLiteral("/social-seed"),
                 {{"email", QString::fromLatin1(DemoEmail)}, {"inviter_count", many - unread}}),
             200);
    QTRY_COMPARE_WITH_TIMEOUT(hub->unreadNotifications(), many, 60000);
    MCMessagesController *page = messagesPage();
    // Clearing the selection brings back the caption view whose text carries the count.
    page->tableView()->clearSelection();
    QCOMPARE(page->splitBottomView()->currentWidget(), page->viewNoSelection());
    QCOMPARE(page->textForNoSelection(), QStringLiteral("1,000 new messages"));
    // findChild returns the first QLabel below the caption view, which must show the same
    // formatted count.
    QCOMPARE(page->viewNoSelection()->findChild<QLabel *>()->text(),
             QStringLiteral("1,000 new messages"));
}

// A QApplication is built here rather than by QTEST_MAIN, with isolateEnvironment called before it
// exists.
int main(int argc, char **argv)
{
    isolateEnvironment();
    QApplication app(argc, argv);
    TestPeopleNotify test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_peoplenotify.moc"
