#include "mlistingretry.h"

#include "mnotificationmanager.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Failed listings in a row before the user is told.
constexpr int FailuresReported = 3;

// The owners whose listing keeps failing, by action: the window has several contacts managers,
// whose listings fail together, and one line says it for all of them.
QMutex failingMutex;
QHash<int, int> failingOwners;

} // namespace

int MListingRetry::defaultInterval = 1500;
int MListingRetry::defaultMaximumInterval = 30000;

MListingRetry::MListingRetry(int action, const QString &message, const QString &refusal,
                             QObject *parent)
    : QObject(parent)
    , action(action)
    , message(message)
    , refusal(refusal)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &MListingRetry::retryDue);
}

int MListingRetry::backOff(int interval, int maximum, int failures)
{
    int delay = interval;
    for (int i = 0; i < failures && delay < maximum; ++i)
        delay *= 2;
    return qMin(delay, maximum);
}

bool MListingRetry::isRefusal(int status)
{
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

void MListingRetry::setIntervals(int first, int maximum)
{
    interval = first;
    maximumInterval = maximum;
}

bool MListingRetry::failed()
{
    ++failures;
    if (failures >= FailuresReported && !reported) {
        reported = true;
        bool tell = false;
        {
            QMutexLocker locker(&failingMutex);
            tell = failingOwners[action]++ == 0;
        }
        if (tell) {
            MNotification notification(MNotification::ERROR, message, 0);
            notification.setAttribute(MNotification::Action, action);
            MNotificationManager::instance()->post(notification);
        }
    }
    if (!timer.isActive())
        timer.start(backOff(interval, maximumInterval, failures));
    return failures >= FailuresReported;
}

void MListingRetry::refused(int status, const QString &reason)
{
    reset();
    if (status != 404 || reason.isEmpty())
        return;
    // What failed first: the service's words alone say nothing of what they answer.
    MNotification notification(MNotification::ERROR, refusal, 0);
    notification.setAttribute(MNotification::Details, reason);
    notification.setAttribute(MNotification::Action, action);
    MNotificationManager::instance()->post(notification);
}

MListingRetry::~MListingRetry()
{
    reset();
}

void MListingRetry::reset()
{
    if (reported) {
        QMutexLocker locker(&failingMutex);
        if (--failingOwners[action] == 0)
            failingOwners.remove(action);
    }
    failures = 0;
    reported = false;
    timer.stop();
}
