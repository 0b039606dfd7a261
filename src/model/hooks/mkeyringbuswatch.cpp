// GLib's headers use the identifier "signals", which Qt defines as a macro: they come first.
#include <gio/gio.h>

#include "mkeyringbuswatch.h"
#include "mologging_p.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// What the bus filter reads, on GLib's own thread.
struct Answers
{
    std::function<void()> answered;
    std::mutex mutex;
    QByteArray owner; // the service's unique name while it is on the bus
};

} // namespace

struct MKeyringBusWatch::Private
{
    std::function<void()> left;
    Answers answers;
    bool present = false;
    GDBusConnection *bus = nullptr;
    guint filter = 0;
    std::atomic<bool> filterReleased{false};
    GMainContext *context = g_main_context_new();
    GMainLoop *loop = g_main_loop_new(context, false);
    std::thread thread;

    static void appeared(GDBusConnection *, const gchar *, const gchar *owner, gpointer data)
    {
        auto *watch = static_cast<Private *>(data);
        watch->present = true;
        std::lock_guard<std::mutex> lock(watch->answers.mutex);
        watch->answers.owner = owner;
    }

    static void vanished(GDBusConnection *, const gchar *, gpointer data)
    {
        auto *watch = static_cast<Private *>(data);
        {
            std::lock_guard<std::mutex> lock(watch->answers.mutex);
            watch->answers.owner.clear();
        }
        if (std::exchange(watch->present, false))
            watch->left();
    }

    static GDBusMessage *filtered(GDBusConnection *, GDBusMessage *message, gboolean incoming,
                                  gpointer data)
    {
        Answers *answers = &static_cast<Private *>(data)->answers;
        const GDBusMessageType type = g_dbus_message_get_message_type(message);
        if (!incoming ||
            (type != G_DBUS_MESSAGE_TYPE_METHOD_RETURN && type != G_DBUS_MESSAGE_TYPE_ERROR))
            return message;
        const char *sender = g_dbus_message_get_sender(message);
        bool fromService = false;
        {
            std::lock_guard<std::mutex> lock(answers->mutex);
            fromService = sender && !answers->owner.isEmpty() && answers->owner == sender;
        }
        if (fromService)
            answers->answered();
        return message;
    }

    void run()
    {
        g_main_context_push_thread_default(context);
        // Where the library looks for the service, so that a stand-in is watched as well.
        const QByteArray name = qEnvironmentVariableIsSet("SECRET_SERVICE_BUS_NAME")
                                    ? qgetenv("SECRET_SERVICE_BUS_NAME")
                                    : QByteArray("org.freedesktop.secrets");
        const guint id =
            g_bus_watch_name(G_BUS_TYPE_SESSION, name.constData(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                             appeared, vanished, this, nullptr);
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus)
            filter = g_dbus_connection_add_filter(bus, filtered, this, [](gpointer data) {
                static_cast<Private *>(data)->filterReleased = true;
            });
        g_main_loop_run(loop);
        if (bus) {
            // GLib may be running the filter on its thread as it is removed: it says when the
            // filter is done with this watch, on this thread's context once it was running.
            g_dbus_connection_remove_filter(bus, filter);
            if (!filterReleased)
                qCDebug(lcModel, "Keyring bus watch: waiting for an answer being handled");
            while (!filterReleased)
                g_main_context_iteration(context, true);
            g_object_unref(bus);
        }
        g_bus_unwatch_name(id);
        // The watch's last callbacks are dispatched before the context goes.
        while (g_main_context_iteration(context, false)) {
        }
        g_main_context_pop_thread_default(context);
    }
};

MKeyringBusWatch::MKeyringBusWatch(std::function<void()> left, std::function<void()> answered)
    : d(new Private)
{
    d->left = std::move(left);
    d->answers.answered = std::move(answered);
    d->thread = std::thread([this] { d->run(); });
}

MKeyringBusWatch::~MKeyringBusWatch()
{
    // Queued on the context, so a loop that has not started yet still ends.
    g_main_context_invoke(
        d->context,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop *>(loop));
            return G_SOURCE_REMOVE;
        },
        d->loop);
    d->thread.join();
    g_main_loop_unref(d->loop);
    g_main_context_unref(d->context);
}
