#ifndef MKEYRINGSERVICE_H
#define MKEYRINGSERVICE_H

// GLib's headers use the identifier "signals", which Qt defines as a macro: they come first.
#include <libsecret/secret.h>

#include <functional>

// The Secret Service as the keyring's thread uses it: a connection of its own at each call
// (a keyring that went away and came back has lost the old one's session), which tells the
// thread when the keyring shows the user a question and which one it is.
namespace MKeyringService {

enum class Question { None, Unlock, NewKeyring };

// What the calls of one thread do when the keyring shows a question: shown() returns the
// cancellable the question heeds (null: none), ended() follows its answer.
struct Hooks
{
    std::function<GCancellable *(Question question)> shown;
    std::function<void()> ended;
};

// The calling thread's hooks from now on; null clears them.
void setHooks(const Hooks *hooks);

// While it lives, a question shown on this thread is taken for the given one.
class Expecting
{
public:
    explicit Expecting(Question question);
    ~Expecting();

private:
    Question m_previous;
};

// Makes the GLib types the keyring's threads use, on the calling thread, before they start:
// two threads first using them at once can deadlock inside GLib (one initialising the
// service's class while the other registers the connection's type it waits on).
void prepareTypes();

// A new connection with an open session; null, with the reason in *error, when there is none.
SecretService *open(GCancellable *cancellable, GError **error);

// A question shown through the calling thread's last connection ended with the keyring leaving
// the bus: what the call found since is not to be trusted.
bool keyringLeft();

} // namespace MKeyringService

#endif // MKEYRINGSERVICE_H
