#ifndef MAUTHSTORE_H
#define MAUTHSTORE_H

#include <QVariantMap>

#include <functional>

class QObject;

// Where the sign-in credentials live between runs. The core holds no store of its own: the
// application installs the platform's store at start-up.
class MAuthStore
{
public:
    MAuthStore() = default;
    // Uninstalls the store when it is the installed one.
    virtual ~MAuthStore();

    // Replaces the stored credentials with the given map.
    virtual void storeAuthInfo(const QVariantMap &info) = 0;
    // The stored credentials; empty when nothing is stored or they cannot be read. A store
    // that may wait for the user (a keyring's question) waits here: the window's thread reads
    // with readAuthInfo().
    virtual QVariantMap authInfo() = 0;
    // The stored credentials, handed to completion on context's thread unless context is gone
    // first. This one answers at once with authInfo(); stores that may wait answer later.
    virtual void readAuthInfo(QObject *context,
                              std::function<void(const QVariantMap &info)> completion);
    virtual void clear() = 0;

    // The installed store; null when none is installed, which callers treat as "nothing
    // stored". Safe from any thread.
    static MAuthStore *instance();
    // Installs store (null uninstalls); the caller keeps ownership.
    static void setInstance(MAuthStore *store);

private:
    Q_DISABLE_COPY(MAuthStore)
};

#endif // MAUTHSTORE_H
