#ifndef MOUSERAUTHENTICATIONMANAGER_P_H
#define MOUSERAUTHENTICATIONMANAGER_P_H

#include "_authmanagerbridge.h"
#include "modelegatepointer.h"
#include "mouserauthenticationmanager.h"

#include <QList>
#include <QPointer>
#include <QScopedPointer>

#include <functional>

class MMacAuthStore;
class MUserAuthManager;

class MOUserAuthenticationManagerPrivate
{
public:
    explicit MOUserAuthenticationManagerPrivate(MOUserAuthenticationManager *q);

    // The core's sign-in manager, connected to the bridge; null (with a warning) before the
    // core has been initialised.
    MUserAuthManager *core() const;
    // Passes on what the installed keyring store says, once it is installed.
    void watchStore() const;

    QScopedPointer<_AuthManagerBridge> bridge;
    QString username;
    bool authorized = false;
    QList<std::function<void(bool)>> accountReloads; // waiting for the service's answer
    MODelegatePointer<MOUserAuthenticationManagerDelegate> delegate;
    mutable QPointer<MMacAuthStore> watchedStore;
    MOUserAuthenticationManager *q_ptr;
};

#endif // MOUSERAUTHENTICATIONMANAGER_P_H
