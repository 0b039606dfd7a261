/*
 * Runs the shell's lifetime around the core application. The constructor opens the settings file
 * and builds the user defaults with callbacks into the optional services.
 * applicationDidFinishLaunching builds the main window, wires its quit and sign-out actions,
 * registers as the core's delegate, observes service availability and starts the network. The core
 * then calls back: applicationDidFinishSetup hooks the authentication manager, and
 * applicationDidFinishShutdown tears the shell down after requestQuit started the shutdown. Second
 * launches arrive as arguments, and a provider callback URL among them is confirmed by reloading
 * the account before any alert is shown.
 */
#include "mcappdelegate.h"

#include "alertpresenter.h"
#include "autostart.h"
#include "clock.h"
#include "mcbottomviewcontroller.h"
#include "mcbrowsableviewcontroller.h"
#include "mcbrowsableviewshelper.h"
#include "mcenglishplurals.h"
#include "mcfileactions.h"
#include "mcmainwindow.h"
#include "mcmanager.h"
#include "mcsettingsfile.h"
#include "mcshelllogging.h"
#include "mcthirdpartyservicesdiscoverer.h"
#include "mcuserdefaults.h"
#include "mcwarningviewcontroller.h"
#include "mcwindowlogincontroller.h"
#include "moapiavailabilitymanager.h"
#include "moapplication.h"
#include "moavailabilitynotification.h"
#include "moconstants.h"
#include "monotificationcenter.h"
#include "moobjectsmanager.h"
#include "mouserauthenticationmanager.h"
#include "quitrequests.h"
#include "singleinstance.h"
#include "updater.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QUrl>

// The two lambdas are kept rather than their results, so the user defaults ask at each call
// whether the core is initialized and whether the user is authenticated.
MCAppDelegate::MCAppDelegate(const MCShellServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    // Named explicitly: with no organisation set, a default QSettings reports every write as
    // failed.
    , m_settings(MCSettingsFile::open(m_services.bundle.name(), this))
    , m_userDefaults(new MCUserDefaults(
          MCManager::sharedManager()->options(), m_settings,
          [] { return MOApplication::sharedInstance()->isInitialized(); },
          [] { return MOUserAuthenticationManager::sharedInstance()->isAuthenticated(); }, this))
{
    // Start-at-login is wired only when an autostart service was supplied. A refused change is
    // logged, not reported back, so the defaults keep no record of the failure.
    if (Autostart *autostart = m_services.autostart) {
        m_userDefaults->setStartAtLogin([autostart] { return autostart->isEnabled(); },
                                        [autostart](bool enabled) {
                                            if (!autostart->setEnabled(enabled))
                                                qCWarning(lcShell) << "The autostart entry could "
                                                                      "not be changed";
                                        });
    }
    // A clock is installed only when one is supplied; otherwise setClock is never called.
    if (Clock *clock = m_services.clock)
        m_userDefaults->setClock([clock] { return clock->now(); });
    // A missing relaunch hook is filled with the single-instance relaunch, so later callers can
    // invoke m_services.relaunch without checking it for null.
    if (!m_services.relaunch) {
        m_services.relaunch = [](const QString &program, const QStringList &arguments) {
            return SingleInstance::relaunch(program, arguments);
        };
    }
}

// Runs the same teardown as a finished shutdown. m_terminated turns this call into a no-op when
// applicationDidFinishShutdown already ran it.
MCAppDelegate::~MCAppDelegate()
{
    applicationWillTerminate();
}

// With identifier "a.b" and version "1.2" this gives "a.b - 1.2", or "a.b - 1.2; user: u" for user
// "u". Only a null user drops the suffix; an empty but non-null string still appends "; user: ".
QString MCAppDelegate::applicationString(const QString &user) const
{
    const QString base = QStringLiteral("%1 - %2").arg(m_services.bundle.identifier(),
                                                       m_services.bundle.versionText());
    return user.isNull() ? base : QStringLiteral("%1; user: %2").arg(base, user);
}

void MCAppDelegate::applicationDidFinishLaunching()
{
    // An existing window means launching already ran, so a second call changes nothing.
    if (m_window)
        return;
    if (m_services.updater)
        m_services.updater->setAutomaticallyChecksForUpdates(false);
    if (m_services.quitRequests) {
        connect(m_services.quitRequests, &QuitRequests::quitRequested, this,
                &MCAppDelegate::requestQuit);
    }
    if (m_services.singleInstance) {
        connect(m_services.singleInstance, &SingleInstance::argumentsReceived, this,
                &MCAppDelegate::handleArguments);
    }
    // Counts read "1 new message", "2 new messages".
    QCoreApplication::installTranslator(new MCEnglishPlurals(this));
    // Only the change to the inactive state is forwarded; every other state is ignored.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationInactive)
                    applicationDidResignActive();
            });

    m_window = new MCMainWindow;
    // Closing must not delete the window: closeRequested turns a close into a quit request, and
    // applicationWillTerminate deletes the window itself.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Every window of the program shows the main window's icon (the application's).
    QApplication::setWindowIcon(m_window->windowIcon());
    connect(m_window, &MCMainWindow::closeRequested, this, [this] {
        // Defaults are saved before the quit request is made, so they are kept even if the quit
        // service later refuses the request.
        saveUserDefaults();
        if (m_services.quitRequests)
            m_services.quitRequests->requestQuit(QuitRequests::LastWindowClosed);
        else
            requestQuit();
    });
    connect(m_window->quitAction(), &QAction::triggered, this, [this] {
        if (m_services.quitRequests)
            m_services.quitRequests->requestQuit(QuitRequests::Command);
        else
            requestQuit();
    });
    connect(m_window->signOutAction(), &QAction::triggered, this, &MCAppDelegate::disconnect);
    // Sign-out starts disabled, and nothing in this file enables it.
    m_window->signOutAction()->setEnabled(false);
    m_fileActions = new MCFileActions(m_services.alerts, this);
    m_fileActions->setWindow(m_window);
    m_window->setFileActions(m_fileActions);
    setupWindowCommands();

    // The delegate is set and the observer added before setupNetwork, so the setup and
    // availability callbacks that follow reach this object.
    MOApplication::sharedInstance()->setDelegate(this);
    MOAPIAvailabilityManager *availability = MOAPIAvailabilityManager::sharedInstance();
    availability->notificationCenter()->addObserver(this, &MCAppDelegate::connectivityNotification,
                                                    MOAPIAvailabilityChangedNotification);

    // Until the service answers, the main window with its banner is the only feedback.
    m_window->show();
    sayWhatWasLostAtStart();
    MOApplication::sharedInstance()->setupNetwork();
}

void MCAppDelegate::sayWhatWasLostAtStart()
{
    // Without an alert presenter, neither lost data nor kept edits is logged or shown.
    if (!m_services.alerts)
        return;
    const QStringList lost = MOApplication::sharedInstance()->lostAtStart();
    if (!lost.isEmpty()) {
        qCWarning(lcShell).noquote() << "Lost at start:" << lost.join(QLatin1Char(' '));
        Alert alert;
        QStringList text = lost;
        // When the support path is not kept, the alert also says whether the separate settings
        // file can still be written, naming that file.
        if (MOApplication::sharedInstance()->supportPathIsKept()) {
            alert.messageText = tr("Some saved data could not be read");
        } else {
            alert.messageText = tr("The data folder cannot be used");
            // The options live in their own file, which the data folder's fault may spare.
            text.append(
                m_settings->isWritable()
                    ? tr("Window and view options are kept in %1.").arg(m_settings->fileName())
                    : tr("Window and view options are not kept either: %1 cannot be "
                         "written.")
                          .arg(m_settings->fileName()));
        }
        alert.informativeText = text.join(QStringLiteral("\n\n"));
        alert.buttons = QStringList{tr("OK")};
        m_services.alerts->present(alert, m_window, [](const AlertAnswer &) {});
    }
    const QStringList kept = MOApplication::sharedInstance()->editsKeptAtStart();
    if (!kept.isEmpty()) {
        qCWarning(lcShell).noquote() << "Kept at start:" << kept.join(QLatin1Char(' '));
        Alert alert;
        alert.messageText = tr("Edits from an earlier run were kept");
        alert.informativeText = kept.join(QStringLiteral("\n\n"));
        alert.buttons = QStringList{tr("OK")};
        m_services.alerts->present(alert, m_window, [](const AlertAnswer &) {});
    }
}

void MCAppDelegate::handleArguments(const QStringList &arguments)
{
    bool sawURL = false;
    // mid(1) skips the program path in the first argument. Only strictly parsed URLs with the
    // program's own scheme are handled; anything else is ignored.
    for (const QString &argument : arguments.mid(1)) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("kerlo")) {
            sawURL = true;
            handleURL(url);
        }
    }
    if (sawURL)
        return;
    // A plain second launch: bring the application's window forward.
    QWidget *front = m_loginController && m_loginController->isVisible()
                         ? static_cast<QWidget *>(m_loginController)
                         : static_cast<QWidget *>(m_window);
    // front is null when neither a visible login window nor a main window exists yet, for example
    // before launching finished.
    if (front) {
        front->show();
        front->raise();
        front->activateWindow();
    }
}

void MCAppDelegate::handleURL(const QUrl &url)
{
    if (url.host() != QLatin1String("thirdpartyproviders"))
        return;
    // The callback names its provider; only one is known, and no other is thanked for.
    QString provider = url.path(QUrl::FullyDecoded).mid(1);
    if (provider.endsWith(QLatin1Char('/')))
        provider.chop(1);
    if (provider.compare(MCThirdPartyServicesDiscoverer::Dropbox, Qt::CaseInsensitive) != 0) {
        qCInfo(lcShell) << "Ignored a callback for a provider Kerlo does not link with";
        return;
    }
    // The callback only means something to a signed-in user who started the linking.
    if (!m_objectsManagerSetup) {
        qCInfo(lcShell) << "Ignored a provider callback while nobody is signed in";
        return;
    }
    // Any local program can send the callback: only the service can say the link was made.
    // Callbacks that come while one is checked or its alert is open are part of it.
    if (m_checkingProviderLink)
        return;
    // The flag is set before the asynchronous reload starts and is cleared only when the result
    // alert is dismissed. The QPointer drops the answer if the delegate is gone by then.
    m_checkingProviderLink = true;
    QPointer<MCAppDelegate> self(this);
    MOUserAuthenticationManager::sharedInstance()->reloadAccount([self](bool reloaded) {
        if (self)
            self->providerLinkChecked(reloaded);
    });
}

void MCAppDelegate::providerLinkChecked(bool reloaded)
{
    // A reload failure and an account that lacks the provider get different messages. Only a
    // confirmed link records the provider with the manager.
    const bool linked =
        reloaded &&
        MOUserAuthenticationManager::sharedInstance()->account().linkedProviders().contains(
            MCThirdPartyServicesDiscoverer::Dropbox);
    Alert alert;
    alert.messageText = tr("Dropbox link");
    if (linked) {
        alert.informativeText = tr("Thank you for linking Kerlo with Dropbox. You can now send "
                                   "files directly from your Dropbox folder.");
        MCManager::sharedManager()->addLinkedProvider(MCThirdPartyServicesDiscoverer::Dropbox);
    } else if (reloaded) {
        alert.informativeText = tr("The link with Dropbox did not complete: your Kerlo account "
                                   "does not list Dropbox as linked. Please try linking again.");
    } else {
        alert.informativeText = tr("The link with Dropbox did not complete: Kerlo could not "
                                   "confirm it with the service. Please try linking again.");
    }
    alert.buttons = QStringList{tr("OK")};
    alert.icon = QPixmap(QStringLiteral(":/browser/images/kerlo-dropbox.svg"));
    qCInfo(lcShell) << "Provider callback checked; linked:" << linked;
    QPointer<MCAppDelegate> self(this);
    m_services.alerts->present(alert, m_window, [self](const AlertAnswer &) {
        if (self)
            self->m_checkingProviderLink = false;
    });
}

void MCAppDelegate::connectivityNotification(const MOPostedNotification &notification)
{
    const MOAPIAvailabilityManager::Status status =
        MOAvailabilityNotification(notification).status();
    setConnectivityStatus(MCWarningViewController::statusForConnectivity(status));
    // Reports come every few seconds, changed or not. The shown folder is fetched again when
    // the service is back: meanwhile the live updates keep it current, and fetching a large
    // folder at every report would keep the interface busy.
    const bool cameBack = status == MOAPIAvailabilityManager::Online && !m_serviceOnline;
    m_serviceOnline = status == MOAPIAvailabilityManager::Online;
    if (status != MOAPIAvailabilityManager::Online) {
        // While offline, an open login window is told that connecting failed, and no fetch is
        // tried.
        if (m_loginController)
            m_loginController->didFailConnecting();
        return;
    }
    // The first fetch after sign-in goes to the root. Later, a return of the service refetches the
    // current path, but only when one exists and no not-browsable path is set.
    if (m_objectsManagerSetup && !m_firstObjectsFetchDone)
        changeToRoot();
    else if (cameBack && m_objectsManagerSetup &&
             MCManager::sharedManager()->notBrowsablePath().isEmpty() &&
             !MCManager::sharedManager()->currentPath().isEmpty())
        MCManager::sharedManager()->changeToPath(MCManager::sharedManager()->currentPath(), this);
}

void MCAppDelegate::setConnectivityStatus(qint64 status)
{
    if (!m_window)
        return;
    MCWarningViewController *banner = m_window->banner();
    banner->setStatus(status);
    // The banner is hidden exactly when the status equals Hidden, and the status is set whether or
    // not the banner is shown.
    banner->setVisible(status != MCWarningViewController::Hidden);
}

void MCAppDelegate::applicationDidFinishSetup(MOApplication *)
{
    // The flag is set only at the end, so a repeated call is ignored once the hooks are in place.
    // The defaults are loaded before the account reload is started.
    if (m_didFinishSetup)
        return;
    MOUserAuthenticationManager *auth = MOUserAuthenticationManager::sharedInstance();
    auth->setDelegate(this);
    connect(auth, &MOUserAuthenticationManager::keyringWaitChanged, this,
            &MCAppDelegate::keyringWaitChanged);
    connect(auth, &MOUserAuthenticationManager::credentialsStoreFinished, this,
            &MCAppDelegate::credentialsStoreFinished);
    connect(auth, &MOUserAuthenticationManager::credentialsRemovalFinished, this,
            &MCAppDelegate::sayLoggedOut);
    loadUserDefaults();
    auth->reload();
    m_didFinishSetup = true;
}

void MCAppDelegate::requestQuit()
{
    if (m_shuttingDown)
        return;
    // Defaults are saved only after setup, because loadUserDefaults runs in
    // applicationDidFinishSetup. The shutdown's end arrives in applicationDidFinishShutdown.
    if (m_didFinishSetup)
        saveUserDefaults();
    m_shuttingDown = true;
    qCInfo(lcShell) << "Quitting: shutting the core down";
    MOApplication::sharedInstance()->shutdown();
}

void MCAppDelegate::applicationDidFinishShutdown(MOApplication *)
{
    // The quit service is told the request succeeded before the teardown. readyToQuit is emitted
    // while the event loop still runs.
    if (m_services.quitRequests)
        m_services.quitRequests->requestHandled(true);
    applicationWillTerminate();
    emit readyToQuit();
    QCoreApplication::quit();
}

void MCAppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    // Teardown order: the login window, then the main window (hidden first), then the views
    // helper, and last the shared manager.
    if (m_loginController)
        delete m_loginController;
    // Called from the event loop, never from inside one of the window's own handlers.
    if (m_window) {
        m_window->hide();
        // The raw pointer is deleted; the QPointer then reads null, so later checks of m_window
        // see no window.
        delete m_window.data();
    }
    delete m_viewsHelper;
    m_viewsHelper = nullptr;
    // The hub goes last: the pages above point into it, and it points at the services main()
    // keeps on its stack, which go after this.
    MCManager::dismissSharedManager();
}

MCMainWindow *MCAppDelegate::mainWindow() const
{
    return m_window;
}

MCWindowLoginController *MCAppDelegate::loginController() const
{
    return m_loginController;
}

MCBottomViewController *MCAppDelegate::bottomViewController() const
{
    return m_bottomView;
}

MCBrowsableViewController *MCAppDelegate::iconController() const
{
    // Returns null when there are no browser views, and also when the first view's QPointer no
    // longer points to a live object.
    return m_browserViews.isEmpty() ? nullptr : m_browserViews.first().data();
}

QStringList MCAppDelegate::relaunchArguments(const QStringList &processArguments)
{
    // Drops the program path: ["/p/app", "-x"] gives ["-x"].
    return processArguments.mid(1);
}
