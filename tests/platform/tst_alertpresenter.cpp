/*
 * Tests two alert presenters. The widget presenter shows each alert as a QMessageBox child of the
 * given window and reports the user's choice through a completion callback. The scripted presenter
 * answers from a queue or when the test calls it. Small helpers build a sign-out alert whose texts
 * hold markup characters, find the one box under a window, and find a button by its text. Answers
 * are collected in lists that the lambdas capture by reference. They arrive from the event loop
 * after present() returns, so most checks poll with QTRY macros.
 */
#include "scriptedalertpresenter.h"
#include "widgetalertpresenter.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

namespace {

// Button index 0 is "Cancel" and index 1 is "Sign Out"; the answers below are checked against
// these indices. defaultButton is left as Alert sets it, which the click test expects to select
// Cancel.
Alert signOutAlert()
{
    Alert alert;
    alert.style = Alert::Warning;
    alert.windowTitle = QStringLiteral("Kerlo - Sign Out");
    alert.messageText = QStringLiteral("<b>Sign out</b> & relaunch?");
    alert.informativeText = QStringLiteral("File: <i>a.txt</i>");
    alert.buttons = QStringList{QStringLiteral("Cancel"), QStringLiteral("Sign Out")};
    alert.suppressionText = QStringLiteral("Don't ask me again");
    return alert;
}

// findChildren searches the whole tree under parent. Returning null when there are two boxes makes
// a check fail if a second box appeared as well as when none did.
QMessageBox *openBox(QWidget *parent)
{
    const QList<QMessageBox *> boxes = parent->findChildren<QMessageBox *>();
    return boxes.size() == 1 ? boxes.first() : nullptr;
}

// Matches the exact button text. Returns null if no button has that text or if the match is not a
// QPushButton.
QPushButton *buttonTitled(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

} // namespace

class TestAlertPresenter : public QObject
{
    Q_OBJECT

private slots:
    void widgetAlertIsWindowModalAndAnsweredByClicks_data();
    void widgetAlertIsWindowModalAndAnsweredByClicks();
    void widgetAlertKeys_data();
    void widgetAlertKeys();
    void widgetAlertsStayApartAndDieWithTheirParent();
    void widgetAlertStaysInFrontOfWindowsOpenedWithIt_data();
    void widgetAlertStaysInFrontOfWindowsOpenedWithIt();
    void widgetNoticeLeavesItsWindowUsableUntilWithdrawn();
    void scriptedAnswers();
};

// Each row pairs the alert's windowTitle with the title the box must show; an empty alert title
// falls back to the presenter's.
void TestAlertPresenter::widgetAlertIsWindowModalAndAnsweredByClicks_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("own title") << "Kerlo - Sign Out"
                               << "Kerlo - Sign Out";
    // Not the program's name: the title the presenter was given.
    QTest::newRow("no title: the presenter's") << QString() << "Kerlo";
}

void TestAlertPresenter::widgetAlertIsWindowModalAndAnsweredByClicks()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    // The window is exposed before present() so the box opens over a visible parent whose modality
    // can be checked.
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetAlertPresenter presenter(QStringLiteral("Kerlo"));
    Alert alert = signOutAlert();
    alert.windowTitle = title;
    QList<AlertAnswer> answers;
    presenter.present(alert, &window,
                      [&answers](const AlertAnswer &answer) { answers.append(answer); });
    QVERIFY(answers.isEmpty()); // present() never waits for the user

    QMessageBox *box = openBox(&window);
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->windowTitle(), shown);
    // A name from the service is shown as it is, never as markup.
    const QList<QLabel *> labels = box->findChildren<QLabel *>();
    // Each text must sit verbatim on some label with PlainText format; a rich-text label would
    // render the tags instead.
    for (const QString text : {"<b>Sign out</b> & relaunch?", "File: <i>a.txt</i>"}) {
        QVERIFY2(std::any_of(labels.begin(), labels.end(),
                             [&text](QLabel *label) {
                                 return label->text() == text &&
                                        label->textFormat() == Qt::PlainText;
                             }),
                 qPrintable(text));
    }
    QCOMPARE(box->defaultButton(), buttonTitled(box, QStringLiteral("Cancel")));

    QVERIFY(box->checkBox());
    QCOMPARE(box->checkBox()->text(), QStringLiteral("Don't ask me again"));
    // Ticking the box and then clicking "Sign Out" must give button index 1 with suppressed set.
    QTest::mouseClick(box->checkBox(), Qt::LeftButton);
    QTest::mouseClick(buttonTitled(box, QStringLiteral("Sign Out")), Qt::LeftButton);
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first().button, 1);
    QVERIFY(answers.first().suppressed);
    QTRY_VERIFY(!openBox(&window)); // the box goes once answered
    // Closing the box must not deliver a second answer.
    QCOMPARE(answers.size(), 1);
}

// Rows give the button titles, the default index, the key pressed and the index expected. Escape
// picks the button titled Cancel, which is index 1 in openCancel. With no titles a single OK
// button at index 0 answers Return.
void TestAlertPresenter::widgetAlertKeys_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    const QStringList openCancel = {QStringLiteral("Open"), QStringLiteral("Cancel")};
    QTest::newRow("return presses the default") << openCancel << 0 << int(Qt::Key_Return) << 0;
    QTest::newRow("escape presses Cancel") << openCancel << 0 << int(Qt::Key_Escape) << 1;
    QTest::newRow("default may be Cancel")
        << QStringList{QStringLiteral("Cancel"), QStringLiteral("Sign Out")} << 0
        << int(Qt::Key_Return) << 0;
    QTest::newRow("no titles: one OK") << QStringList() << 0 << int(Qt::Key_Return) << 0;
}

void TestAlertPresenter::widgetAlertKeys()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, key);
    QFETCH(int, expected);

    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Alert alert;
    alert.messageText = QStringLiteral("Question");
    alert.buttons = buttons;
    alert.defaultButton = defaultButton;
    QList<AlertAnswer> answers;
    WidgetAlertPresenter(QStringLiteral("Kerlo"))
        .present(alert, &window, [&answers](const AlertAnswer &answer) { answers.append(answer); });
    QMessageBox *box = openBox(&window);
    QVERIFY(box);
    // No suppressionText is set, so no checkbox may appear.
    QVERIFY(!box->checkBox());
    QTest::keyClick(box, Qt::Key(key));
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first().button, expected);
    QVERIFY(!answers.first().suppressed);
}

void TestAlertPresenter::widgetAlertsStayApartAndDieWithTheirParent()
{
    // The first window is held by unique_ptr so it can be destroyed while its alert is still open.
    auto first = std::make_unique<QWidget>();
    QWidget second;
    first->show();
    second.show();
    WidgetAlertPresenter presenter(QStringLiteral("Kerlo"));
    QStringList answered;
    presenter.present(signOutAlert(), first.get(), [&answered](const AlertAnswer &) {
        answered.append(QStringLiteral("first"));
    });
    presenter.present(signOutAlert(), &second, [&answered](const AlertAnswer &a) {
        answered.append(QStringLiteral("second %1").arg(a.button));
    });
    // The presenter keeps one box per parent; the two alerts do not share or replace a box.
    QVERIFY(openBox(first.get()) && openBox(&second));

    // The owner of the first alert goes away: its completion must never run.
    first.reset();
    // Runs pending events so that a completion queued by the destruction would have run before the
    // check.
    QCoreApplication::processEvents();
    QVERIFY(answered.isEmpty());

    // Cancel is index 0, hence "second 0".
    QTest::mouseClick(buttonTitled(openBox(&second), QStringLiteral("Cancel")), Qt::LeftButton);
    QTRY_COMPARE(answered, QStringList{QStringLiteral("second 0")});
}

void TestAlertPresenter::widgetAlertStaysInFrontOfWindowsOpenedWithIt_data()
{
    QTest::addColumn<int>("type");
    // The guided tour opens with the alert that a first sign-in was not kept; Get Info and
    // View Options are windows and tools of their own.
    QTest::newRow("dialog of the window") << int(Qt::Dialog);
    QTest::newRow("window of its own") << int(Qt::Window);
    QTest::newRow("tool window") << int(Qt::Tool);
}

void TestAlertPresenter::widgetAlertStaysInFrontOfWindowsOpenedWithIt()
{
    QFETCH(int, type);
    QWidget window;
    window.show();
    // The window must be active first so that the box taking activation can be observed.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    WidgetAlertPresenter presenter(QStringLiteral("Kerlo"));
    QList<AlertAnswer> answers;
    presenter.present(signOutAlert(), &window,
                      [&answers](const AlertAnswer &answer) { answers.append(answer); });
    QMessageBox *box = openBox(&window);
    QVERIFY(box);
    QTRY_COMPARE(QApplication::activeWindow(), box);

    // Another window of the program opens as the alert does and asks to be the front one.
    QStringList activated;
    // Using window as the context object disconnects the lambda when window dies. Only focus
    // changes after this point are recorded, by the QWindow's objectName.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &window,
                     [&activated](QWindow *focus) {
                         activated.append(focus ? focus->objectName() : QString());
                     });
    QWidget other(type == Qt::Window ? nullptr : &window, Qt::WindowType(type));
    other.setObjectName(QStringLiteral("other"));
    other.resize(200, 100);
    other.show();
    other.raise();
    other.activateWindow();
    QVERIFY(other.windowHandle());
    // focusWindowChanged reports QWindow handles, so the names are set on the handles rather than
    // on the widgets.
    other.windowHandle()->setObjectName(QStringLiteral("other"));
    box->windowHandle()->setObjectName(QStringLiteral("alert"));
    // Proves the other window really took focus once, so the later check is not passing just
    // because it never did.
    QTRY_VERIFY(activated.contains(QStringLiteral("other")));
    // The alert comes back in front and takes the keys.
    QTRY_COMPARE(QApplication::activeWindow(), box);
    QCOMPARE(activated.last(), QStringLiteral("alert"));
    // Escape sent to the focused widget must reach the alert and pick Cancel, index 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first().button, 0);

    // With no alert open, a new window is the front one.
    QWidget later(nullptr, Qt::WindowType(type));
    later.show();
    later.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&later));
}

// A failure the program keeps trying past is told beside the window: the user goes on clicking
// in the window, and the notice goes by itself once the failure ended.
void TestAlertPresenter::widgetNoticeLeavesItsWindowUsableUntilWithdrawn()
{
    QWidget window;
    auto *inWindow = new QPushButton(QStringLiteral("Contacts"), &window);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Counts clicks that reach the button inside the window while the notices are up.
    QSignalSpy clicked(inWindow, &QPushButton::clicked);
    WidgetAlertPresenter presenter(QStringLiteral("Kerlo"));
    QStringList answered;
    Alert notice;
    notice.messageText = QStringLiteral("New messages cannot be received at the moment.");
    // A non-modal notice with a tag; the tag is what withdraw() matches.
    notice.modal = false;
    notice.tag = QStringLiteral("news");
    // A copy that differs only in text and tag, so each of the two boxes can be told apart.
    Alert other = notice;
    other.messageText = QStringLiteral("Your contacts cannot be listed at the moment.");
    other.tag = QStringLiteral("contacts");
    presenter.present(notice, &window, [&answered](const AlertAnswer &) {
        answered.append(QStringLiteral("news"));
    });
    presenter.present(other, &window, [&answered](const AlertAnswer &) {
        answered.append(QStringLiteral("contacts"));
    });
    QTRY_COMPARE(window.findChildren<QMessageBox *>().size(), 2);
    for (QMessageBox *box : window.findChildren<QMessageBox *>())
        QTRY_VERIFY(box->isVisible());

    // A click on the window, through the window system as a user's comes, reaches it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      inWindow->mapTo(&window, inWindow->rect().center()));
    // The click arrives although both notices are open, so they do not block the window.
    QTRY_COMPARE(clicked.size(), 1);

    // Withdrawn: only that notice goes, and nobody answered it.
    presenter.withdraw(QStringLiteral("news"));
    QTRY_COMPARE(window.findChildren<QMessageBox *>().size(), 1);
    QMessageBox *left = window.findChildren<QMessageBox *>().first();
    QCOMPARE(left->text(), other.messageText);
    QVERIFY(answered.isEmpty());
    // The notice has no button titles, so it shows a single OK, which answers it.
    QTest::mouseClick(buttonTitled(left, QStringLiteral("OK")), Qt::LeftButton);
    QTRY_COMPARE(answered, QStringList{QStringLiteral("contacts")});
    // Withdrawing what was answered changes nothing.
    presenter.withdraw(QStringLiteral("contacts"));
    // Withdrawing a tag whose alert was already answered runs no completion.
    QCOMPARE(answered.size(), 1);
}

void TestAlertPresenter::scriptedAnswers()
{
    ScriptedAlertPresenter presenter;
    // Counts every presented alert, including the one dropped for its lost parent.
    QSignalSpy presented(&presenter, &ScriptedAlertPresenter::alertPresented);
    QList<AlertAnswer> answers;
    auto record = [&answers](const AlertAnswer &answer) {
        answers.append(answer);
    };
    QWidget window;

    // A queued answer comes from the event loop, as a user's would.
    presenter.queueAnswer(QStringLiteral("Sign Out"), true);
    presenter.present(signOutAlert(), &window, record);
    // The queued answer is not delivered inside present().
    QVERIFY(answers.isEmpty());
    QTRY_COMPARE(answers.size(), 1);
    // The queued title "Sign Out" maps to index 1.
    QCOMPARE(answers.first().button, 1);
    QVERIFY(answers.first().suppressed);

    // Without a queued answer the alert waits for the test; a title it lacks changes nothing.
    Alert plain;
    plain.messageText = QStringLiteral("Dropbox link");
    presenter.present(plain, nullptr, record);
    QCOMPARE(presenter.pendingCount(), 1);
    QCOMPARE(presenter.pendingAlert().messageText, QStringLiteral("Dropbox link"));
    // A title the pending alert lacks returns false and leaves it pending, so the next call can
    // still answer it.
    QVERIFY(!presenter.answer(QStringLiteral("Sign Out")));
    QVERIFY(presenter.answer(QStringLiteral("OK"), true));
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers.last().button, 0);
    // suppressed is asked for but the alert has no suppressionText, so it comes back false.
    QVERIFY(!answers.last().suppressed); // no box to tick

    // An alert whose parent is gone is dropped unanswered.
    {
        // gone is destroyed at the end of the block while its alert is pending; the presenter
        // drops that alert.
        QWidget gone;
        presenter.present(signOutAlert(), &gone, record);
    }
    QCOMPARE(presenter.pendingCount(), 0);
    // answer() returns false when nothing is pending.
    QVERIFY(!presenter.answer(0));
    QCOMPARE(answers.size(), 2);
    QCOMPARE(presented.count(), 3);
    // alerts() still lists all three presented alerts, answered or dropped.
    QCOMPARE(presenter.alerts().size(), 3);

    // A withdrawn alert is never answered; others of another tag stay.
    QSignalSpy withdrawn(&presenter, &ScriptedAlertPresenter::alertWithdrawn);
    Alert notice = plain;
    notice.modal = false;
    notice.tag = QStringLiteral("news");
    presenter.present(notice, &window, record);
    presenter.present(plain, &window, record);
    // Removes only the alert tagged "news", emitting alertWithdrawn once; the untagged plain alert
    // stays pending.
    presenter.withdraw(QStringLiteral("news"));
    QCOMPARE(withdrawn.count(), 1);
    QCOMPARE(presenter.pendingCount(), 1);
    QVERIFY(presenter.answer(0));
    // Only the plain alert was answered; the withdrawn notice added nothing.
    QCOMPARE(answers.size(), 3);
}

// QTEST_MAIN creates the application object the widget tests need before running the slots.
QTEST_MAIN(TestAlertPresenter)
#include "tst_alertpresenter.moc"
