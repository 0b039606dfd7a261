#include "mkeyringservice.h"

namespace {

thread_local const MKeyringService::Hooks *threadHooks = nullptr;
thread_local MKeyringService::Question expected = MKeyringService::Question::None;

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

void promptAsync(SecretService *self, SecretPrompt *prompt, const GVariantType *returnType,
                 GCancellable *cancellable, GAsyncReadyCallback callback, gpointer userData)
{
    parentClass()->prompt_async(self, prompt, returnType, questionShown(cancellable), callback,
                                userData);
}

GVariant *promptFinish(SecretService *self, GAsyncResult *result, GError **error)
{
    GVariant *value = parentClass()->prompt_finish(self, result, error);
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

SecretService *open(GCancellable *cancellable, GError **error)
{
    return secret_service_open_sync(keyring_service_get_type(), nullptr,
                                    SECRET_SERVICE_OPEN_SESSION, cancellable, error);
}

} // namespace MKeyringService
