#include "mkeyringservice.h"

namespace {

thread_local const MKeyringService::Hooks *threadHooks = nullptr;
thread_local MKeyringService::Question expected = MKeyringService::Question::None;
// A question of this thread's connection ended with the keyring gone.
thread_local bool leftDuringQuestion = false;

struct KeyringService
{
    SecretService parent;
};

struct KeyringServiceClass
{
    SecretServiceClass parent_class;
};

GType keyring_service_get_type();

G_DEFINE_TYPE(KeyringService, keyring_service, SECRET_TYPE_SERVICE)

SecretServiceClass *parentClass()
{
    return SECRET_SERVICE_CLASS(keyring_service_parent_class);
}

// The cancellable the shown question heeds: an unlock question is left to the user.
GCancellable *questionShown(GCancellable *cancellable)
{
    if (!threadHooks || expected == MKeyringService::Question::None)
        return cancellable;
    return threadHooks->shown(expected);
}

void questionEnded()
{
    if (threadHooks && expected != MKeyringService::Question::None)
        threadHooks->ended();
}

GVariant *promptSync(SecretService *self, SecretPrompt *prompt, GCancellable *cancellable,
                     const GVariantType *returnType, GError **error)
{
    GVariant *result =
        parentClass()->prompt_sync(self, prompt, questionShown(cancellable), returnType, error);
    questionEnded();
    return result;
}

// The library's own completion hands a question that ended without an answer (the keyring left
// the bus while it was shown) on as an error it never set, which GLib refuses: the call then
// never ends. This one ends it with the reason.
void promptPerformed(GObject *source, GAsyncResult *result, gpointer data)
{
    g_autoptr(GTask) task = G_TASK(data);
    GError *error = nullptr;
    GVariant *value = secret_prompt_perform_finish(SECRET_PROMPT(source), result, &error);
    if (value)
        g_task_return_pointer(task, value, reinterpret_cast<GDestroyNotify>(g_variant_unref));
    else if (error)
        g_task_return_error(task, error);
    else {
        // The library goes on with what it found once the question is over: the caller is
        // told the keyring is gone.
        leftDuringQuestion = true;
        g_task_return_new_error(task, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN,
                                "the keyring left the session bus before its question was "
                                "answered");
    }
}

void promptAsync(SecretService *self, SecretPrompt *prompt, const GVariantType *returnType,
                 GCancellable *cancellable, GAsyncReadyCallback callback, gpointer userData)
{
    GCancellable *heeded = questionShown(cancellable);
    GTask *task = g_task_new(self, heeded, callback, userData);
    g_task_set_source_tag(task, reinterpret_cast<gpointer>(promptAsync));
    secret_prompt_perform(prompt, nullptr, returnType, heeded, promptPerformed, task);
}

GVariant *promptFinish(SecretService *, GAsyncResult *result, GError **error)
{
    GVariant *value = static_cast<GVariant *>(g_task_propagate_pointer(G_TASK(result), error));
    questionEnded();
    return value;
}

void keyring_service_init(KeyringService *) {}

void keyring_service_class_init(KeyringServiceClass *klass)
{
    SecretServiceClass *service = SECRET_SERVICE_CLASS(klass);
    service->prompt_sync = promptSync;
    service->prompt_async = promptAsync;
    service->prompt_finish = promptFinish;
}

} // namespace

namespace MKeyringService {

void setHooks(const Hooks *hooks)
{
    threadHooks = hooks;
}

Expecting::Expecting(Question question)
    : m_previous(expected)
{
    expected = question;
}

Expecting::~Expecting()
{
    expected = m_previous;
}

void prepareTypes()
{
    for (const GType type :
         {G_TYPE_DBUS_CONNECTION, G_TYPE_DBUS_MESSAGE, keyring_service_get_type(),
          SECRET_TYPE_COLLECTION, SECRET_TYPE_ITEM, SECRET_TYPE_PROMPT})
        g_type_class_unref(g_type_class_ref(type));
}

bool keyringLeft()
{
    return leftDuringQuestion;
}

SecretService *open(GCancellable *cancellable, GError **error)
{
    leftDuringQuestion = false;
    return secret_service_open_sync(keyring_service_get_type(), nullptr,
                                    SECRET_SERVICE_OPEN_SESSION, cancellable, error);
}

} // namespace MKeyringService
