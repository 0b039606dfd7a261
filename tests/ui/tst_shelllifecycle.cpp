// What spans processes: a restart reloads the stored session, a keyring that asks and is never
// answered neither stops the window nor keeps the program from ending on SIGTERM, sign-out
// relaunches the program with its arguments intact, a second launch hands its kerlo:// URL to the
// running instance, an upload cut short by a quit finishes at the next start, and one of another
// account waits on the transfers page until it is cancelled there. The shell of each step runs in a
// subprocess of this program ("--scenario name"), since the core exists once per process.
#include "kerlolocal.h"
#include "localfiles.h"
#include "mcappdelegate.h"
#include "mcbottomviewcontroller.h"
#include "mccounters.h"
#include "mciconcontroller.h"
#include "mcmainwindow.h"
#include "mcmanager.h"
#include "mcmenufile.h"
#include "mctablequeuecontroller.h"
#include "mctablequeuedelegate.h"
#include "mctablequeuemodel.h"
#include "mcwelcomecontroller.h"
#include "mcwindowlogincontroller.h"
#include "moapplication.h"
#include "moconstants.h"
#include "monotificationcenter.h"
#include "moobjectsmanager.h"
#include "moobjecttransferrequest.h"
#include "mouserauthenticationmanager.h"
#include "secretservicestandin.h"
#include "servicereader.h"
#include "shelltestfixture.h"
#include "singleinstance.h"
#include "subprocess.h"
#include "unprivilegedfiles.h"
#include "unusablefolders.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace ShellTest;

namespace {

const char ApiRootVariable[] = "LUMARIN_TEST_API_ROOT";
const char RelaunchOutVariable[] = "LUMARIN_TEST_RELAUNCH_OUT";

// Runs what it holds when it goes.
struct Undo
{
    std::function<void()> action;
    ~Undo() { action(); }
};

QString apiRoot()
{
    return qEnvironmentVariable(ApiRootVariable);
}

// The shell's options file.
QString settingsFile()
{
    return root() + QStringLiteral("/config/LumarinTests/LumarinTests.conf");
}

// Quits through the menu; the hub goes with the session, before main()'s services do.
bool quit(Shell &shell)
{
    QSignalSpy ready(shell.delegate(), &MCAppDelegate::readyToQuit);
    const QPointer<MCManager> hub = MCManager::sharedManager();
    shell.delegate()->mainWindow()->quitAction()->trigger();
    return ready.wait(20000) && !hub && !shell.delegate()->mainWindow();
}

// Signs in through the window, unless a stored session comes back, and quits.
int scenarioSignIn()
{
    Shell shell;
    shell.launch(apiRoot());
    if (!QTest::qWaitFor(
            [&] {
                return shell.delegate()->loginController() ||
                       shell.delegate()->firstObjectsFetchDone();
            },
            30000))
        return 2;
    if (!shell.delegate()->firstObjectsFetchDone() &&
        (!shell.signInThroughWindow(QString::fromLatin1(DemoEmail),
                                    QString::fromLatin1(DemoPassword)) ||
         !shell.waitForSession()))
        return 2;
    return quit(shell) ? 0 : 3;
}

// The stored session comes back without the sign-in window.
int scenarioReload()
{
    Shell shell;
    shell.launch(apiRoot());
    bool sawLogin = false;
    const bool started = QTest::qWaitFor(
        [&] {
            sawLogin |= shell.delegate()->loginController() != nullptr;
            return shell.delegate()->firstObjectsFetchDone();
        },
        30000);
    if (!started || sawLogin)
        return 2;
    return quit(shell) ? 0 : 3;
}

// The stored session is refused: the sign-in window stands alone until the user signs in.
int scenarioRefused()
{
    Shell shell;
    shell.launch(apiRoot());
    const auto asked = [&shell] {
        const QWidget *login = shell.delegate()->loginController();
        return login && login->isVisible();
    };
    if (!QTest::qWaitFor(asked, 30000))
        return 2;
    if (shell.delegate()->mainWindow()->isVisible())
        return 3;
    if (!shell.signInThroughWindow(QString::fromLatin1(DemoEmail),
                                   QString::fromLatin1(DemoPassword)) ||
        !shell.waitForSession())
        return 4;
    if (!shell.delegate()->mainWindow()->isVisible() || shell.delegate()->loginController())
        return 5;
    return quit(shell) ? 0 : 6;
}

// Waits for the sign-in window and quits; 2 when a session came instead.
int scenarioAskedToSignIn()
{
    Shell shell;
    shell.launch(apiRoot());
    const auto asked = [&] {
        const MCWindowLoginController *login = shell.delegate()->loginController();
        return login && login->isVisible() && login->isReady();
    };
    if (!QTest::qWaitFor([&] { return asked() || shell.delegate()->firstObjectsFetchDone(); },
                         30000) ||
        !asked())
        return 2;
    return quit(shell) ? 0 : 3;
}

// Signs in through the window where the keyring keeps nothing: the window says so once.
int scenarioSignInNotKept()
{
    Shell shell;
    shell.launch(apiRoot());
    if (!shell.signInThroughWindow(QString::fromLatin1(DemoEmail),
                                   QString::fromLatin1(DemoPassword)) ||
        !shell.waitForSession())
        return 2;
    if (!QTest::qWaitFor([&] { return shell.alerts.pendingCount() > 0; }, 20000))
        return 3;
    const Alert alert = shell.alerts.pendingAlert();
    std::printf("ALERT %s | %s\n", qPrintable(alert.messageText),
                qPrintable(alert.informativeText));
    std::fflush(stdout);
    if (alert.messageText != QLatin1String("Your sign-in could not be kept") ||
        !alert.informativeText.contains(QLatin1String("no default collection")))
        return 4;
    shell.alerts.answer(0);
    if (!quit(shell))
        return 5;
    return shell.alerts.alerts().size() == 1 ? 0 : 6;
}

// Signs in while the keyring asks a question nobody answers (LUMARIN_KEYRING_QUESTION_MS bounds
// it): the window keeps turning and says the keyring asks; once the question is given up, it
// says once that the sign-in was not kept, and the question is taken back.
int scenarioKeyringQuestion()
{
    SecretServiceStandIn keyring(SecretServiceStandIn::PromptNeverCompletes);
    if (!keyring.startForThisProcess())
        return 10;
    Shell shell;
    shell.launch(apiRoot());
    if (!shell.signInThroughWindow(QString::fromLatin1(DemoEmail),
                                   QString::fromLatin1(DemoPassword)) ||
        !shell.waitForSession())
        return 2;
    // A keyring slow to answer is first said to be waited on; the question comes after.
    const QLabel *notice = shell.delegate()->bottomViewController()->noticeLabel();
    const auto asking = [&] {
        return notice->isVisible() && notice->text().contains(QLatin1String("keyring is asking"));
    };
    if (!QTest::qWaitFor(asking, 20000))
        return 3;
    std::printf("NOTICE %s\n", qPrintable(notice->text()));
    std::fflush(stdout);
    if (shell.alerts.pendingCount() != 0)
        return 4;
    if (!QTest::qWaitFor([&] { return keyring.promptsShown() == 1; }, 20000))
        return 5;
    // Timers still fire while the question waits.
    QTimer ticker;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    if (!QTest::qWaitFor([&] { return shell.alerts.pendingCount() > 0; }, 60000) || ticks == 0)
        return 6;
    const Alert alert = shell.alerts.pendingAlert();
    std::printf("ALERT %s | %s\n", qPrintable(alert.messageText),
                qPrintable(alert.informativeText));
    std::fflush(stdout);
    if (alert.messageText != QLatin1String("Your sign-in could not be kept") ||
        !alert.informativeText.contains(QLatin1String("not answered")) || notice->isVisible())
        return 7;
    if (!QTest::qWaitFor([&] { return keyring.promptsDismissed() == 1; }, 20000))
        return 8;
    shell.alerts.answer(0);
    if (!quit(shell))
        return 9;
    return shell.alerts.alerts().size() == 1 ? 0 : 11;
}

// The line the main window shows while the stored sign-in is read at start.
QString keyringLine(Shell &shell)
{
    const QLabel *line =
        shell.delegate()->mainWindow()->findChild<QLabel *>(QStringLiteral("keyringLine"));
    return line && line->isVisible() ? line->text() : QString();
}

// Starts where the keyring loaded the kept sign-in locked and nobody answers its unlock
// question: the window says what it waits for and no sign-in window comes; Quit ends the
// program without taking the question back.
int scenarioKeyringUnlock()
{
    SecretServiceStandIn keyring(SecretServiceStandIn::Locked);
    if (!keyring.startForThisProcess())
        return 10;
    Shell shell;
    shell.launch(apiRoot());
    if (!QTest::qWaitFor([&] { return keyring.promptsShown() == 1; }, 30000))
        return 2;
    if (!QTest::qWaitFor([&] { return !keyringLine(shell).isEmpty(); }, 20000))
        return 3;
    std::printf("LINE %s\n", qPrintable(keyringLine(shell)));
    std::fflush(stdout);
    if (keyringLine(shell) != QLatin1String("Waiting for the keyring to unlock...") ||
        shell.delegate()->loginController())
        return 4;
    if (!quit(shell))
        return 5;
    return keyring.promptsDismissed() == 0 ? 0 : 6;
}

// Starts where the keyring keeps a sign-in locked; the user cancels its unlock question and the
// sign-in window comes. Signing in, the keyring asks to unlock the kept item to replace it, and
// the line says that answering keeps the sign-in. Signed out while it asks, the line says that
// answering now removes the sign-in, and the word that the user is logged out says that it will
// not be used again whatever the answer; cancelled, the sign-out asks again for itself, and
// nothing more is said. Its question is left to the user at the restart.
int scenarioKeyringSignOut()
{
    SecretServiceStandIn keyring(SecretServiceStandIn::Locked);
    if (!keyring.startForThisProcess())
        return 10;
    Shell shell;
    shell.launch(apiRoot());
    if (!QTest::qWaitFor([&] { return keyring.promptsShown() == 1; }, 30000))
        return 2;
    keyring.cancelPrompt();
    if (!QTest::qWaitFor([&] { return shell.delegate()->loginController(); }, 30000))
        return 3;
    if (!shell.signInThroughWindow(QString::fromLatin1(DemoEmail),
                                   QString::fromLatin1(DemoPassword)) ||
        !shell.waitForSession())
        return 4;
    const QLabel *notice = shell.delegate()->bottomViewController()->noticeLabel();
    const auto says = [&](const char *text) {
        return notice->isVisible() && notice->text().contains(QLatin1String(text));
    };
    if (!QTest::qWaitFor([&] { return keyring.promptsShown() == 2 && says("keep your sign-in"); },
                         30000))
        return 5;
    QSignalSpy ready(shell.delegate(), &MCAppDelegate::readyToQuit);
    shell.alerts.queueAnswer(QStringLiteral("Sign Out"));
    shell.delegate()->mainWindow()->signOutAction()->trigger();
    if (!QTest::qWaitFor(
            [&] { return shell.alerts.alerts().size() == 2 && shell.alerts.pendingCount() > 0; },
            30000))
        return 6;
    const Alert alert = shell.alerts.pendingAlert();
    std::printf("NOTICE %s\nALERT %s | %s\n", qPrintable(notice->text()),
                qPrintable(alert.messageText), qPrintable(alert.informativeText));
    std::fflush(stdout);
    if (!says("remove your sign-in") ||
        alert.messageText != QLatin1String("You have been logged out.") ||
        !alert.informativeText.contains(QLatin1String("will not be used again")))
        return 7;
    MOUserAuthenticationManager *auth = MOUserAuthenticationManager::sharedInstance();
    QSignalSpy waitChanged(auth, &MOUserAuthenticationManager::keyringWaitChanged);
    keyring.cancelPrompt();
    if (!QTest::qWaitFor([&] { return keyring.promptsShown() == 3; }, 30000))
        return 8;
    // The window has heard the sign-out's own question: the wait ended with the answer to the
    // store's, and is the removal's again.
    if (!QTest::qWaitFor(
            [&] {
                return !waitChanged.isEmpty() &&
                       auth->keyringWait() == MOUserAuthenticationManager::KeyringWait::Removal;
            },
            30000))
        return 13;
    if (!says("remove your sign-in") || shell.alerts.alerts().size() != 2)
        return 9;
    shell.alerts.answer(0);
    if (!ready.wait(20000))
        return 11;
    return keyring.promptsDismissed() == 0 ? 0 : 12;
}

// Starts beside a keyring that never answers: the window says it waits for the keyring, the
// read is given up before the library's own call timeouts, and the sign-in window comes. The
// sign-in's store waits as plainly, and is said once as not kept.
int scenarioKeyringSilent()
{
    SecretServiceStandIn keyring(SecretServiceStandIn::NeverAnswers);
    if (!keyring.startForThisProcess())
        return 10;
    QStringList calls;
    QObject::connect(&keyring, &SecretServiceStandIn::messageReceived,
                     [&](const QString &member) { calls.append(member); });
    Shell shell;
    shell.launch(apiRoot());
    if (!QTest::qWaitFor([&] { return !keyringLine(shell).isEmpty(); }, 30000))
        return 2;
    std::printf("LINE %s\n", qPrintable(keyringLine(shell)));
    std::fflush(stdout);
    if (keyringLine(shell) != QLatin1String("Waiting for the keyring..."))
        return 3;
    if (!QTest::qWaitFor([&] { return shell.delegate()->loginController(); }, 30000))
        return 4;
    // Given up while its first call was out, not after the library's timeouts.
    std::printf("CALLS %s\n", qPrintable(calls.join(QLatin1Char(' '))));
    std::fflush(stdout);
    if (calls.size() != 1)
        return 5;
    if (!shell.signInThroughWindow(QString::fromLatin1(DemoEmail),
                                   QString::fromLatin1(DemoPassword)) ||
        !shell.waitForSession())
        return 6;
    const QLabel *notice = shell.delegate()->bottomViewController()->noticeLabel();
    bool saidAsking = false;
    if (!QTest::qWaitFor(
            [&] {
                saidAsking |= notice->text().contains(QLatin1String("asking"));
                return shell.alerts.pendingCount() > 0;
            },
            60000))
        return 7;
    const Alert alert = shell.alerts.pendingAlert();
    std::printf("ALERT %s | %s\n", qPrintable(alert.messageText),
                qPrintable(alert.informativeText));
    std::fflush(stdout);
    if (saidAsking || !alert.informativeText.contains(QLatin1String("did not answer")))
        return 8;
    shell.alerts.answer(0);
    if (!quit(shell))
        return 9;
    return shell.alerts.alerts().size() == 1 ? 0 : 11;
}

// Reloads the session, signs out (confirmed) and relaunches this program for real.
int scenarioSignOut(const QStringList &arguments)
{
    Shell shell;
    shell.realRelaunch = true;
    shell.launch(apiRoot(),
                 QStringList{QStringLiteral("--scenario"), QStringLiteral("signout")} + arguments);
    if (!shell.waitForSession())
        return 2;
    QSignalSpy ready(shell.delegate(), &MCAppDelegate::readyToQuit);
    shell.alerts.queueAnswer(QStringLiteral("Sign Out"));
    shell.alerts.queueAnswer(0);
    shell.delegate()->mainWindow()->signOutAction()->trigger();
    if (!ready.wait(20000))
        return 3;
    const QList<Alert> alerts = shell.alerts.alerts();
    if (alerts.size() != 2 ||
        alerts.at(1).messageText != QLatin1String("You have been logged out."))
        return 4;
    return 0;
}

// The instance that holds the support folder; waits for a forwarded provider callback.
int scenarioPrimary()
{
    SingleInstance instance(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Lumarin"));
    if (instance.start(QCoreApplication::arguments()) != SingleInstance::Primary)
        return 5;
    Shell shell;
    shell.singleInstance = &instance;
    shell.launch(apiRoot());
    if (!shell.waitForSession())
        return 2;
    std::printf("PRIMARY READY\n");
    std::fflush(stdout);
    if (!QTest::qWaitFor([&] { return shell.alerts.pendingCount() > 0; }, 60000))
        return 3;
    if (shell.alerts.pendingAlert().messageText != QLatin1String("Dropbox link"))
        return 4;
    shell.alerts.answer(0);
    return quit(shell) ? 0 : 6;
}

// Starts an upload that the service holds back, and quits while it runs.
int scenarioUploadThenQuit(const QString &localFile, const QString &remotePath)
{
    Shell shell;
    shell.launch(apiRoot());
    if (!shell.waitForSession())
        return 2;
    MOObjectsManager *objects = MOObjectsManager::sharedInstance();
    bool started = false;
    objects->notificationCenter()->addObserver(
        shell.delegate(), MOObjectTransferDidProgressNotification, nullptr,
        [&started](const MOPostedNotification &) { started = true; });
    objects->notificationCenter()->addObserver(
        shell.delegate(), MOObjectTransferDidStartNotification, nullptr,
        [&started](const MOPostedNotification &) { started = true; });
    objects->transferObject(MOObjectTransferRequest(localFile, remotePath, 0));
    if (!QTest::qWaitFor([&] { return started; }, 30000))
        return 3;
    return quit(shell) ? 0 : 4;
}

// Drops a large folder on the window and quits while it is still being read.
int scenarioDropThenQuit(const QString &folder)
{
    Shell shell;
    shell.launch(apiRoot());
    if (!shell.waitForSession() || !shell.showMainWindow())
        return 2;
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(folder)});
    QWidget *viewport =
        shell.delegate()->iconController()->findChild<QAbstractItemView *>()->viewport();
    const QPoint at(viewport->width() - 5, viewport->height() - 5);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    delete data;
    if (!drop.isAccepted())
        return 3;
    return quit(shell) ? 0 : 4;
}

// The transfers page lists the waiting transfers with why (expected, in any order), and the
// pause button of none works; the one that waits for the reason cancelled is cancelled with
// its abort button. Prints what the page shows.
int scenarioWaitingTransfers(const QString &cancelled, QStringList expected)
{
    Shell shell;
    shell.launch(apiRoot());
    if (!shell.waitForSession() || !shell.showMainWindow())
        return 2;
    MCMainWindow *window = shell.delegate()->mainWindow();
    window->goAction(QStringLiteral("transfers://"))->trigger();
    auto *page = window->findChild<MCTableQueueController *>();
    if (!page || !QTest::qWaitFor([page] { return page->isVisible(); }, 10000))
        return 3;
    QTableView *view = page->tableView();
    QModelIndex target;
    QStringList shown;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex status = view->model()->index(row, MCTableQueueModel::StatusColumn);
        const QString line = status.data(MCTableQueueModel::SecondLineRole).toString();
        std::printf("ROW %s | %s\n", qPrintable(status.data().toString()), qPrintable(line));
        if (!line.startsWith(QLatin1String("Waiting")))
            continue;
        shown.append(line);
        const QModelIndex buttons = status.siblingAtColumn(MCTableQueueModel::InteractionColumn);
        if (MCTableQueueDelegate::isButtonEnabled(buttons, MCTableQueueDelegate::PauseButton) ||
            !MCTableQueueDelegate::isButtonEnabled(buttons, MCTableQueueDelegate::AbortButton))
            return 4;
        if (line == cancelled)
            target = buttons;
    }
    std::fflush(stdout);
    shown.sort();
    expected.sort();
    // Waiting, they are not running ones.
    if (shown != expected || !target.isValid() ||
        MCManager::sharedManager()->counters()->currentUploadsCount() != 0)
        return 5;
    const QPersistentModelIndex cancelledRow(target);
    view->scrollTo(target);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      MCTableQueueDelegate::buttonRect(view->visualRect(target),
                                                       MCTableQueueDelegate::AbortButton)
                          .center());
    if (!QTest::qWaitFor(
            [&] {
                return cancelledRow.data(MCTableQueueModel::StatusRole).toLongLong() ==
                       MCOperation::Canceled;
            },
            20000))
        return 6;
    return quit(shell) ? 0 : 7;
}

// The next start finds the paused upload in the queue and finishes it.
int scenarioFinishUpload()
{
    Shell shell;
    shell.launch(apiRoot());
    if (!shell.waitForSession())
        return 2;
    bool finished = false;
    MOObjectsManager::sharedInstance()->notificationCenter()->addObserver(
        shell.delegate(), MOObjectTransferDidFinishNotification, nullptr,
        [&finished](const MOPostedNotification &) { finished = true; });
    if (!QTest::qWaitFor([&] { return finished; }, 60000))
        return 3;
    return quit(shell) ? 0 : 4;
}

// Waits for the window's alert at start, prints it for the parent and checks its heading and
// that its text contains each pattern: 0, or the scenario's exit code for what failed.
int expectStartAlert(Shell &shell, const QString &heading, const QStringList &patterns)
{
    if (!QTest::qWaitFor([&] { return shell.alerts.pendingCount() > 0; }, 20000))
        return 2;
    if (!shell.delegate()->mainWindow()->isVisible())
        return 3;
    const Alert alert = shell.alerts.pendingAlert();
    std::printf("ALERT %s | %s\n", qPrintable(alert.messageText),
                qPrintable(alert.informativeText));
    std::fflush(stdout);
    if (alert.messageText != heading)
        return 4;
    for (const QString &pattern : patterns) {
        if (!alert.informativeText.contains(QRegularExpression(pattern)))
            return 4;
    }
    return 0;
}

// Starts on a support folder whose stores the parent damaged, or ("edits") beside a session
// folder an ended run left with an edit in it: the window comes up and says once what was lost
// or kept, in a text that contains each of the patterns. "again": the start after it, which
// has nothing to say.
int scenarioDamagedStores(const QStringList &arguments)
{
    Shell shell;
    shell.launch(apiRoot());
    if (arguments.value(0) == QLatin1String("again")) {
        if (!shell.waitForSession() || !quit(shell))
            return 8;
        return shell.alerts.alerts().isEmpty() ? 0 : 9;
    }
    const QString heading = arguments.value(0) == QLatin1String("edits")
                                ? QStringLiteral("Edits from an earlier run were kept")
                                : QStringLiteral("Some saved data could not be read");
    if (const int failed = expectStartAlert(shell, heading, arguments.mid(1)))
        return failed;
    shell.alerts.answer(0);
    if (!shell.waitForSession())
        return 5;
    if (!quit(shell))
        return 6;
    return shell.alerts.alerts().size() == 1 ? 0 : 7;
}

// Starts as main() does, on a data folder the parent made one that cannot be made private:
// the window comes up and says once what that costs, in a text that contains each pattern;
// the session goes on. The folder its files went to instead is written to the report file.
// Arguments: the report file, "first" for the start that opens the tour, and the patterns.
int scenarioUnusableFolder(const QStringList &arguments)
{
    SingleInstance instance(qEnvironmentVariable("XDG_DATA_HOME") +
                            QStringLiteral("/LumarinTests"));
    if (instance.start(QCoreApplication::arguments()) != SingleInstance::Primary)
        return 10;
    Shell shell;
    shell.singleInstance = &instance;
    shell.launch(apiRoot());
    if (const int failed = expectStartAlert(shell, QStringLiteral("The data folder cannot be used"),
                                            arguments.mid(2)))
        return failed;
    shell.alerts.answer(0);
    const auto signedIn = [&] {
        return shell.delegate()->firstObjectsFetchDone();
    };
    if (!QTest::qWaitFor([&] { return shell.delegate()->loginController() || signedIn(); }, 30000))
        return 5;
    if (!signedIn() && (!shell.signInThroughWindow(QString::fromLatin1(DemoEmail),
                                                   QString::fromLatin1(DemoPassword)) ||
                        !shell.waitForSession()))
        return 5;
    // The tour's choice is an option of the settings file, kept whatever the data folder: the
    // box ticked at the first start keeps the tour closed at the next.
    MCWelcomeController *tour = shell.delegate()->welcomeController();
    const bool toured = tour && tour->isVisible();
    if (toured != (arguments.value(1) == QLatin1String("first")))
        return 9;
    if (toured)
        tour->doNotShowAgainBox()->click();
    // Private to this user, and not the data folder.
    const QFileInfo files(MOApplication::sharedInstance()->supportPath());
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!files.isDir() ||
        (files.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)) != owner ||
        files.filePath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")))
        return 6;
    if (!writeFile(arguments.value(0),
                   QFile::encodeName(MCManager::sharedManager()->templatesPath())))
        return 6;
    if (!quit(shell))
        return 7;
    return shell.alerts.alerts().size() == 1 ? 0 : 8;
}

// Opens File > New File in the main window as a person does, writes what it offers and the file
// each item reads to the report file, chooses "New Text Document" and waits for its upload.
int scenarioNewFile(const QString &report)
{
    Shell shell;
    shell.launch(apiRoot());
    if (!shell.waitForSession() || !shell.showMainWindow())
        return 2;
    MCMainWindow *window = shell.delegate()->mainWindow();
    QMenu *file = window->fileMenu();
    file->popup(window->mapToGlobal(QPoint(10, 10)));
    QAction *item = file->findChild<QAction *>(QStringLiteral("menuItemNewFile"));
    if (!QTest::qWaitFor([file] { return file->isVisible(); }, 5000) || !item || !item->isEnabled())
        return 3;
    file->setActiveAction(item);
    QTest::keyClick(file, Qt::Key_Right);
    QMenu *newFile = item->menu();
    if (!QTest::qWaitFor([newFile] { return newFile->isVisible(); }, 5000))
        return 4;
    QAction *text = nullptr;
    QString offers;
    for (QAction *offered : newFile->actions()) {
        offers += QStringLiteral("%1 | %2\n").arg(offered->text(), offered->data().toString());
        if (offered->text() == QLatin1String("New Text Document"))
            text = offered;
    }
    if (!writeFile(report, offers.toUtf8()) || !text)
        return 5;
    bool finished = false;
    MOObjectsManager::sharedInstance()->notificationCenter()->addObserver(
        shell.delegate(), MOObjectTransferDidFinishNotification, nullptr,
        [&finished](const MOPostedNotification &) { finished = true; });
    QTest::mouseClick(newFile, Qt::LeftButton, {}, newFile->actionGeometry(text).center());
    if (!QTest::qWaitFor([&] { return finished; }, 60000))
        return 6;
    return quit(shell) ? 0 : 7;
}

int runScenarioMain(const QString &name, const QStringList &arguments)
{
    if (name == QLatin1String("signin"))
        return scenarioSignIn();
    if (name == QLatin1String("reload"))
        return scenarioReload();
    if (name == QLatin1String("askedtosignin"))
        return scenarioAskedToSignIn();
    if (name == QLatin1String("signinnotkept"))
        return scenarioSignInNotKept();
    if (name == QLatin1String("signout"))
        return scenarioSignOut(arguments);
    if (name == QLatin1String("keyringquestion"))
        return scenarioKeyringQuestion();
    if (name == QLatin1String("keyringunlock"))
        return scenarioKeyringUnlock();
    if (name == QLatin1String("keyringsilent"))
        return scenarioKeyringSilent();
    if (name == QLatin1String("keyringsignout"))
        return scenarioKeyringSignOut();
    if (name == QLatin1String("refused"))
        return scenarioRefused();
    if (name == QLatin1String("primary"))
        return scenarioPrimary();
    if (name == QLatin1String("upload"))
        return scenarioUploadThenQuit(arguments.value(0), arguments.value(1));
    if (name == QLatin1String("dropfolder"))
        return scenarioDropThenQuit(arguments.value(0));
    if (name == QLatin1String("finishupload"))
        return scenarioFinishUpload();
    if (name == QLatin1String("waiting"))
        return scenarioWaitingTransfers(arguments.value(0), arguments.mid(1));
    if (name == QLatin1String("damagedstores"))
        return scenarioDamagedStores(arguments);
    if (name == QLatin1String("unusablefolder"))
        return scenarioUnusableFolder(arguments);
    if (name == QLatin1String("newfile"))
        return scenarioNewFile(arguments.value(0));
    return 100;
}

} // namespace

class TestShellLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void restartReloadsTheStoredSession();
    void anotherRootIsAskedToSignInAndGetsNothingStored();
    void keyringWithoutDefaultCollectionIsSaidOnce();
    void unansweredKeyringQuestionKeepsTheWindowTurning_data();
    void unansweredKeyringQuestionKeepsTheWindowTurning();
    void terminatedWhileTheKeyringDoesNotAnswer_data();
    void terminatedWhileTheKeyringDoesNotAnswer();
    void secondLaunchForwardsItsURL();
    void quitDuringUploadFinishesAtNextStart();
    void quitWhileADroppedFolderIsReadQueuesItWhole();
    void damagedStoresAreSetAsideAndSaidOnce_data();
    void damagedStoresAreSetAsideAndSaidOnce();
    void unusableDataFolderIsLeftAloneAndSaidAtEveryStart_data();
    void unusableDataFolderIsLeftAloneAndSaidAtEveryStart();
    void storedTemplateNotOfTheUsersOwnIsNeverRead_data();
    void storedTemplateNotOfTheUsersOwnIsNeverRead();
    // After the damaged stores: it starts from an empty queue.
    void waitingTransfersAreShownWithWhyAndCancelled();
    void signOutEmptiesDefaultsAndRelaunchesWithArgumentsIntact();
    // Last: it begins with a sign-in of its own.
    void refusedStoredSessionShowsOnlyTheSignInWindow();

private:
    KerloLocal m_server;
};

void TestShellLifecycle::initTestCase()
{
    QVERIFY(m_server.start());
    qputenv(ApiRootVariable, m_server.baseUrl().toString().toUtf8());
    // Every scenario of this run shares one keyring item.
    qputenv("LUMARIN_TEST_IDENTIFIER", QByteArray("com.kerloapp.lumarin.tests.lifecycle.") +
                                           QByteArray::number(QCoreApplication::applicationPid()));
}

void TestShellLifecycle::restartReloadsTheStoredSession()
{
    QCOMPARE(runScenario(QStringLiteral("signin")), 0);
    QVERIFY(m_server.clearRequests());
    QCOMPARE(runScenario(QStringLiteral("reload")), 0);
    // The stored session was confirmed, not signed in again.
    const QJsonArray log = m_server.requests();
    QCOMPARE(firstRequest(log, QStringLiteral("/api/v1/key\\.json")), -1);
    QVERIFY(firstRequest(log, QStringLiteral("/api/v1/me\\.json")) >= 0);
}

void TestShellLifecycle::anotherRootIsAskedToSignInAndGetsNothingStored()
{
    QCOMPARE(runScenario(QStringLiteral("signin")), 0);
    const QJsonObject granted = m_server.tokens().value(DemoEmail).toObject();
    QStringList secrets{granted.value("api_key").toString()};
    for (const char *kind : {"access_tokens", "refresh_tokens"}) {
        for (const QJsonValue &token : granted.value(kind).toArray())
            secrets.append(token.toString());
    }
    secrets.removeAll(QString());
    QVERIFY(secrets.size() >= 3);

    // The same program launched with another service's address.
    KerloLocal recorder;
    QVERIFY(recorder.start());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ApiRootVariable, recorder.baseUrl().toString());
    QCOMPARE(runScenario(QStringLiteral("askedtosignin"), {}, 120000, environment), 0);

    const QJsonArray log = recorder.requests();
    QVERIFY(!log.isEmpty());
    for (const QJsonValue &value : log) {
        const QJsonObject entry = value.toObject();
        const QString path = entry.value("path").toString();
        const QJsonObject headers = entry.value("headers").toObject();
        QVERIFY2(!headers.contains("authorization"), qPrintable(path));
        QVERIFY2(!headers.contains("m-auth-token"), qPrintable(path));
        const QString sent = path + entry.value("query").toString() +
                             entry.value("body").toString() +
                             QString::fromUtf8(QJsonDocument(headers).toJson());
        for (const QString &secret : secrets)
            QVERIFY2(!sent.contains(secret), qPrintable(path));
    }

    // The first service's session is still kept for it.
    QVERIFY(m_server.clearRequests());
    QCOMPARE(runScenario(QStringLiteral("reload")), 0);
}

void TestShellLifecycle::keyringWithoutDefaultCollectionIsSaidOnce()
{
    if (!Subprocess::canStartNewKeyring())
        QSKIP("gnome-keyring-daemon and dbus-run-session are needed.");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    Subprocess::startWithNewKeyring(
        &process, home.path(), {QStringLiteral("--scenario"), QStringLiteral("signinnotkept")});
    QVERIFY(process.waitForFinished(120000));
    const QByteArray output = process.readAll();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             output.constData());
    QVERIFY(!output.contains(DemoPassword));
}

void TestShellLifecycle::unansweredKeyringQuestionKeepsTheWindowTurning_data()
{
    QTest::addColumn<QString>("scenario");
    // A sign-out is recorded in the program's settings, where the other runs would take the
    // sign-in they share for one signed out of: that run has folders of its own.
    QTest::addColumn<bool>("ownFolders");
    QTest::newRow("new keyring at sign-in") << "keyringquestion" << false;
    QTest::newRow("unlock at start") << "keyringunlock" << false;
    QTest::newRow("no answer at start") << "keyringsilent" << false;
    QTest::newRow("unlock at sign-in, signed out meanwhile") << "keyringsignout" << true;
}

void TestShellLifecycle::unansweredKeyringQuestionKeepsTheWindowTurning()
{
    QFETCH(QString, scenario);
    QFETCH(bool, ownFolders);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Long enough for the question to be seen; the default is two minutes.
    environment.insert(QStringLiteral("LUMARIN_KEYRING_QUESTION_MS"), QStringLiteral("6000"));
    QTemporaryDir folders;
    QVERIFY(folders.isValid());
    if (ownFolders)
        environment.insert(QStringLiteral("LUMARIN_TEST_ROOT"), folders.path());
    QCOMPARE(runScenario(scenario, {}, 120000, environment), 0);
}

void TestShellLifecycle::terminatedWhileTheKeyringDoesNotAnswer_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::newRow("no answer") << int(SecretServiceStandIn::NeverAnswers);
    QTest::newRow("unlock question open") << int(SecretServiceStandIn::Locked);
}

void TestShellLifecycle::terminatedWhileTheKeyringDoesNotAnswer()
{
    QFETCH(int, behaviour);
    SecretServiceStandIn keyring{SecretServiceStandIn::Behaviour(behaviour)};
    QVERIFY(keyring.start());
    bool reached = false;
    const auto reach = [&reached] {
        reached = true;
    };
    if (behaviour == SecretServiceStandIn::Locked)
        connect(&keyring, &SecretServiceStandIn::promptShown, this, reach);
    else
        connect(&keyring, &SecretServiceStandIn::messageReceived, this, reach);
    // Folders of its own: the program's first launch leaves defaults and an autostart entry.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("SECRET_SERVICE_BUS_NAME"), keyring.busName());
    environment.insert(QStringLiteral("MCKerloAPIURL"), apiRoot());
    QProcess lumarin;
    lumarin.setProcessEnvironment(environment);
    lumarin.setProcessChannelMode(QProcess::ForwardedChannels);
    qRegisterMetaType<QProcess::ExitStatus>();
    QSignalSpy finished(&lumarin, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    lumarin.start(QStringLiteral(LUMARIN_PATH), QStringList());
    QVERIFY(lumarin.waitForStarted());
    // Reading the stored session at start reaches the keyring, which never answers.
    QVERIFY(QTest::qWaitFor([&reached] { return reached; }, 60000));
    lumarin.terminate();
    // A bound on a hang: the program ends within seconds.
    QVERIFY(finished.count() > 0 || finished.wait(20000));
    QCOMPARE(lumarin.exitStatus(), QProcess::NormalExit);
    // Whatever the program sent before it ended has been served.
    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(keyring.busName()));
    QCoreApplication::processEvents();
    // Taking an unlock question back brings the user's keyring down.
    QCOMPARE(keyring.promptsDismissed(), 0);
}

void TestShellLifecycle::signOutEmptiesDefaultsAndRelaunchesWithArgumentsIntact()
{
    const QString out = root() + QStringLiteral("/relaunched.txt");
    QFile::remove(out);
    qputenv(RelaunchOutVariable, QFile::encodeName(out));
    const QStringList arguments = {QStringLiteral("two words"), QStringLiteral("a \"quoted\" one"),
                                   QStringLiteral("it's; echo no"), QStringLiteral("$HOME")};
    QDirIterator found(root() + QStringLiteral("/config"), {QStringLiteral("*.conf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QVERIFY2(found.hasNext(), "the signed-in runs saved their defaults");
    const QString settingsFile = found.next();
    QCOMPARE(runScenario(QStringLiteral("signout"), arguments), 0);

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 20000);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList received;
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array())
        received.append(value.toString());
    const QStringList expected =
        QStringList{QStringLiteral("--scenario"), QStringLiteral("signout")} + arguments;
    QCOMPARE(received, expected);
    QSettings settings(settingsFile, QSettings::IniFormat);
    QCOMPARE(settings.allKeys(), QStringList());
    const QString autostart = root() + QStringLiteral("/config/autostart/");
    QCOMPARE(QDir(autostart).entryList(QDir::Files), QStringList());
    qunsetenv(RelaunchOutVariable);
}

void TestShellLifecycle::secondLaunchForwardsItsURL()
{
    QProcess primary;
    primary.setProcessChannelMode(QProcess::MergedChannels);
    primary.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--scenario"), QStringLiteral("primary")});
    QVERIFY(primary.waitForStarted());
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += primary.readAll()).contains("PRIMARY READY"), 60000);

    // The program itself, as the desktop starts it for a kerlo:// link.
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(LUMARIN_PATH),
                 {QStringLiteral("kerlo://thirdpartyproviders/dropbox")});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QVERIFY(primary.waitForFinished(60000));
    output += primary.readAll();
    QVERIFY2(primary.exitStatus() == QProcess::NormalExit && primary.exitCode() == 0,
             output.constData());
}

void TestShellLifecycle::quitDuringUploadFinishesAtNextStart()
{
    const QString local = root() + QStringLiteral("/upload.bin");
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray block(1024 * 1024, 'k');
    for (int i = 0; i < 8; ++i)
        file.write(block);
    file.close();
    // The upload opens, then hangs: it is running when the quit comes.
    QVERIFY(m_server.hang(QStringLiteral("/api/v1/objects/upload.bin"), 1, QStringLiteral("PUT")));
    QCOMPARE(runScenario(QStringLiteral("upload"), {local, QStringLiteral("/upload.bin")}), 0);
    QVERIFY(m_server.reset());

    QCOMPARE(firstRequest(m_server.requests(), QStringLiteral("/api/v1/commit/.*")), -1);

    QVERIFY(m_server.clearRequests());
    QCOMPARE(runScenario(QStringLiteral("finishupload")), 0);
    // Finished from the queue: the upload was committed without being asked again.
    QVERIFY(firstRequest(m_server.requests(), QStringLiteral("/api/v1/commit/.*")) >= 0);
}

void TestShellLifecycle::quitWhileADroppedFolderIsReadQueuesItWhole()
{
    // The quit comes right after the drop, while the folder is read aside: the shut-down waits
    // for it, and the watchdog, which bounds a hang, does not count that wait (counted, it
    // ended a sanitized build on a machine loaded far beyond its cores).
    const QString folder = root() + QStringLiteral("/Dropped at quit");
    for (int i = 0; i < 500; ++i)
        QVERIFY(writeFile(QStringLiteral("%1/%2/f%3.txt").arg(folder).arg(i % 10).arg(i), "q"));
    QVERIFY(m_server.clearRequests());
    QCOMPARE(runScenario(QStringLiteral("dropfolder"), {folder}), 0);
    // The folder's group was queued whole before the engine stopped: the next start sends it.
    QVERIFY(m_server.clearRequests());
    QCOMPARE(runScenario(QStringLiteral("finishupload")), 0);
    QVERIFY(m_server.requests().size() > 0);
    bool found = false;
    for (const QJsonValue &entry : m_server.requests())
        found = found || entry.toObject()["path"].toString().contains("Dropped");
    QVERIFY(found);
}

void TestShellLifecycle::damagedStoresAreSetAsideAndSaidOnce_data()
{
    QTest::addColumn<QString>("damage");
    // A settings store that is no database, and a queue of two transfers whose groups table
    // is gone.
    QTest::newRow("damaged") << "damaged";
    QTest::newRow("folders in their place") << "folders";
    // No queue: nothing else to say.
    QTest::newRow("settings table missing") << "no settings table";
    // Not damage, but said as once: an edit an ended run left in its session folder.
    QTest::newRow("an ended run's edit") << "edits";
}

void TestShellLifecycle::damagedStoresAreSetAsideAndSaidOnce()
{
    QFETCH(QString, damage);
    const QString support = root() + QStringLiteral("/data/LumarinTests");
    // What earlier rows left or set aside, and no log of an earlier run's database beside a
    // store, which the store would read as its own.
    QStringList left = QDir(support).entryList({"*.db.broken-*"}, QDir::Files | QDir::Dirs);
    for (const char *store : {"config.db", "transfers.db"}) {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            left.append(QLatin1String(store) + QLatin1String(suffix));
    }
    for (const QString &name : qAsConst(left)) {
        const QString path = support + QLatin1Char('/') + name;
        if (QFileInfo(path).isDir())
            QVERIFY(QDir(path).removeRecursively());
        else
            QVERIFY(!QFileInfo::exists(path) || QFile::remove(path));
    }
    const QByteArray garbage(4096, 'x');
    const QString escaped = QRegularExpression::escape(support);
    QStringList said;
    if (damage == "damaged") {
        QVERIFY(writeFile(support + QStringLiteral("/config.db"), garbage));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "damage");
        db.setDatabaseName(support + QStringLiteral("/transfers.db"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE mtransfers (_id INTEGER PRIMARY KEY)"));
        QVERIFY(query.exec("INSERT INTO mtransfers DEFAULT VALUES"));
        QVERIFY(query.exec("INSERT INTO mtransfers DEFAULT VALUES"));
        said << QStringLiteral("The settings store was damaged and was set aside as "
                               "%1/config\\.db\\.broken-[0-9]+: where the list of changes")
                    .arg(escaped)
             << QStringLiteral("The transfer queue was damaged and was set aside as "
                               "%1/transfers\\.db\\.broken-[0-9]+: the 2 transfers queued in it "
                               "will not resume\\.")
                    .arg(escaped);
    } else if (damage == "folders") {
        QVERIFY(QDir(support).mkpath(QStringLiteral("config.db/inside")));
        QVERIFY(QDir(support).mkpath(QStringLiteral("transfers.db/inside")));
        said << QStringLiteral("The settings store could not be read \\(it is a folder\\) and was "
                               "set aside as %1/config\\.db\\.broken-[0-9]+: where the list of "
                               "changes")
                    .arg(escaped)
             << QStringLiteral("The transfer queue could not be read \\(it is a folder\\) and was "
                               "set aside as %1/transfers\\.db\\.broken-[0-9]+: no queued "
                               "transfer was lost\\.")
                    .arg(escaped);
    } else if (damage == "edits") {
        // An opened file saved in an editor by a run whose data folder could not be used, and
        // that ended before the index of the session's cache heard of it.
        const QString ended = QDir::tempPath() + QStringLiteral("/lumarin-Edits1");
        QVERIFY(writeFile(ended + QStringLiteral("/.lock"), QByteArray()));
        QVERIFY(writeFile(ended + QStringLiteral("/cache/objects/Docs/report.txt"), "an edit"));
        const QString recovered = root() + QStringLiteral("/home/LumarinTests Recovered");
        said << QStringLiteral("^Opened files edited in an earlier run that may not have been "
                               "uploaded were kept in %1/[^:/]+: Docs/report\\.txt\\.$")
                    .arg(QRegularExpression::escape(recovered));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), root() + QStringLiteral("/home"));
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/home")));
        QCOMPARE(runScenario(QStringLiteral("damagedstores"), QStringList(damage) + said, 120000,
                             environment),
                 0);
        QVERIFY(!QFileInfo::exists(ended));
        QDirIterator kept(recovered, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(kept.hasNext());
        QFile edit(kept.next());
        QVERIFY(edit.fileName().endsWith(QStringLiteral("/Docs/report.txt")) &&
                edit.open(QIODevice::ReadOnly));
        QCOMPARE(edit.readAll(), QByteArray("an edit"));
        QVERIFY(!kept.hasNext());
        QCOMPARE(runScenario(QStringLiteral("damagedstores"), {QStringLiteral("again")}, 120000,
                             environment),
                 0);
        return;
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "damage");
        db.setDatabaseName(support + QStringLiteral("/config.db"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE migrations ( _id INTEGER PRIMARY KEY AUTOINCREMENT )"));
        QVERIFY(query.exec("INSERT INTO migrations (_id) VALUES (NULL)"));
        said << QStringLiteral("^The settings store was damaged and was set aside as "
                               "%1/config\\.db\\.broken-[0-9]+: where the list of changes to "
                               "your files was last read is lost, so every folder is listed "
                               "afresh\\.$")
                    .arg(escaped);
    }
    QSqlDatabase::removeDatabase("damage");
    QCOMPARE(runScenario(QStringLiteral("damagedstores"), QStringList("first") + said), 0);
    // Kept aside as they were.
    const QStringList aside =
        QDir(support).entryList({"config.db.broken-*"}, QDir::Files | QDir::Dirs);
    QCOMPARE(aside.size(), 1);
    if (damage == "folders") {
        QVERIFY(QFileInfo::exists(support + '/' + aside.first() + "/inside"));
        const QStringList queue =
            QDir(support).entryList({"transfers.db.broken-*"}, QDir::Files | QDir::Dirs);
        QCOMPARE(queue.size(), 1);
        QVERIFY(QFileInfo::exists(support + '/' + queue.first() + "/inside"));
    } else if (damage == "damaged") {
        QFile kept(support + QLatin1Char('/') + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), garbage);
        QCOMPARE(QDir(support).entryList({"transfers.db.broken-*"}, QDir::Files).size(), 1);
    }
    // The next start has nothing more to say.
    QCOMPARE(runScenario(QStringLiteral("damagedstores"), {QStringLiteral("again")}), 0);
}

void TestShellLifecycle::unusableDataFolderIsLeftAloneAndSaidAtEveryStart_data()
{
    QTest::addColumn<QString>("place");
    // None may be restricted or made, not even by root.
    QTest::newRow("read-only mount") << "read-only";
    QTest::newRow("immutable") << "immutable";
    QTest::newRow("a file in the folder's place") << "file";
}

void TestShellLifecycle::unusableDataFolderIsLeftAloneAndSaidAtEveryStart()
{
    QFETCH(QString, place);
    const QString support = root() + QStringLiteral("/data/LumarinTests");
    const QString escaped = QRegularExpression::escape(support);
    QVERIFY(QDir().mkpath(support));
    const QByteArray folder = QFile::encodeName(support);
    std::function<void()> restore;
    // What happened and its own remedy.
    QStringList said;
    if (place == "file") {
        // Kept aside for the rows after it.
        const QString aside = support + QStringLiteral(".kept");
        QVERIFY(QDir().rename(support, aside));
        QVERIFY(writeFile(support, "not a folder"));
        restore = [support, aside] {
            QFile::remove(support);
            QDir().rename(aside, support);
        };
        said << QStringLiteral("The data folder %1 cannot be used: %1 is a file where a folder "
                               "is needed \\(%1 is not a folder\\)\\.")
                    .arg(escaped)
             << QStringLiteral("Move the file aside \\(for example: mv %1 %1\\.aside\\), and "
                               "start the program again\\.")
                    .arg(escaped);
    } else if (place == "read-only") {
        if (!mountReadOnly(folder))
            QSKIP("Mounting a read-only file system needs privileges this run does not have");
        restore = [folder] {
            unmount(folder);
        };
        said << QStringLiteral("The data folder %1 cannot be used: it is on a file system mounted "
                               "read-only at %1 \\(cannot restrict %1: [^)]+\\)\\.")
                    .arg(escaped)
             << QStringLiteral("Remount it writable \\(for example: sudo mount -o remount,rw "
                               "%1\\)")
                    .arg(escaped);
    } else {
        if (!setImmutable(folder, true))
            QSKIP("Making a folder immutable needs privileges and a file system this run lacks");
        restore = [folder] {
            setImmutable(folder, false);
        };
        said << QStringLiteral("The data folder %1 cannot be used: %1 is marked immutable "
                               "\\(cannot restrict %1: [^)]+\\)\\.")
                    .arg(escaped)
             << QStringLiteral("Clear the mark \\(sudo chattr -i %1\\)").arg(escaped);
    }
    const Undo undo{restore};
    // What the folder holds, as the program found it.
    const auto contents = [&support] {
        QStringList found;
        QDirIterator it(support,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            found.append(info.filePath() + QLatin1Char(' ') + QString::number(info.size()) +
                         QLatin1Char(' ') +
                         QString::number(info.lastModified().toMSecsSinceEpoch()));
        }
        found.sort();
        return found;
    };
    const QStringList before = contents();
    // What is kept and what is not, the options in a file of their own.
    said << QStringLiteral("Nothing is kept in it: queued transfers and where the list of "
                           "changes to your files was last read are kept only until the program "
                           "quits")
         << QStringLiteral("Window and view options are kept in %1\\.")
                .arg(QRegularExpression::escape(settingsFile()));
    // A first start: no New File templates stored yet, and no choice made in the tour.
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        QVariantMap application = settings.value(QStringLiteral("MCAppDelegate")).toMap();
        application.remove(QStringLiteral("NewFileSettings"));
        application.remove(QStringLiteral("ShowWelcomeTour"));
        settings.setValue(QStringLiteral("MCAppDelegate"), application);
    }
    const QString report = root() + QStringLiteral("/unusable-folder");
    for (int start = 0; start < 2; ++start) {
        QFile::remove(report);
        QCOMPARE(runScenario(QStringLiteral("unusablefolder"),
                             QStringList{report, start == 0 ? "first" : "again"} + said),
                 0);
        // Its files went to a folder of the session's own, private, and gone with it.
        QFile written(report);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString templates = QFile::decodeName(written.readAll());
        QVERIFY2(!templates.isEmpty() && !templates.startsWith(support), qPrintable(templates));
        QVERIFY2(!QFileInfo::exists(templates), qPrintable(templates));
        QCOMPARE(contents(), before);
        // Nothing saved points into it, or New File would be left empty for good.
        const QSettings settings(settingsFile(), QSettings::IniFormat);
        const QVariantMap application = settings.value(QStringLiteral("MCAppDelegate")).toMap();
        QVERIFY(application.contains(QStringLiteral("DeleteAskConfermation")));
        const QString stored = QString::fromUtf8(
            QJsonDocument::fromVariant(application.value(QStringLiteral("NewFileSettings")))
                .toJson(QJsonDocument::Compact));
        QVERIFY2(!stored.contains(QFileInfo(templates).path()), qPrintable(stored));
    }
}

void TestShellLifecycle::storedTemplateNotOfTheUsersOwnIsNeverRead_data()
{
    QTest::addColumn<QString>("stored");
    // As a run without its data folder saved it, once another user made a folder of the name.
    QTest::newRow("in a temporary folder another user made") << "temporary";
    QTest::newRow("missing") << "missing";
    QTest::newRow("a link") << "link";
    QTest::newRow("a file of another owner") << "other owner";
}

void TestShellLifecycle::storedTemplateNotOfTheUsersOwnIsNeverRead()
{
    QFETCH(QString, stored);
    const QString templates = root() + QStringLiteral("/data/LumarinTests/templates");
    const QString copy = templates + QStringLiteral("/0.txt");
    const QByteArray planted("bytes of somebody else");
    QFile::remove(copy);
    QVERIFY(QDir().mkpath(templates));
    QString path = copy;
    std::function<void()> cleanup = [] {
    };
    if (stored == "temporary") {
        const QString folder =
            QDir::tempPath() +
            QStringLiteral("/lumarin-Tst%1")
                .arg(QCoreApplication::applicationPid() % 1000, 3, 10, QLatin1Char('0'));
        path = folder + QStringLiteral("/templates/0.txt");
        QVERIFY(writeFile(path, planted));
        cleanup = [folder] {
            QDir(folder).removeRecursively();
        };
        if (!UnprivilegedFiles::giveFolder(folder) ||
            !UnprivilegedFiles::giveFolder(QFileInfo(path).path()) ||
            !UnprivilegedFiles::giveFolder(path)) {
            cleanup();
            QSKIP("Giving files to another user needs privileges this run does not have");
        }
    } else if (stored == "missing") {
        path = QDir::tempPath() + QStringLiteral("/lumarin-Gone00/templates/0.txt");
    } else if (stored == "link") {
        const QString target = root() + QStringLiteral("/planted.txt");
        QVERIFY(writeFile(target, planted));
        QVERIFY(QFile::link(target, copy));
    } else {
        QVERIFY(writeFile(copy, planted));
        if (!UnprivilegedFiles::giveFolder(copy))
            QSKIP("Giving files to another user needs privileges this run does not have");
    }
    const Undo undo{cleanup};
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        QVariantMap application = settings.value(QStringLiteral("MCAppDelegate")).toMap();
        application.insert(
            QStringLiteral("NewFileSettings"),
            QVariantList{QVariantMap{{"label", "New Text Document"}, {"path", path}}});
        settings.setValue(QStringLiteral("MCAppDelegate"), application);
    }
    const QString remote = QStringLiteral("/New Text Document.txt");
    m_server.deleteObject(QString::fromLatin1(DemoEmail), remote);

    const QString report = root() + QStringLiteral("/new-file-offers");
    QFile::remove(report);
    QCOMPARE(runScenario(QStringLiteral("newfile"), {report}), 0);
    // The default is made again in the data folder, and only it is offered and read.
    QFile offered(report);
    QVERIFY(offered.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(offered.readAll()),
             QStringLiteral("New Text Document | %1\n | \nCustomize this menu... | \n").arg(copy));
    ServiceReader service;
    QVERIFY(service.signIn(m_server));
    const QByteArray uploaded = service.remoteBytes(remote);
    QVERIFY(!uploaded.isNull());
    QCOMPARE(uploaded, QByteArray(""));
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    const QVariantList saved = settings.value(QStringLiteral("MCAppDelegate"))
                                   .toMap()
                                   .value(QStringLiteral("NewFileSettings"))
                                   .toList();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().toMap().value(QStringLiteral("path")).toString(), copy);
}

void TestShellLifecycle::waitingTransfersAreShownWithWhyAndCancelled()
{
    const QString anotherAccount =
        QStringLiteral("Waiting: queued while another account was signed in");
    const QString noAccount =
        QStringLiteral("Waiting: queued by an earlier version, which did not record the account");
    // An upload queued by this account, cut short by a quit. A name no other case uses: the
    // upload must not find its file there already.
    const QString local = root() + QStringLiteral("/queued-elsewhere.bin");
    QVERIFY(writeFile(local, QByteArray(4 * 1024 * 1024, 'e')));
    QVERIFY(m_server.hang(QStringLiteral("/api/v1/objects/queued-elsewhere.bin"), 1,
                          QStringLiteral("PUT")));
    QCOMPARE(
        runScenario(QStringLiteral("upload"), {local, QStringLiteral("/queued-elsewhere.bin")}), 0);
    QVERIFY(m_server.reset());
    // It becomes another account's, and a copy of it one that no account recorded.
    const QString queue = root() + QStringLiteral("/data/LumarinTests/transfers.db");
    const auto owners = [&queue] {
        QStringList found;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "owners");
            db.setDatabaseName(queue);
            QSqlQuery query(db);
            if (QFile::exists(queue) && db.open() &&
                query.exec("SELECT owner FROM mtransfers ORDER BY _id")) {
                while (query.next())
                    found.append(query.isNull(0) ? QStringLiteral("none")
                                                 : query.value(0).toString());
            }
        }
        QSqlDatabase::removeDatabase("owners");
        return found;
    };
    QCOMPARE(owners().size(), 1);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "seed");
        db.setDatabaseName(queue);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(
            query.exec(QStringLiteral("UPDATE mtransfers SET owner = '999@%1'").arg(apiRoot())));
        const QString columns = QStringLiteral(
            "state_id, total_bytes, transferred_bytes, total_transferred_bytes, "
            "serialized_request, serliazied_object, error_id, group_id, serialized_attributes, "
            "created_at");
        QVERIFY(query.exec(QStringLiteral("INSERT INTO mtransfers (%1, owner) SELECT %1, NULL FROM "
                                          "mtransfers")
                               .arg(columns)));
    }
    QSqlDatabase::removeDatabase("seed");

    QVERIFY(m_server.clearRequests());
    QCOMPARE(runScenario(QStringLiteral("waiting"), {anotherAccount, anotherAccount, noAccount}),
             0);
    // Neither ran under this account; the cancelled one left the queue.
    QCOMPARE(firstRequest(m_server.requests(), QStringLiteral(".*queued-elsewhere.*")), -1);
    QCOMPARE(owners(), QStringList(QStringLiteral("none")));
    // The next start shows only the other, which is cancelled too: the queue is empty.
    QCOMPARE(runScenario(QStringLiteral("waiting"), {noAccount, noAccount}), 0);
    QCOMPARE(owners(), QStringList());
    QCOMPARE(firstRequest(m_server.requests(), QStringLiteral(".*queued-elsewhere.*")), -1);
}

void TestShellLifecycle::refusedStoredSessionShowsOnlyTheSignInWindow()
{
    QCOMPARE(runScenario(QStringLiteral("signin")), 0);
    const QString email = QString::fromLatin1(DemoEmail);
    QVERIFY(m_server.expireTokens(email));
    QVERIFY(m_server.revokeRefreshTokens(email));
    QVERIFY(m_server.clearRequests());
    QCOMPARE(runScenario(QStringLiteral("refused")), 0);
    // The stored session was tried and refused before the user signed in again.
    const QJsonArray log = m_server.requests();
    const int check = firstRequest(log, QStringLiteral("/api/v1/me\\.json"));
    const int key = firstRequest(log, QStringLiteral("/api/v1/key\\.json"));
    QVERIFY(check >= 0);
    QVERIFY(key > check);
}

int main(int argc, char **argv)
{
    // A process relaunched after sign-out: tell the test what it was started with.
    if (qEnvironmentVariableIsSet(qPrintable(SingleInstance::relaunchVariable()))) {
        // Written aside and renamed into place: the test reads the file as soon as it exists.
        QSaveFile out(qEnvironmentVariable(RelaunchOutVariable));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        out.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson());
        return out.commit() ? 0 : 1;
    }
    if (argc >= 3 && qstrcmp(argv[1], "--scenario") == 0) {
        isolateEnvironment(qEnvironmentVariable("LUMARIN_TEST_ROOT"));
        QApplication app(argc, argv);
        QStringList arguments;
        for (int i = 3; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        return runScenarioMain(QString::fromLocal8Bit(argv[2]), arguments);
    }
    qputenv("LUMARIN_TEST_ROOT", isolateEnvironment().toUtf8());
    QApplication app(argc, argv);
    TestShellLifecycle test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shelllifecycle.moc"
