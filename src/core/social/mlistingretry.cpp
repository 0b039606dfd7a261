#include "mlistingretry.h"

#include "mnotificationmanager.h"
#include "tolvoprocess.h"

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
    if (TolvoProcess *app = TolvoProcess::instance())
        connect(app, &TolvoProcess::serviceAnsweredAgain, this,
                &MListingRetry::serviceAnsweredAgain, Qt::QueuedConnection);
}

int MListingRetry::backOff(int interval, int maximum, int failures)
{
    int delay = interval;
    for (int i = 1; i < failures && delay < maximum; ++i)
        delay *= 2;
    return qMin(delay, maximum);
}

void MListingRetry::serviceAnsweredAgain()
{
    // Once a spell: a service that answers other requests while this listing still fails is
    // not asked at the pace of its other answers.
    if (!timer.isActive() || broughtForward)
        return;
    broughtForward = true;
    timer.stop();
    emit retryDue();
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
            notification.setAttribute(MNotification::KeepsTrying, true);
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
    bool ended = false;
    if (reported) {
        QMutexLocker locker(&failingMutex);
        ended = --failingOwners[action] == 0;
        if (ended)
            failingOwners.remove(action);
    }
    failures = 0;
    reported = false;
    broughtForward = false;
    timer.stop();
    // What said the listing keeps failing no longer holds.
    MNotificationManager *notifications = MNotificationManager::instance();
    if (ended && notifications) {
        MNotification notification(MNotification::INFO, message, 0);
        notification.setAttribute(MNotification::Action, action);
        notification.setAttribute(MNotification::FailureEnded, true);
        notifications->post(notification);
    }
}
