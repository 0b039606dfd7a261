#ifndef SECRETSERVICESTANDIN_H
#define SECRETSERVICESTANDIN_H

#include <QDBusVirtualObject>
#include <QString>

// A Secret Service on the session bus, under a name of its own, that answers just enough for
// a client to reach the point where the user would be asked, and then never finishes: either
// nothing is answered at all, or a new default collection is wanted, or the one kept item is
// in a collection loaded locked, and the prompt never completes (until the client dismisses
// it, or the user cancels it). It can leave the bus at any moment, as a keyring that ends does:
// it has a connection of its own, which goes with it. Clients find it through the environment
// variable SECRET_SERVICE_BUS_NAME = busName(). Serves from the thread it was made on, while that
// thread's event loop turns.
class SecretServiceStandIn : public QDBusVirtualObject
{
    Q_OBJECT
public:
    enum Behaviour {
        NeverAnswers,         // no call is ever answered
        PromptNeverCompletes, // no default collection; creating one asks, for ever
        // One item, locked: a search naming its schema misses it (its attributes are not
        // known while locked), one by its other attributes finds it; unlocking asks, for ever.
        Locked,
    };

    explicit SecretServiceStandIn(Behaviour behaviour, QObject *parent = nullptr);
    ~SecretServiceStandIn() override;

    // Registers on the session bus; false when there is none or the name is taken.
    bool start();
    // start(), and this process's clients use it from now on, with a long silence bound
    // unless it never answers.
    bool startForThisProcess();
    QString busName() const { return m_busName; }
    // Leaves the bus, the service's calls still out left unanswered.
    void leaveBus();
    // The user cancels the question shown.
    void cancelPrompt();
    // Prompts shown and dismissed so far.
    int promptsShown() const { return m_promptsShown; }
    int promptsDismissed() const { return m_promptsDismissed; }

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

signals:
    // Each call, answered or not.
    void messageReceived(const QString &member);
    void promptShown();
    // A search for the locked item was answered; found says whether it was.
    void searched(bool found);

private:
    Behaviour m_behaviour;
    QString m_busName;
    int m_promptsShown = 0;
    int m_promptsDismissed = 0;
};

#endif // SECRETSERVICESTANDIN_H
