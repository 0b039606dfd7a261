/*
 * Forwards the interface's sign-in calls to the core's sign-in manager and passes on the state of
 * the installed keyring store. Each call goes through the private core(), which first hooks the
 * store's signals to this object's signals, once per store, then tries to connect the bridge to
 * the core; until that succeeds it returns null, and calls do nothing or answer false, an empty
 * account or an empty string. Keyring queries read the store afresh on each call and answer as if
 * nothing were waiting when the installed store is not an MMacAuthStore. Account reloads collect
 * their completions so that one request to the core serves every caller waiting at that time.
 */
#include "mouserauthenticationmanager.h"

#include "mmacauthstore.h"
#include "moconstants.h"
#include "mocorevalues_p.h"
#include "moerror.h"
#include "mologging_p.h"
#include "mosingleton_p.h"
#include "mouserauthenticationmanager_p.h"
#include "muserauthmanager.h"
#include "tolvoappimpl.h"

MOUserAuthenticationManagerPrivate::MOUserAuthenticationManagerPrivate(
    MOUserAuthenticationManager *q)
    : bridge(new _AuthManagerBridge(q))
    , q_ptr(q)
{}

void MOUserAuthenticationManagerPrivate::watchStore() const
{
    // The cast fails for a store of another kind. Comparing with watchedStore keeps repeated calls
    // from connecting the same store again, which would emit each signal twice; watchedStore is a
    // QPointer, so a destroyed store reads as null and its successor gets connected.
    auto *store = dynamic_cast<MMacAuthStore *>(MAuthStore::instance());
    if (!store || store == watchedStore)
        return;
    watchedStore = store;
    using F = MOUserAuthenticationManager;
    QObject::connect(store, &MMacAuthStore::waitChanged, q_ptr, &F::keyringWaitChanged);
    QObject::connect(store, &MMacAuthStore::storeFinished, q_ptr, &F::credentialsStoreFinished);
    QObject::connect(store, &MMacAuthStore::clearFinished, q_ptr, &F::credentialsRemovalFinished);
}

MUserAuthManager *MOUserAuthenticationManagerPrivate::core() const
{
    // Runs before the bridge check on every call, so a store installed after this object was made
    // is picked up by the next call of any kind.
    watchStore();
    // Made before the core was initialised, the facade connects on its first call instead of
    // staying deaf for good.
    if (!bridge->connectToCore()) {
        qCWarning(lcModel) << "MOUserAuthenticationManager: the core is not initialised yet";
        return nullptr;
    }
    return TolvoApp::instance()->authManager();
}

MOUserAuthenticationManager::MOUserAuthenticationManager()
    : d_ptr(new MOUserAuthenticationManagerPrivate(this))
{
    // The result is dropped: this only connects early when the core is ready, and logs the warning
    // otherwise.
    d_ptr->core();
}

MOUserAuthenticationManager::~MOUserAuthenticationManager() = default;

int MOUserAuthenticationManager::failureStatus(const MOError &error)
{
    // A failure whose info holds no status code reads as 401, the same as a refused password.
    return error.userInfo().value(MOUserAuthenticationStatusCode, 401).toInt();
}

MOUserAuthenticationManager *MOUserAuthenticationManager::sharedInstance()
{
    return MOSingleton<MOUserAuthenticationManager>::instance();
}

void MOUserAuthenticationManager::authenticateUser(const QString &user, const QString &password)
{
    if (MUserAuthManager *core = d_func()->core())
        core->authenticateUser(user, password);
}

void MOUserAuthenticationManager::reload()
{
    if (MUserAuthManager *core = d_func()->core())
        core->reload();
}

void MOUserAuthenticationManager::reset()
{
    if (MUserAuthManager *core = d_func()->core())
        core->reset();
}

bool MOUserAuthenticationManager::isAuthenticated() const
{
    MUserAuthManager *core = d_func()->core();
    return core && core->isAuthenticated();
}

MOUserAccount MOUserAuthenticationManager::account() const
{
    MUserAuthManager *core = d_func()->core();
    return core ? MOCoreValues::userAccountWithCXXUserAccount(core->account()) : MOUserAccount();
}

void MOUserAuthenticationManager::reloadAccount(std::function<void(bool reloaded)> completion)
{
    Q_D(MOUserAuthenticationManager);
    MUserAuthManager *core = d->core();
    if (!core) {
        // Without a core the answer is still false, and it is posted so that completion runs from
        // the event loop after this call returns, as it does when the core answers later.
        QMetaObject::invokeMethod(
            this, [completion] { completion(false); }, Qt::QueuedConnection);
        return;
    }
    d->accountReloads.append(std::move(completion));
    // Only the call that makes the list one entry long asks the core; a call made while entries
    // wait only adds its completion, so several callers share one request.
    if (d->accountReloads.size() == 1)
        core->reloadAccount();
}

QString MOUserAuthenticationManager::credentialsNotKeptReason() const
{
    const auto *store = dynamic_cast<const MMacAuthStore *>(MAuthStore::instance());
    return store ? store->storeFailure() : QString();
}

MOUserAuthenticationManager::KeyringWait MOUserAuthenticationManager::keyringWait() const
{
    const auto *store = dynamic_cast<const MMacAuthStore *>(MAuthStore::instance());
    // No keyring store of this kind is treated as waiting for nothing.
    switch (store ? store->waiting() : MMacAuthStore::Wait::Nothing) {
    case MMacAuthStore::Wait::Nothing:
        break;
    case MMacAuthStore::Wait::Answer:
        return KeyringWait::Answer;
    case MMacAuthStore::Wait::Unlock:
    // Both waits are reported by which call is held up: a read gives Unlock, a store gives
    // Question, a clear gives Removal.
    case MMacAuthStore::Wait::NewKeyring:
        // What answering does is what the call it lets go ahead does.
        switch (store->waitingCall()) {
        case MMacAuthStore::Call::Read:
            return KeyringWait::Unlock;
        case MMacAuthStore::Call::Store:
            return KeyringWait::Question;
        case MMacAuthStore::Call::Clear:
            return KeyringWait::Removal;
        }
    }
    // Reached for Nothing, and for a waitingCall value outside the three handled.
    return KeyringWait::Nothing;
}

bool MOUserAuthenticationManager::isRemovingCredentials() const
{
    const auto *store = dynamic_cast<const MMacAuthStore *>(MAuthStore::instance());
    return store && store->isClearing();
}

QString MOUserAuthenticationManager::credentialsNotRemovedReason() const
{
    const auto *store = dynamic_cast<const MMacAuthStore *>(MAuthStore::instance());
    return store ? store->clearFailure() : QString();
}

QString MOUserAuthenticationManager::username() const
{
    return d_func()->username;
}

void MOUserAuthenticationManager::setUsername(const QString &username)
{
    d_func()->username = username;
}

bool MOUserAuthenticationManager::isAuthorized() const
{
    return d_func()->authorized;
}

void MOUserAuthenticationManager::setIsAuthorized(bool authorized)
{
    d_func()->authorized = authorized;
}

MOUserAuthenticationManagerDelegate *MOUserAuthenticationManager::delegate() const
{
    return d_func()->delegate.get();
}

void MOUserAuthenticationManager::setDelegate(MOUserAuthenticationManagerDelegate *delegate)
{
    d_func()->delegate.set(delegate);
}
