/*
 * Connects the interface to the core application, which every call reaches through
 * TolvoApp::instance(). The accessors pass configuration straight through, converting URLs on the
 * way in and out. setup() runs only once, on the object's thread, in a fixed order. It first
 * clears the folders that ended runs left, then picks the support folder, or a session folder when
 * the support folder can't be made private. Next it installs the credential store and file opener
 * if none are set, and only then calls init(). The private part keeps the session folder, the
 * resulting path and the sentences about kept edits, and shutdownNow() can remove the session
 * folder early.
 */
#include "moapplication.h"

#include "mcocoafileopener.h"
#include "mmacauthstore.h"
#include "moapplicationdelegate.h"
#include "modelegatepointer.h"
#include "modeltypes.h"
#include "mologging_p.h"
#include "mosessionfolder_p.h"
#include "mosingleton_p.h"
#include "mprivatefolder.h"
#include "mqbindings.h"
#include "tolvoapp.h"
#include "tolvoappbridge.h"
#include "tolvoappimpl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <memory>

namespace {

// What happened to the data folder at path (empty when it has none), what is kept and what is
// not, and the cause's remedy, for the user.
QString explanation(const MPrivateFolder &folder, const QString &path)
{
    // A path of "/d/App" reads "The data folder /d/App"; an empty path names no folder.
    const QString named = path.isEmpty() ? QStringLiteral("The data folder of this program")
                                         : QStringLiteral("The data folder %1").arg(path);
    // For the Unknown cause only the failure text is shown. Other causes give "reason (failure)",
    // so the user sees the cause and the system's words together.
    const QString why = folder.cause() == MPrivateFolder::Unknown
                            ? folder.failure()
                            : QStringLiteral("%1 (%2)").arg(folder.reason(), folder.failure());
    return QStringLiteral("%1 cannot be used: %2. Nothing is kept in it: queued transfers and "
                          "where the list of changes to your files was last read are kept only "
                          "until the program quits, so every start lists every folder afresh; "
                          "opened files and New File templates go to a temporary folder removed "
                          "at quit, but for edits not yet uploaded, which the next start moves "
                          "to a folder of yours. %3, and start the program again.")
        .arg(named, why, folder.remedy());
}

// Where the edits ended runs left are kept, the first that can be made: a folder named for
// the program in the user's download folder, else in the home folder.
QStringList keepingFolders(const QString &name)
{
    // An empty name, or one with a slash, falls back to a fixed folder name, so the name can never
    // point into another folder. For example, "App" gives "App Recovered" and "a/b" gives
    // "Recovered edits".
    const QString folder = name.isEmpty() || name.contains(QLatin1Char('/'))
                               ? QStringLiteral("Recovered edits")
                               : QStringLiteral("%1 Recovered").arg(name);
    QStringList folders;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The download location counts only if it already exists as a folder. The home folder is
    // skipped when empty or "/", so the list can be empty.
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        folders << QDir(downloads).filePath(folder);
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QLatin1String("/"))
        folders << QDir(home).filePath(folder);
    return folders;
}

} // namespace

class MOApplicationPrivate
{
public:
    std::unique_ptr<TolvoAppBridge> bridge;
    // Cleared by the first setup(), which makes every later call return at once.
    bool firstTime = true;
    // Empty until setup(). After it, either the cleaned support path or the session folder's path,
    // which is itself empty if no temporary folder could be made.
    QString supportPath;
    // This session's folder when the support folder cannot be used.
    std::unique_ptr<MOSessionFolder> sessionFolder;
    // The sentences removeLeftovers() returned, one for each ended run whose edits were moved or
    // left in place.
    QStringList editsKept;
    MODelegatePointer<MOApplicationDelegate> delegate;
    // Set only when this object installed the platform store as the global instance. The global
    // holds a raw pointer, so this owner must outlive its use.
    std::unique_ptr<MMacAuthStore> authStore;
    // Same ownership rule as authStore, for the file opener.
    std::unique_ptr<MCocoaFileOpener> fileOpener;
};

MOApplication::MOApplication()
    : d_ptr(new MOApplicationPrivate)
{
    Q_D(MOApplication);
    registerModelTypes();
    // Creates the core application object on first use.
    TolvoApp::instance();
    // Made after the core object exists, since the line above creates it on first use.
    d->bridge = std::make_unique<TolvoAppBridge>(this);
}

MOApplication::~MOApplication() = default;

MOApplication *MOApplication::sharedInstance()
{
    // The constructor is private and MOSingleton is a friend, so this is the only way to get an
    // instance.
    return MOSingleton<MOApplication>::instance();
}

bool MOApplication::isInitialized() const
{
    TolvoApp *app = TolvoApp::instance();
    // False both when the core object is absent and when it hasn't been initialised.
    return app && app->isInitialized();
}

void MOApplication::setup()
{
    Q_D(MOApplication);
    // Must run on the thread that owns this object; debug builds assert it.
    Q_ASSERT(QThread::currentThread() == thread());
    if (!d->firstTime)
        return;
    d->firstTime = false;
    TolvoApp *app = TolvoApp::instance();

    const QString dataLocation =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString name = QCoreApplication::applicationName();
    // An empty path stands for "no data location"; the choice below turns it into an unusable
    // folder.
    const QString path =
        dataLocation.isEmpty() ? QString() : dataLocation + QLatin1Char('/') + name;
    // Ended runs that lost their display, or that ended with edits not uploaded, left their
    // folders.
    d->editsKept = MOSessionFolder::removeLeftovers(keepingFolders(name));
    // Without a name the folder would be the user's whole data folder, made private.
    const MPrivateFolder folder =
        name.isEmpty() || name.contains(QLatin1Char('/'))
            ? MPrivateFolder::unusable(QStringLiteral("no usable application name"))
        : path.isEmpty()
            ? MPrivateFolder::unusable(QStringLiteral("no data location for this user"))
            : MPrivateFolder::make(path);
    // An empty failure means the folder was made private and writable.
    const QString failure = folder.failure();
    if (failure.isEmpty()) {
        d->supportPath = QDir::cleanPath(path);
        app->setSupportPath(d->supportPath);
    } else {
        // Others may read or plant files in a folder that is not private: nothing goes there.
        // The stores stay in memory, and opened files in a folder of this session's own.
        d->sessionFolder = std::make_unique<MOSessionFolder>();
        // The session folder's files leave with it at destruction unless they hold edits not yet
        // uploaded.
        d->supportPath = d->sessionFolder->path();
        qCCritical(lcModel).noquote()
            << QStringLiteral("The support folder cannot be used (%1): keeping settings and "
                              "transfers in memory, files in %2")
                   .arg(failure,
                        d->supportPath.isEmpty() ? QStringLiteral("no folder") : d->supportPath);
        app->useSessionFolder(d->supportPath);
        // The user sees why the data folder was refused; this text is read back through
        // lostAtStart().
        app->reportLostAtStart(explanation(folder, path));
    }

    // An already-installed store is kept, and this object owns only what it installs here.
    if (!MAuthStore::instance()) {
        d->authStore = std::make_unique<MMacAuthStore>();
        MAuthStore::setInstance(d->authStore.get());
    }
    if (!MAbstractFileOpener::instance()) {
        d->fileOpener = std::make_unique<MCocoaFileOpener>();
        MAbstractFileOpener::setInstance(d->fileOpener.get());
    }
    // Runs last, so the core starts with its support path, credential store and file opener
    // already in place.
    app->init();
}

void MOApplication::setupNetwork()
{
    TolvoApp::instance()->setupNetwork();
}

void MOApplication::shutdown()
{
    TolvoApp::instance()->shutdown();
}

void MOApplication::shutdownNow()
{
    // The core may be absent, and then only the session folder is dealt with.
    if (TolvoAppImpl *core = TolvoApp::instance())
        core->shutdownNow();
    // The process ends without destroying its objects: the session folder would stay.
    d_func()->sessionFolder.reset();
}

QString MOApplication::supportPath() const
{
    return d_func()->supportPath;
}

bool MOApplication::supportPathIsKept() const
{
    Q_D(const MOApplication);
    // False before setup(), when no folder at all could be made, and whenever the session folder
    // stands in.
    return !d->supportPath.isEmpty() && !d->sessionFolder;
}

QStringList MOApplication::lostAtStart() const
{
    const TolvoAppImpl *core = TolvoApp::instance();
    // Empty when the core object doesn't exist.
    return core ? core->lostAtStart() : QStringList();
}

QStringList MOApplication::editsKeptAtStart() const
{
    return d_func()->editsKept;
}

QString MOApplication::stringWithMachineUUID() const
{
    return TolvoApp::stringWithMachineUUID();
}

MOApplicationDelegate *MOApplication::delegate() const
{
    return d_func()->delegate.get();
}

void MOApplication::setDelegate(MOApplicationDelegate *delegate)
{
    d_func()->delegate.set(delegate);
}

QString MOApplication::mainIdentifier() const
{
    return TolvoApp::instance()->mainIdentifier();
}

void MOApplication::setMainIdentifier(const QString &identifier)
{
    TolvoApp::instance()->setMainIdentifier(identifier);
}

QUrl MOApplication::baseAPIURL() const
{
    // The core keeps its own URL type, so each getter and setter converts across the boundary.
    return QUrlToNSURL(TolvoApp::instance()->baseAPIURL());
}

void MOApplication::setBaseAPIURL(const QUrl &url)
{
    TolvoApp::instance()->setBaseAPIURL(NSURLToQUrl(url));
}

QUrl MOApplication::authorizationURL() const
{
    return QUrlToNSURL(TolvoApp::instance()->authorizationURL());
}

void MOApplication::setAuthorizationURL(const QUrl &url)
{
    TolvoApp::instance()->setAuthorizationURL(NSURLToQUrl(url));
}

QString MOApplication::OAuth2ClientID() const
{
    return TolvoApp::instance()->OAuth2ClientID();
}

void MOApplication::setOAuth2ClientID(const QString &clientId)
{
    TolvoApp::instance()->setOAuth2ClientID(clientId);
}

QString MOApplication::OAuth2ClientSecret() const
{
    return TolvoApp::instance()->OAuth2ClientSecret();
}

void MOApplication::setOAuth2ClientSecret(const QString &clientSecret)
{
    TolvoApp::instance()->setOAuth2ClientSecret(clientSecret);
}

QString MOApplication::userAgent() const
{
    return TolvoApp::instance()->userAgent();
}

void MOApplication::setUserAgent(const QString &userAgent)
{
    TolvoApp::instance()->setUserAgent(userAgent);
}

QString MOApplication::applicationString() const
{
    return TolvoApp::instance()->applicationString();
}

void MOApplication::setApplicationString(const QString &applicationString)
{
    TolvoApp::instance()->setApplicationString(applicationString);
}
