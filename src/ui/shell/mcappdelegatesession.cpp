// The signed-in half of the application delegate: sign-in, the session's start, the user
// defaults and sign-out.
#include "mcappdelegate.h"

#include "account/mcaccountcontroller.h"
#include "alertpresenter.h"
#include "column/mccolumncontroller.h"
#include "list/mclistcontroller.h"
#include "mcabstractobjectnode.h"
#include "mcbottomviewcontroller.h"
#include "mcbrowsableviewshelper.h"
#include "mcbrowserdragdrop.h"
#include "mcchatviewcontroller.h"
#include "mcdesktopnotifier.h"
#include "mcerrorscontroller.h"
#include "mcfileactions.h"
#include "mciconcontroller.h"
#include "mcmaintoolbar.h"
#include "mcmainwindow.h"
#include "mcmanager.h"
#include "mcmenunoselection.h"
#include "mcmenuselection.h"
#include "mcmessagescontroller.h"
#include "mcoptions.h"
#include "mcpathbarcontroller.h"
#include "mcpreviewgenerator.h"
#include "mcremotepath.h"
#include "mcshelllogging.h"
#include "mcsidebarcontroller.h"
#include "mcsocialaddcontroller.h"
#include "mcstring.h"
#include "mctablequeuecontroller.h"
#include "mcuserdefaults.h"
#include "mcwindowlogincontroller.h"
#include "moapplication.h"
#include "mocollaborationmanager.h"
#include "moconstants.h"
#include "modevicesmanager.h"
#include "moerror.h"
#include "monotificationcenter.h"
#include "monotificationmanager.h"
#include "moobjectsmanager.h"
#include "mopreviewmanager.h"
#include "mouserauthenticationmanager.h"
#include "quitrequests.h"
#include "sharelinks/mcsharelinkscontroller.h"
#include "soundplayer.h"
#include "updater.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

const QStringList ViewOptionKeys = {
    QStringLiteral("MCIconController"), QStringLiteral("MCListController"),
    QStringLiteral("MCColumnController"), QStringLiteral("MyContacts")};

} // namespace

// Strips the path from the bundle's API URL and keeps its scheme, host and port, so an API root
// with the path "/v1" gives the bare site; the sign-in window gets this address.
QUrl MCAppDelegate::webSite() const
{
    QUrl url(m_services.bundle.kerloAPIURL());
    url.setPath(QString());
    return url;
}

// Authentication alone starts nothing: the session begins only when the client has been authorized
// too, in the next callback.
void MCAppDelegate::authManagerDidAuthenticateSuccessfully(MOUserAuthenticationManager *,
                                                           const QString &)
{}

void MCAppDelegate::authManagerDidAuthorizeClientSuccessfully(MOUserAuthenticationManager *,
                                                              const QString &user)
{
    // sessionStart() tells a first session from a renewal of the one already running.
    sessionStart(user);
}

void MCAppDelegate::authManagerDidFailAuthenticatingUserWithError(MOUserAuthenticationManager *,
                                                                  const QString &,
                                                                  const MOError &error)
{
    // showLoginWindow() makes the controller when there is none, so m_loginController is set
    // before the next line uses it.
    showLoginWindow();
    // The sign-in window is given the status that failureStatus() derives from the error, not the
    // error itself.
    m_loginController->didFailAuthenticatingUser(MOUserAuthenticationManager::failureStatus(error));
}

void MCAppDelegate::authManagerDidFailAuthorizingClientWithError(MOUserAuthenticationManager *,
                                                                 const QString &user,
                                                                 const MOError &)
{
    // The controller is made here if needed. Only the user name reaches the window; the error is
    // dropped.
    showLoginWindow();
    m_loginController->didFailAuthorizingClientWithUsername(user);
}

void MCAppDelegate::authManagerRequiresAuthentication(MOUserAuthenticationManager *)
{
    login();
}

// Defers the sign-in window by one turn of the event loop with a zero-delay timer. When the turn
// comes, a shutdown begun in the meantime cancels it.
void MCAppDelegate::login()
{
    QTimer::singleShot(0, this, [this] {
        if (m_shuttingDown)
            return;
        // Unlike showLoginWindow(), this hides the main window and its menus even while a session
        // runs, so a renewed sign-in stands alone.
        if (m_window) {
            m_window->hide();
            m_window->setMenusVisible(false);
        }
        // An existing sign-in window is cleared first. A missing one is made fresh by
        // showLoginWindow().
        if (m_loginController)
            m_loginController->resetLoginWindow();
        showLoginWindow();
    });
}

// Makes the sign-in window on first need and brings it to the front each time. Its exit request
// goes through the shared quit requests when the services supply them, or else through
// requestQuit() directly.
void MCAppDelegate::showLoginWindow()
{
    // Before a session the main window holds nothing yet: the sign-in window stands alone
    // (a stored session refused at launch, say), and the session shows the main window.
    if (!m_objectsManagerSetup && m_window) {
        m_window->hide();
        m_window->setMenusVisible(false);
    }
    if (!m_loginController) {
        m_loginController =
            new MCWindowLoginController(MOUserAuthenticationManager::sharedInstance(), webSite());
        connect(m_loginController, &MCWindowLoginController::exitRequested, this, [this] {
            if (m_services.quitRequests)
                m_services.quitRequests->requestQuit();
            else
                requestQuit();
        });
    }
    m_loginController->show();
    m_loginController->raise();
    m_loginController->activateWindow();
}

void MCAppDelegate::sessionStart(const QString &user)
{
    // deleteLater() defers the deletion to the event loop. The pointer is cleared now, so a later
    // sign-in makes a new controller.
    if (m_loginController) {
        m_loginController->hide();
        m_loginController->deleteLater();
        m_loginController = nullptr;
    }
    if (m_window)
        m_window->setMenusVisible(true);
    // Said over the main window now that it shows; credentialsStoreFinished() covers a store that
    // ends after this.
    sayIfCredentialsNotKept();
    // A renewal. The session user is compared without case, so "Ann" and "ann" are the same user
    // and the session goes on, while another name relaunches the process. For the same user the
    // name, the sizes and the window are refreshed. Then either the root fetch is started, if the
    // first one never completed, or the folder shown is listed again, when the browser rather than
    // a page is on screen.
    if (m_objectsManagerSetup) {
        // A second authorisation in one process (the session was renewed through the sign-in
        // window): the session runs already and must not start twice.
        if (!m_sessionUser.isEmpty() && user.compare(m_sessionUser, Qt::CaseInsensitive) != 0) {
            qCInfo(lcShell) << "Another user signed in: restarting";
            relaunchAndQuit();
            return;
        }
        MOUserAuthenticationManager *auth = MOUserAuthenticationManager::sharedInstance();
        MOApplication::sharedInstance()->setApplicationString(applicationString(auth->username()));
        if (m_bottomView)
            m_bottomView->popupUsername()->setText(MCString::stringForMenu(auth->username()));
        accountSizesNotification({});
        m_window->show();
        MCManager *hub = MCManager::sharedManager();
        if (!m_firstObjectsFetchDone)
            changeToRoot();
        else if (hub->notBrowsablePath().isEmpty() && !hub->currentPath().isEmpty())
            hub->changeToPath(hub->currentPath(), this);
        return;
    }
    // The welcome sound plays only at a first session start, and only when the SoundsEnabled
    // option is set. With no stored value, toBool() gives false.
    if (m_services.sounds && MCManager::sharedManager()
                                 ->options()
                                 ->value(MCOptions::AppDelegate, MCOptions::SoundsEnabled)
                                 .toBool())
        m_services.sounds->play(QStringLiteral("welcome"));
    // Set before the initialization, so that credentialsStoreFinished() can tell from a non-empty
    // user that a session has begun.
    m_sessionUser = user;
    userSessionSpecificInitialization();
}

// Says at most once per process why the sign-in was not kept. The flag is set before the alert is
// shown. With no reason, or no alert service, nothing is said and the flag stays clear.
void MCAppDelegate::sayIfCredentialsNotKept()
{
    const QString reason =
        MOUserAuthenticationManager::sharedInstance()->credentialsNotKeptReason();
    if (reason.isEmpty() || m_saidCredentialsNotKept || !m_services.alerts)
        return;
    m_saidCredentialsNotKept = true;
    qCWarning(lcShell).noquote() << "The sign-in was not kept:" << reason;
    Alert alert;
    alert.messageText = tr("Your sign-in could not be kept");
    alert.informativeText =
        tr("You are signed in for now, but Kerlo will ask for your password at the next "
           "launch. %1")
            .arg(reason);
    alert.buttons = QStringList{tr("OK")};
    m_services.alerts->present(alert, m_window, [](const AlertAnswer &) {});
}

// Turns the auth manager's keyring wait into one line of text. Wait::Nothing gives empty text,
// which clears the notice or hides the line.
void MCAppDelegate::keyringWaitChanged()
{
    using Wait = MOUserAuthenticationManager::KeyringWait;
    const Wait wait = MOUserAuthenticationManager::sharedInstance()->keyringWait();
    QString text;
    switch (wait) {
    case Wait::Nothing:
        break;
    case Wait::Answer:
        text = tr("Waiting for the keyring...");
        break;
    case Wait::Unlock:
        text = tr("Waiting for the keyring to unlock...");
        break;
    case Wait::Question:
        text = tr("The keyring is asking a question: answer it to keep your sign-in.");
        break;
    case Wait::Removal:
        text = tr("The keyring asks to be unlocked: answer it to remove your sign-in from it. "
                  "Either way, it will not be used again.");
        break;
    }
    // A sign-out waits for the keyring's word or question before it says it is done.
    sayLoggedOut();
    // Once the session has built the bottom view, the notice goes there, and the early label is no
    // longer used.
    if (m_bottomView) {
        m_bottomView->setNotice(text);
        return;
    }
    // Before the session the window is empty: the stored sign-in is read meanwhile.
    if (!m_keyringLine && m_window && !text.isEmpty()) {
        m_keyringLine = new QLabel;
        m_keyringLine->setObjectName(QStringLiteral("keyringLine"));
        m_keyringLine->setAlignment(Qt::AlignCenter);
        m_window->setBottomContent(m_keyringLine);
    }
    if (m_keyringLine) {
        m_keyringLine->setText(text);
        m_keyringLine->setVisible(!text.isEmpty());
    }
}

void MCAppDelegate::credentialsStoreFinished()
{
    // Before the session starts, sessionStart() says it over the signed-in window.
    if (!m_sessionUser.isEmpty())
        sayIfCredentialsNotKept();
}

// Starts the signed-in user's work in a fixed order. The services and the objects manager are
// started before the delegates and the fetch observer are set on them. applicationStart() must run
// before the bottom view's username button is used, since it creates m_bottomView. The sidebar is
// enabled, the collaboration manager is started, and the window is brought forward.
void MCAppDelegate::userSessionSpecificInitialization()
{
    // Counts every session start in this process; sessionStartCount() exposes it.
    ++m_sessionStarts;
    MCManager *hub = MCManager::sharedManager();
    MOObjectsManager *objects = MOObjectsManager::sharedInstance();
    MOUserAuthenticationManager *auth = MOUserAuthenticationManager::sharedInstance();

    hub->setupServices();
    objects->start();
    objects->setHierarchyDelegate(hub->history());
    objects->setCacheDelegate(m_fileActions);
    objects->notificationCenter()->addObserver(hub->history(), &MCHistory::nodeFetchedNotification,
                                               MOObjectInfoDidFetchNotification);
    applicationStart();
    MONotificationCenter::defaultCenter()->addObserver(
        this, &MCAppDelegate::accountSizesNotification, MOUserAccountSizesChangedNotification);
    m_bottomView->popupUsername()->setText(MCString::stringForMenu(auth->username()));
    MOApplication::sharedInstance()->setApplicationString(applicationString(auth->username()));
    m_window->sidebar()->setSelectionDisabled(false);
    accountSizesNotification({});
    m_window->sidebar()->updateContactsList();
    MOCollaborationManager *collaboration = MOCollaborationManager::sharedInstance();
    collaboration->setDelegate(hub->socialBook());
    // Without this the invitations poll may never run (it is otherwise only started by the
    // first contacts listing).
    collaboration->start();
    m_window->signOutAction()->setEnabled(true);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // The tour, over the window, until its check box turns it off.
    if (hub->options()->value(MCOptions::AppDelegate, MCOptions::ShowWelcomeTour, true).toBool())
        showWelcomeTour();
    changeToRoot();
    hub->requestAvatar(auth->account());
    // Set last, after the root fetch is sent. The fetch's callback counts the first fetch as done
    // only once this is true, and sessionStart() treats any later authorization as a renewal.
    m_objectsManagerSetup = true;
}

// Sends one fetch of "/" at a time; a call while one is out returns at once. The callback holds a
// QPointer, so it does nothing if the delegate is gone. Each completion starts the live updates.
// The first completion that happens after setup sets m_firstObjectsFetchDone and emits
// firstFetchDone() once. A completion before setup emits nothing and leaves the flag false for a
// later fetch to set.
void MCAppDelegate::changeToRoot()
{
    if (m_rootFetchOut)
        return;
    m_rootFetchOut = true;
    QPointer<MCAppDelegate> self(this);
    MCManager::sharedManager()->changeToPath(QStringLiteral("/"), this, [self] {
        if (!self)
            return;
        self->m_rootFetchOut = false;
        const bool first = !self->m_firstObjectsFetchDone;
        if (self->m_objectsManagerSetup)
            self->m_firstObjectsFetchDone = true;
        MOObjectsManager::sharedInstance()->startLiveUpdates();
        if (first && self->m_firstObjectsFetchDone)
            emit self->firstFetchDone();
    });
}

// Builds the session's content and wiring. The views helper is installed before any browser view
// is made. The pages are added, which enables their Go items. Then the three browser views, drag
// and drop, the context menus, the history actions and the bottom view follow, and finally the
// inspectors and small windows, which need the views in m_browserViews.
void MCAppDelegate::applicationStart()
{
    MCManager *hub = MCManager::sharedManager();
    m_viewsHelper = new MCBrowsableViewsHelper(MOObjectsManager::sharedInstance());
    MCBrowsableViewController::setHelper(m_viewsHelper);

    addPage(QStringLiteral("transfers://"),
            new MCTableQueueController(MOObjectsManager::sharedInstance(), hub->counters(),
                                       m_services.clock));
    addPage(QStringLiteral("errors://"),
            new MCErrorsController(MONotificationManager::sharedInstance()->notificationCenter(),
                                   m_services.clock));
    hub->setDesktopNotifier(new MCDesktopNotifier(m_services.notifier, m_window, this));
    addPage(QStringLiteral("messages://"), new MCMessagesController(hub->inbox()));
    auto *addContact =
        new MCSocialAddController(hub->people(), MOUserAuthenticationManager::sharedInstance());
    addContact->setInbox(hub->inbox());
    addPage(QStringLiteral("addcontact://"), addContact);
    auto *account = new MCAccountController(hub->avatars(), new MODevicesManager(this),
                                            MOObjectsManager::sharedInstance());
    addPage(QStringLiteral("account://"), account);
    connect(account, &MCAccountController::passwordRecoveryRequested, this,
            &MCAppDelegate::showPasswordRecovery);
    // From here on, every change of the hub's page location goes through notBrowsableHandler().
    connect(hub->navigation(), &MCNavigation::notBrowsablePathChanged, this,
            &MCAppDelegate::notBrowsableHandler);
    connect(m_window->sidebar(), &MCSidebarController::placeChosen, this,
            &MCAppDelegate::menuGoSwitchView);
    connect(m_window->sidebar(), &MCSidebarController::shownChatClicked, this, [hub] {
        if (auto *chat = qobject_cast<MCChatViewController *>(hub->notBrowsableController()))
            chat->setFirstResponder();
    });
    // Files dropped on the sidebar's people and groups (the sidebar lists them itself).
    connect(m_window->sidebar(), &MCSidebarController::sendFilesRequested, this,
            &MCAppDelegate::sendFilesToEntity);
    hub->setSoundPlayer(m_services.sounds);

    connect(hub->navigation(), &MCNavigation::currentPathChanged, this,
            &MCAppDelegate::currentPathChanged);
    connect(hub->navigation(), &MCNavigation::currentNodeChanged, this,
            &MCAppDelegate::currentNodeChanged);

    MOObjectsManager *objects = MOObjectsManager::sharedInstance();
    m_previewGenerator = new MCPreviewGenerator(MOPreviewManager::defaultManager(), this);
    // Made in the order icon, list, column, so m_browserViews holds them at indexes 0, 1 and 2, as
    // browserView() and switchView() expect.
    MCBrowsableViewController *icon =
        new MCIconController(objects, hub->options(), m_previewGenerator);
    MCBrowsableViewController *list = new MCListController(objects, hub->options());
    MCBrowsableViewController *column =
        new MCColumnController(objects, hub->options(), m_previewGenerator);
    for (MCBrowsableViewController *view : {icon, list, column}) {
        m_window->addContent(view);
        m_viewsHelper->addView(view);
        m_browserViews.append(view);
        connect(view, &MCBrowsableViewController::selectedCountChanged, hub->windowCounters(),
                &MCWindowCounters::setSelectedCount);
        // Which items are selected matters too (one file or one folder), not only how many.
        connect(view, &MCBrowsableViewController::selectedCountChanged, this,
                &MCAppDelegate::updateToolbarState);
        connect(view, &MCBrowsableViewController::navigationRequested, hub,
                [hub, view](const QString &path) { hub->doubleClickNavigation(path, view); });
        view->setActionServices(hub->options(), m_services.alerts,
                                MONotificationManager::sharedInstance()->notificationCenter());
    }
    icon->show();
    // The hidden views keep no rows until they are shown.
    list->deactivate();
    column->deactivate();
    // Dragging out and dropping in, in the icon and list views; the icon view spring-loads
    // folders, the list takes a drop onto a folder row into that folder.
    new MCBrowserDragDrop(icon, static_cast<MCIconController *>(icon)->collectionView(),
                          hub->navigation(), hub->transfers(), hub->options(), m_services.alerts,
                          m_window);
    auto *listDragDrop = new MCBrowserDragDrop(
        list, static_cast<MCListController *>(list)->outlineView(), hub->navigation(),
        hub->transfers(), hub->options(), m_services.alerts, m_window);
    listDragDrop->setDropsOntoFolders(true);
    auto *columns = static_cast<MCColumnController *>(column);
    // Called for each column the column view makes. The drag-and-drop object is parented to that
    // column so it goes away with it. The drop folder is looked up through a QPointer, so a column
    // already destroyed gives a null node.
    columns->setColumnSetUp([this, hub, columns](QAbstractItemView *columnView) {
        auto *dragDrop =
            new MCBrowserDragDrop(columns, columnView, hub->navigation(), hub->transfers(),
                                  hub->options(), m_services.alerts, m_window);
        dragDrop->setParent(columnView);
        const QPointer<QAbstractItemView> shown(columnView);
        dragDrop->setDropFolder(
            [columns, shown] { return shown ? columns->folderOfColumn(shown) : MCNodePtr(); });
    });
    hub->setupTransferBookkeeping(m_services.alerts, m_window, m_services.clock);

    // The context menus every browser view shows.
    auto *selectionMenu = new MCMenuSelection(m_window);
    selectionMenu->setFileActions(m_fileActions);
    hub->setMenuSelection(selectionMenu);
    auto *backgroundMenu = new MCMenuNoSelection(m_window);
    backgroundMenu->setFileActions(m_fileActions);
    hub->setMenuNoSelection(backgroundMenu);
    connectViewChoices();
    setUpPeople();

    // The history's two steps, enabled while there is somewhere to go.
    connect(m_window->backAction(), &QAction::triggered, this, [this] { goBackForward(0); });
    connect(m_window->forwardAction(), &QAction::triggered, this, [this] { goBackForward(1); });
    // Enables the back and forward actions and the toolbar segments from the hub's two history
    // lists. It is called once at once for the initial state and again on each change of either
    // list.
    const auto historyChanged = [this, hub] {
        const bool back = !hub->arrayBack().isEmpty();
        const bool forward = !hub->arrayForward().isEmpty();
        m_window->backAction()->setEnabled(back);
        m_window->toolbar()->backSegment()->setEnabled(back);
        m_window->forwardAction()->setEnabled(forward);
        m_window->toolbar()->forwardSegment()->setEnabled(forward);
    };
    connect(hub->navigation(), &MCNavigation::arrayBackChanged, this, historyChanged);
    connect(hub->navigation(), &MCNavigation::arrayForwardChanged, this, historyChanged);
    historyChanged();

    m_bottomView = new MCBottomViewController(
        hub->options(), objects, MONotificationManager::sharedInstance()->notificationCenter());
    // The pre-session keyring label gives way to the bottom view. Deleting it resets the QPointer,
    // and deleting a null pointer does nothing.
    delete m_keyringLine;
    m_window->setBottomContent(m_bottomView);
    // The keyring may have begun asking before the session.
    keyringWaitChanged();
    m_bottomView->setShareLinkAnchor(m_window->toolbar()->popButtonShare());
    connect(m_fileActions, &MCFileActions::shareLinkReceived, this,
            &MCAppDelegate::showShareLinkPopupWith);
    auto *links = new MCShareLinksController(
        objects, MONotificationManager::sharedInstance()->notificationCenter());
    addPage(links->title(), links);
    connect(links, &MCShareLinksController::sendByEmailRequested, this,
            &MCAppDelegate::showSendShareLinkViaEmailWith);
    // Leaves any page for the browser and opens the folder holding the linked file, as
    // MCRemotePath::parentOf() gives it.
    connect(links, &MCShareLinksController::goToFileRequested, this, [hub](const QString &path) {
        hub->setNotBrowsablePath(QStringLiteral(""));
        hub->changeToPath(MCRemotePath::parentOf(path), nullptr);
    });
    connect(hub->counters(), &MCCounters::selectedCountChanged, m_bottomView,
            [this, hub] { m_bottomView->setSelectedCount(hub->selectedCount()); });
    connect(hub->counters(), &MCCounters::totalCountChanged, m_bottomView,
            [this, hub] { m_bottomView->setTotalCount(hub->totalCount()); });
    // The account button shows the user's picture.
    connect(hub->avatars(), &MCAvatars::avatarChanged, m_bottomView, [this, hub] {
        m_bottomView->popupUsername()->setIcon(QIcon(hub->avatar()));
        m_bottomView->popupUsername()->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    });

    setupInspectors();
    setupSmallWindows();
    // The icon view, shown above, becomes the selected controller and takes keyboard focus.
    hub->setSelectedController(icon);
    icon->firstResponder()->setFocus(Qt::OtherFocusReason);
    updateToolbarState();
    if (m_services.updater)
        m_services.updater->setAutomaticallyChecksForUpdates(true);
}

// Direction 0 takes the back entry, any other value the forward one. A null place, from an empty
// history, does nothing.
void MCAppDelegate::goBackForward(int direction)
{
    MCManager *hub = MCManager::sharedManager();
    const MCHistoryPlace place = direction == 0 ? hub->backPath() : hub->forwardPath();
    if (!place.isNull())
        goToHistoryEntry(place);
}

// Hands the hub's current node to all three views, so a switch finds the same folder. Views
// already destroyed are skipped.
void MCAppDelegate::currentNodeChanged()
{
    const MCNodePtr node = MCManager::sharedManager()->currentNode();
    for (const auto &view : qAsConst(m_browserViews)) {
        if (view)
            view->setCurrentNode(node);
    }
}

// Runs on each folder change with a node. It updates the title, cancels every pending preview
// request once a preview generator exists, fixes the sidebar selection, and then passes the node
// to the views.
void MCAppDelegate::currentPathChanged()
{
    const MCNodePtr node = MCManager::sharedManager()->currentNode();
    if (!node || !m_window)
        return;
    updateWindowTitle();
    if (m_previewGenerator)
        MOPreviewManager::defaultManager()->cancelAllPreviewRequests();
    m_window->sidebar()->deselectItemIfNecessary(node->filePath());
    // A page shown meanwhile keeps its empty path bar until the browser comes back.
    if (MCManager::sharedManager()->notBrowsablePath().isEmpty())
        m_window->pathBar()->updatePath(node->filePath());
    currentNodeChanged();
}

// Reads the account from the auth manager and pushes it to the bottom view and the account page,
// each only if it exists. It is called with an empty notification to refresh directly.
void MCAppDelegate::accountSizesNotification(const MOPostedNotification &)
{
    const MOUserAccount account = MOUserAuthenticationManager::sharedInstance()->account();
    if (m_bottomView)
        m_bottomView->setAccount(account);
    if (auto *accountPage = qobject_cast<MCAccountController *>(page(QStringLiteral("account://"))))
        accountPage->setAccount(account);
}

void MCAppDelegate::loadUserDefaults()
{
    // The templates path must be set before the load. Its second argument says whether the support
    // folder is kept.
    m_userDefaults->setTemplatesPath(MCManager::sharedManager()->templatesPath(),
                                     MOApplication::sharedInstance()->supportPathIsKept());
    m_userDefaults->loadUserDefaults();
    // The bars are applied only when a window exists to take them.
    if (m_window)
        applyStoredBars();
}

void MCAppDelegate::saveUserDefaults()
{
    m_userDefaults->saveUserDefaults();
}

void MCAppDelegate::resetUserDefaults()
{
    m_userDefaults->resetUserDefaults();
}

void MCAppDelegate::applicationDidResignActive()
{
    // Passes the shutdown, setup and visible-sign-in states to the user defaults, which decide
    // whether this resignation saves.
    m_userDefaults->applicationDidResignActive(m_shuttingDown, m_didFinishSetup,
                                               m_loginController && m_loginController->isVisible());
}

// Asks for confirmation. Cancel, at index 0, is both the default and the escape button, so only
// the Sign Out button, index 1, resets the auth manager. The rest of the sign-out follows from the
// auth manager's callbacks.
void MCAppDelegate::disconnect()
{
    Alert alert;
    alert.windowTitle = tr("Kerlo - Sign Out");
    alert.messageText = tr("Are you sure you want to Sign Out?");
    alert.informativeText = tr("The application will restart if you confirm");
    alert.buttons = QStringList{tr("Cancel"), tr("Sign Out")};
    alert.defaultButton = 0;
    alert.escapeButton = 0;
    QPointer<MCAppDelegate> self(this);
    m_services.alerts->present(alert, m_window, [self](const AlertAnswer &answer) {
        if (self && answer.button == 1)
            MOUserAuthenticationManager::sharedInstance()->reset();
    });
}

void MCAppDelegate::authManagerLogoutPerformed(MOUserAuthenticationManager *)
{
    // Before any session, a sign-out goes back to the sign-in window with a failure for an empty
    // user name, with no relaunch.
    if (!m_objectsManagerSetup) {
        // Refused before any session ran (the token step of a first sign-in): say so in the
        // sign-in window rather than restarting into the same window.
        qCInfo(lcShell) << "Signed out before a session started: asking for credentials again";
        showLoginWindow();
        m_loginController->didFailAuthorizingClientWithUsername(QString());
        return;
    }
    // Marks the message as pending, and says it now unless the keyring is still busy.
    m_loggedOutToSay = true;
    sayLoggedOut();
}

// Says a sign-out is done once, while one is pending. While the credentials are still being
// removed it waits, unless the keyring asks to be unlocked (Wait::Removal). Three texts result:
// the unlock request, the keyring's reason for not removing the sign-in, or the plain restart
// note. The pending flag is cleared before the alert, so the repeated calls from
// keyringWaitChanged() cannot show a second one.
void MCAppDelegate::sayLoggedOut()
{
    using Wait = MOUserAuthenticationManager::KeyringWait;
    MOUserAuthenticationManager *auth = MOUserAuthenticationManager::sharedInstance();
    const bool asking = auth->keyringWait() == Wait::Removal;
    if (!m_loggedOutToSay || (auth->isRemovingCredentials() && !asking))
        return;
    m_loggedOutToSay = false;
    const QString notRemoved = auth->credentialsNotRemovedReason();
    QString kept;
    if (asking) {
        kept = tr("The keyring asks to be unlocked to remove your sign-in from it; whatever the "
                  "answer, the sign-in will not be used again.");
    } else if (!notRemoved.isEmpty()) {
        qCWarning(lcShell).noquote() << "The keyring kept the sign-in signed out of:" << notRemoved;
        kept = tr("The keyring could not remove your sign-in from it: %1 It will not be used "
                  "again; Kerlo removes it at a later launch, once the keyring is unlocked.")
                   .arg(notRemoved);
    }
    Alert alert;
    alert.style = Alert::Warning;
    alert.messageText = tr("You have been logged out.");
    alert.informativeText = kept.isEmpty()
                                ? tr("The application will restart")
                                : kept + QLatin1Char(' ') + tr("The application will restart");
    QPointer<MCAppDelegate> self(this);
    // Any answer empties the user defaults and then relaunches. The QPointer skips both if the
    // delegate is gone.
    m_services.alerts->present(alert, m_window, [self](const AlertAnswer &) {
        if (!self)
            return;
        self->resetUserDefaults();
        self->relaunchAndQuit();
    });
}

void MCAppDelegate::relaunchAndQuit()
{
    // A second call, from a renewal or the sign-out alert, is ignored.
    if (m_relaunching)
        return;
    m_relaunching = true;
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = relaunchArguments(m_services.arguments);
    // The new process waits for this one's lock, so it starts only once the core here has
    // closed the support folder.
    if (!m_services.relaunch(program, arguments))
        qCWarning(lcShell).noquote() << "An error occurred while restarting Kerlo";
    // The quit goes through the shared quit requests when present, as the sign-in window's exit
    // does, and otherwise through requestQuit().
    if (m_services.quitRequests)
        m_services.quitRequests->requestQuit();
    else
        requestQuit();
}
