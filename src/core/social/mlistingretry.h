#ifndef MLISTINGRETRY_H
#define MLISTINGRETRY_H

#include <QObject>
#include <QString>
#include <QTimer>

// A listing of the user's own things (conversations, a conversation's newest page, contacts,
// contact and file invitations) that the service may have made but that did not arrive whole.
// It is asked again, later and later, until one is read whole; when it keeps failing the user
// is told once, once for every owner of the same listing, and told again when that failure has
// ended for all of them. The service answering again after failures has the try waiting asked
// at once, once a spell of failures.
// One chain of retries at a time, however many listings fail meanwhile. Lives on the thread
// of its owner.
class MListingRetry : public QObject
{
    Q_OBJECT
public:
    // action: the listing's Tolvo action, named by the notification; message: what the user
    // is told once the listing keeps failing; refusal: what the user is told when the service
    // refuses it, the service's words following as its reason.
    MListingRetry(int action, const QString &message, const QString &refusal,
                  QObject *parent = nullptr);
    ~MListingRetry() override;

    // The pace new retries start with: the conversations' polls'; tests shorten it.
    static int defaultInterval;
    static int defaultMaximumInterval;
    // The delay before a failed request is made again: interval after the first failure in a
    // row, doubled at each one after it up to maximum.
    static int backOff(int interval, int maximum, int failures);
    // The service said no (401 and 403 among them): asking again changes nothing. A timeout
    // or a throttled request is no refusal.
    static bool isRefusal(int status);

    void setIntervals(int interval, int maximum);
    // Counts a failed listing, tells the user once it keeps failing, and arms the next try
    // unless one is armed. True once it keeps failing.
    bool failed();
    // The service refused the listing: it is not asked again, and a listing not found is told
    // as the refusal, with the service's reason as its details, when it gives one.
    void refused(int status, const QString &reason);
    // Ends the spell of failures and drops the try waiting: a listing was read whole, or the
    // user signed out, or the owner shuts down.
    void reset();

signals:
    void retryDue();

private:
    void serviceAnsweredAgain();

    int action;
    QString message;
    QString refusal;
    int interval = defaultInterval;
    int maximumInterval = defaultMaximumInterval;
    int failures = 0;
    bool reported = false;
    bool broughtForward = false;
    QTimer timer;
};

#endif // MLISTINGRETRY_H
