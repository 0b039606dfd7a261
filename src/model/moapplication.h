#ifndef MOAPPLICATION_H
#define MOAPPLICATION_H

#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class MOApplicationDelegate;
class MOApplicationPrivate;

// The interface's handle on the core application: it hands over the configuration, sets up
// the support folder and the core, starts networking and asks for the shut-down. The delegate
// hears when the core is ready and when it has shut down. Main thread only.
class MOApplication : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool initialized READ isInitialized)
public:
    ~MOApplication() override;

    static MOApplication *sharedInstance();

    // Whether the core has been initialised by setup().
    bool isInitialized() const;

    // Once per process: creates the support folder (with its parents, mode 0700), hands it to
    // the core, installs the platform's credential store and file opener unless others are
    // installed, then initialises the core. Every configuration value must be set before.
    // A support folder that cannot be made private to the user and writable is left alone:
    // the core keeps its settings and queue in memory and its files in a private folder of
    // this session, removed with it, and lostAtStart() says why and what mends it. Such
    // folders that ended runs left behind are removed first, their edits not uploaded moved
    // to a folder of the user's (editsKeptAtStart()). Later calls do nothing.
    void setup();
    // Starts the connectivity checks; the delegate's applicationDidFinishSetup follows once
    // the service has been reached.
    void setupNetwork();
    // Stops every core manager; the delegate's applicationDidFinishShutdown follows.
    void shutdown();
    // For an end with no event loop left to run (the display went): the transfers in flight
    // are saved as for a restart and this session's own folder is removed before this returns
    // (left to the next start when it holds edits not uploaded); nothing else is stopped, and
    // the process must end right after.
    void shutdownNow();

    // Where the program keeps its files: the support folder, the user's data location
    // (XDG_DATA_HOME) plus the application name, or this session's private folder when that
    // cannot be used; empty before setup() and when neither could be made.
    QString supportPath() const;
    // Whether supportPath() is kept between runs: false for this session's own folder.
    bool supportPathIsKept() const;
    // What setup() could not keep of the last run because a store in the support folder was
    // damaged (it was set aside) or the folder cannot be used, a sentence for the user each;
    // empty when nothing was lost.
    QStringList lostAtStart() const;
    // Where setup() kept the edits of opened files that ended runs left in their session
    // folders, and which files, a sentence for the user each; empty when there were none.
    QStringList editsKeptAtStart() const;

    // 32 lower-case hexadecimal digits that identify this machine for this application.
    QString stringWithMachineUUID() const;

    MOApplicationDelegate *delegate() const;
    // Not owned; a delegate that is a QObject is forgotten when it is destroyed.
    void setDelegate(MOApplicationDelegate *delegate);

    QString mainIdentifier() const;
    void setMainIdentifier(const QString &identifier);
    QUrl baseAPIURL() const;
    void setBaseAPIURL(const QUrl &url);
    QUrl authorizationURL() const;
    void setAuthorizationURL(const QUrl &url);
    QString OAuth2ClientID() const;
    void setOAuth2ClientID(const QString &clientId);
    QString OAuth2ClientSecret() const;
    void setOAuth2ClientSecret(const QString &clientSecret);
    QString userAgent() const;
    void setUserAgent(const QString &userAgent);
    QString applicationString() const;
    // Also makes the core rebuild the user agent from it.
    void setApplicationString(const QString &applicationString);

private:
    MOApplication();
    template<class T> friend class MOSingleton;

    Q_DECLARE_PRIVATE(MOApplication)
    QScopedPointer<MOApplicationPrivate> d_ptr;
};

#endif // MOAPPLICATION_H
