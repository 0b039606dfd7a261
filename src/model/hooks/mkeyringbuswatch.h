#ifndef MKEYRINGBUSWATCH_H
#define MKEYRINGBUSWATCH_H

#include <functional>
#include <memory>

// Watches the Secret Service on the session bus from a thread of its own, since the keyring's
// thread may be stuck in a call to it: left() runs on that thread each time the service leaves
// the bus (a keyring that ends or aborts), never for one that was not there; answered() runs
// on the bus's own thread for each answer the service sends this process; the destructor
// waits for one that is running.
class MKeyringBusWatch
{
public:
    MKeyringBusWatch(std::function<void()> left, std::function<void()> answered);
    ~MKeyringBusWatch();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#endif // MKEYRINGBUSWATCH_H
