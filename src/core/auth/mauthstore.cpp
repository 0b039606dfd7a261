/*
 * Keeps one process-wide pointer to the installed credential store behind a mutex, so instance()
 * and setInstance() may be called from any thread.
 */
#include "mauthstore.h"

#include <QMutex>

namespace {

struct Installed
{
    QMutex mutex;
    MAuthStore *store = nullptr;
};

Installed &installed()
{
    // A function-local static is built on first use, so the mutex exists before any caller can
    // lock it.
    static Installed value;
    return value;
}

} // namespace

MAuthStore::~MAuthStore()
{
    Installed &current = installed();
    QMutexLocker locker(&current.mutex);
    // Only the installed store clears the pointer; destroying an older, replaced store leaves the
    // newer one installed.
    if (current.store == this)
        current.store = nullptr;
}

void MAuthStore::readAuthInfo(QObject *context,
                              std::function<void(const QVariantMap &info)> completion)
{
    Q_UNUSED(context)
    completion(authInfo());
}

MAuthStore *MAuthStore::instance()
{
    Installed &current = installed();
    QMutexLocker locker(&current.mutex);
    return current.store;
}

void MAuthStore::setInstance(MAuthStore *store)
{
    Installed &current = installed();
    QMutexLocker locker(&current.mutex);
    current.store = store;
}
