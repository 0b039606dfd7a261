// GLib's headers use the identifier "signals", which Qt defines as a macro: they come first.
#include <gio/gio.h>

#include "mkeyringbuswatch.h"

#include <QByteArray>
#include <QtGlobal>

#include <thread>
#include <utility>

struct MKeyringBusWatch::Private
{
    std::function<void()> left;
    bool present = false;
    GMainContext *context = g_main_context_new();
    GMainLoop *loop = g_main_loop_new(context, false);
    std::thread thread;

    static void appeared(GDBusConnection *, const gchar *, const gchar *, gpointer data)
    {
        static_cast<Private *>(data)->present = true;
    }

    static void vanished(GDBusConnection *, const gchar *, gpointer data)
    {
        auto *watch = static_cast<Private *>(data);
        if (std::exchange(watch->present, false))
            watch->left();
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
        g_main_loop_run(loop);
        g_bus_unwatch_name(id);
        // The watch's last callbacks are dispatched before the context goes.
        while (g_main_context_iteration(context, false)) {
        }
        g_main_context_pop_thread_default(context);
    }
};

MKeyringBusWatch::MKeyringBusWatch(std::function<void()> left)
    : d(new Private)
{
    d->left = std::move(left);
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
