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
// The item is found by its service and root alone, whatever its schema, so that a keyring
// loaded locked (as at login) still finds it, and is unlocked through the keyring's question.
//
// The keyring may ask the user a question (a new collection's password, an unlock) and wait
// for ever: every call runs on the store's own thread, one after another in call order, and
// answers on the thread the store lives on. A new keyring's question unanswered after
// questionTimeout() is given up; an unlock question is never taken back (that brings some
// keyrings down): it is left to the user. A call that shows no question and gets no answer
// for a few seconds is given up, and one is failed at once when the keyring leaves the session
// bus. Destroying the store waits a few seconds at most for calls still out, and not at all
// for an unlock question.
//
// A sign-out (clear()) is recorded outside the keyring before the keyring is asked: each kept
// item carries its sign-in's generation, and one signed out of is never read again, whatever
// became of its removal (a locked keyring, its question cancelled, a keyring gone); a read once
// the keyring is unlocked removes it.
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
    // clearFinished() follows.
    void clear() override;

    // Why the last store kept nothing, in words for the user; empty after a store that
    // succeeded and while one is out.
    QString storeFailure() const;
    // What a call out is waiting for: nothing, an answer (for a moment), the user's answer to
    // an unlock question or to a new keyring's question.
    enum class Wait { Nothing, Answer, Unlock, NewKeyring };
    Wait waiting() const;
    // What answering the keyring leads to: a sign-out's removal once one is queued (a question
    // still shown for a store it gave up lets it go ahead), else the running call's.
    enum class Call { Read, Store, Clear };
    Call waitingCall() const;
    // Why the last clear left the sign-in in the keyring, in words for the user; empty after
    // one that removed it and while one is out.
    QString clearFailure() const;
    // A clear is out.
    bool isClearing() const;
    // The keyring shows the user a question.
    bool isAsking() const;

    // How long a call may wait for a new keyring's question to be answered: two minutes, or
    // the milliseconds in LUMARIN_KEYRING_QUESTION_MS.
    static int questionTimeout();

    // The base API URL of the service the program is built for, normalised as roots are
    // stored. Items written before roots were recorded belong to it.
    static QString builtInRoot();
    // url as a root attribute: scheme, host and port explicit, no trailing slash.
    static QString rootOf(const QUrl &url);

signals:
    // The keyring shows the user a question.
    void questionAsked();
    // The question was answered, or the call given up.
    void questionEnded();
    // waiting() or waitingCall() changed.
    void waitChanged();
    // A store has ended, kept or not (storeFailure() says which).
    void storeFinished();
    // A clear has ended, the sign-in removed or not (clearFailure() says which).
    void clearFinished();

private:
    Q_DECLARE_PRIVATE(MMacAuthStore)
    QScopedPointer<MMacAuthStorePrivate> d_ptr;
};

#endif // MMACAUTHSTORE_H
