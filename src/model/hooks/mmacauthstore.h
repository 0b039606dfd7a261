#ifndef MMACAUTHSTORE_H
#define MMACAUTHSTORE_H

#include "mauthstore.h"

#include <QObject>
#include <QScopedPointer>
#include <QString>

class MMacAuthStorePrivate;

// The credentials in the user's keyring, through the Secret Service: one item per application
// and service root, found by its service and root attributes; its account attribute is the
// user name and its secret the map as an XML property list. A launch against another root
// finds nothing, so credentials only ever go back to the service that granted them. The
// password is never stored. Without a reachable keyring nothing is stored (there is no
// fallback) and the failure is logged and kept for storeFailure().
//
// The keyring may ask the user a question (a new collection's password, an unlock) and wait
// for ever: every call runs on the store's own thread, one after another in call order, and
// answers on the thread the store lives on. A call unanswered after questionTimeout() is given
// up. Destroying the store waits a few seconds at most for calls still out.
class MMacAuthStore
    : public QObject
    , public MAuthStore
{
    Q_OBJECT
public:
    // The service is the core application's main identifier and the root its base API URL,
    // both read at each call.
    MMacAuthStore();
    explicit MMacAuthStore(const QString &service, const QString &root = QString());
    ~MMacAuthStore() override;

    // Queued; storeFinished() follows.
    void storeAuthInfo(const QVariantMap &info) override;
    // Waits for the calls queued before it and for the keyring: never on the window's thread.
    QVariantMap authInfo() override;
    void readAuthInfo(QObject *context,
                      std::function<void(const QVariantMap &info)> completion) override;
    // Queued; a store or read still out is given up first, since it no longer matters.
    void clear() override;

    // Why the last store kept nothing, in words for the user; empty after a store that
    // succeeded and while one is out.
    QString storeFailure() const;
    // A call is out and unanswered for a moment: the keyring is asking the user.
    bool isAsking() const;

    // How long a call may wait for the keyring's question to be answered: two minutes, or
    // the milliseconds in LUMARIN_KEYRING_QUESTION_MS.
    static int questionTimeout();

    // The base API URL of the service the program is built for, normalised as roots are
    // stored. Items written before roots were recorded belong to it.
    static QString builtInRoot();
    // url as a root attribute: scheme, host and port explicit, no trailing slash.
    static QString rootOf(const QUrl &url);

signals:
    // A call has not been answered for a moment: the keyring is most likely asking the user.
    void questionAsked();
    // The call that was asking was answered, or given up.
    void questionEnded();
    // A store has ended, kept or not (storeFailure() says which).
    void storeFinished();

private:
    Q_DECLARE_PRIVATE(MMacAuthStore)
    QScopedPointer<MMacAuthStorePrivate> d_ptr;
};

#endif // MMACAUTHSTORE_H
