// GLib's headers use the identifier "signals", which Qt defines as a macro: they come first.
#include <libsecret/secret.h>

#include "mmacauthstore.h"
#include "mologging_p.h"

#include "mkeyringbuswatch.h"
#include "mkeyringservice.h"
#include "mkeyringsignouts.h"
#include "mxmlpropertylist.h"
#include "tolvoappimpl.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

const char UsernameKey[] = "MUsername";
const char PasswordKey[] = "MAuthPassword";
const char RootAttribute[] = "root";
// The kept sign-in's generation: a sign-out the keyring could not carry out marks it.
const char GenerationAttribute[] = "generation";
// A keyring answers each step of a call in far less: one silent for longer (five seconds, or
// the milliseconds in LUMARIN_KEYRING_SILENCE_MS) is not waited on, so that nobody waits on a
// keyring that will never answer.
int silenceMs()
{
    bool ok = false;
    const int milliseconds = qEnvironmentVariableIntValue("LUMARIN_KEYRING_SILENCE_MS", &ok);
    return ok && milliseconds > 0 ? milliseconds : 5000;
}

const SecretSchema *credentialsSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema value{};
        value.name = "com.kerloapp.lumarin.Credentials";
        value.flags = SECRET_SCHEMA_NONE;
        value.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[2] = {RootAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[3] = {GenerationAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return value;
    }();
    return &schema;
}

// The same attributes without the schema's name: a keyring loaded locked does not know an
// item's "xdg:schema" until it is unlocked, and a search naming it would miss the item.
const SecretSchema *searchSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema value = *credentialsSchema();
        value.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        return value;
    }();
    return &schema;
}

using MKeyringService::Question;

const char *reason(const GError *error)
{
    return error ? error->message : "unknown error";
}

// Words for the user.
QString words(const char *text)
{
    return QCoreApplication::translate("MMacAuthStore", text);
}

QString reasonText(const GError *error)
{
    return QString::fromUtf8(reason(error));
}

// A connection to the Secret Service; null, with the reason in *error, when there is none.
SecretService *connectSecretService(GCancellable *cancellable, GError **error)
{
    SecretService *service = MKeyringService::open(cancellable, error);
    if (!service)
        qCWarning(lcModel, "MMacAuthStore: cannot reach the Secret Service: %s", reason(*error));
    return service;
}

bool hasRoot(SecretItem *item)
{
    g_autoptr(GHashTable) attributes = secret_item_get_attributes(item);
    return g_hash_table_contains(attributes, RootAttribute);
}

// A keyring that left the bus while its question was shown took the item's state with it.
bool gone(SecretItem *item)
{
    g_autoptr(GVariant) locked = g_dbus_proxy_get_cached_property(G_DBUS_PROXY(item), "Locked");
    return !locked;
}

// 0 for an item kept before generations were recorded.
qint64 generation(SecretItem *item)
{
    g_autoptr(GHashTable) attributes = secret_item_get_attributes(item);
    const auto *value =
        static_cast<const char *>(g_hash_table_lookup(attributes, GenerationAttribute));
    return value ? QByteArray(value).toLongLong() : 0;
}

// Who the item belongs to, read on the caller's thread when a call is queued.
struct Owner
{
    QByteArray service;
    QByteArray root;

    QByteArray key() const { return service + ' ' + root; }
};

// This application's items for this root in *items, found by their service and root whatever
// their schema, unlocked through the keyring's question, and in *secretService the connection
// they were found through, which must outlive them; false, with the reason logged and in
// *failure when given, when the keyring cannot be searched.
bool findItems(const Owner &owner, SecretSearchFlags flags, GCancellable *cancellable,
               SecretService **secretService, GList **items, QString *failure = nullptr)
{
    const MKeyringService::Expecting unlock(Question::Unlock);
    // The secrets are loaded here once the items are known to be there: the library would
    // load those of a keyring that left during its unlock question.
    const bool loadSecrets = flags & SECRET_SEARCH_LOAD_SECRETS;
    flags = SecretSearchFlags((flags & ~SECRET_SEARCH_LOAD_SECRETS) | SECRET_SEARCH_UNLOCK);
    if (owner.service.isEmpty() || owner.root.isEmpty()) {
        qCWarning(lcModel, "MMacAuthStore: no main identifier or service root; the keyring is "
                           "not used.");
        if (failure)
            *failure = words("The program has no name.");
        return false;
    }
    g_autoptr(GError) error = nullptr;
    *secretService = connectSecretService(cancellable, &error);
    if (!*secretService) {
        if (failure)
            *failure = words("No keyring is running (%1).").arg(reasonText(error));
        return false;
    }
    g_autoptr(GHashTable) lookup =
        secret_attributes_build(searchSchema(), "service", owner.service.constData(), RootAttribute,
                                owner.root.constData(), nullptr);
    *items = secret_service_search_sync(*secretService, searchSchema(), lookup, flags, cancellable,
                                        &error);
    if (!error && !*items && owner.root == MMacAuthStore::builtInRoot().toUtf8()) {
        // Items written before roots were recorded were made against the built-in service:
        // only it may use them. Storing gives the item its root.
        g_autoptr(GHashTable) legacyLookup =
            secret_attributes_build(searchSchema(), "service", owner.service.constData(), nullptr);
        GList *all = secret_service_search_sync(*secretService, searchSchema(), legacyLookup,
                                                SecretSearchFlags(flags | SECRET_SEARCH_ALL),
                                                cancellable, &error);
        for (GList *it = all; it; it = it->next) {
            // A locked item hides its attributes: its root is unknown.
            if (gone(SECRET_ITEM(it->data)) || secret_item_get_locked(SECRET_ITEM(it->data)) ||
                hasRoot(SECRET_ITEM(it->data)))
                g_object_unref(it->data);
            else
                *items = g_list_append(*items, it->data);
        }
        g_list_free(all);
    }
    if (!error) {
        bool there = !MKeyringService::keyringLeft();
        for (GList *it = *items; there && it; it = it->next)
            there = !gone(SECRET_ITEM(it->data));
        if (!there) {
            qCWarning(lcModel, "MMacAuthStore: the keyring stopped during the search.");
            if (failure)
                *failure = words("The keyring stopped before it answered.");
            g_list_free_full(std::exchange(*items, nullptr), g_object_unref);
            return false;
        }
        if (loadSecrets && *items)
            secret_item_load_secrets_sync(*items, cancellable, &error);
    }
    if (error) {
        qCWarning(lcModel, "MMacAuthStore: cannot search the keyring: %s", reason(error));
        if (failure)
            *failure = words("The keyring cannot be searched (%1).").arg(reasonText(error));
        g_list_free_full(std::exchange(*items, nullptr), g_object_unref);
        return false;
    }
    return true;
}

// The default collection, unlocked; created through the Secret Service when there is none, as
// the desktop's own programs do. Null, with the reason in *failure, when the keyring refuses.
SecretCollection *defaultCollection(SecretService *secretService, GCancellable *cancellable,
                                    QString *failure)
{
    g_autoptr(GError) error = nullptr;
    const MKeyringService::Expecting newKeyring(Question::NewKeyring);
    SecretCollection *keyring = secret_collection_for_alias_sync(
        secretService, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error);
    if (!keyring && !error) {
        // A new account or a minimal desktop: the Secret Service asks the user for the new
        // collection's password.
        qCInfo(lcModel, "MMacAuthStore: the keyring has no default collection; creating one.");
        keyring = secret_collection_create_sync(secretService, "Default keyring",
                                                SECRET_COLLECTION_DEFAULT,
                                                SECRET_COLLECTION_CREATE_NONE, cancellable, &error);
        // A dismissed question comes back as the collection "/", which the library then fails
        // to open: the user is told what happened, not the path.
        if (!keyring && (!error || g_str_has_suffix(error->message, ": /"))) {
            g_clear_error(&error);
            g_set_error_literal(&error, SECRET_ERROR, SECRET_ERROR_PROTOCOL,
                                "the request was dismissed");
        }
    }
    if (!keyring) {
        qCWarning(lcModel, "Cannot fetch default keychain.");
        qCWarning(lcModel, "MMacAuthStore: %s", reason(error));
        *failure = words("The keyring has no default collection and could not create one (%1).")
                       .arg(reasonText(error));
        return nullptr;
    }
    if (secret_collection_get_locked(keyring)) {
        const MKeyringService::Expecting unlock(Question::Unlock);
        GList objects{keyring, nullptr, nullptr};
        const gint unlocked =
            secret_service_unlock_sync(secretService, &objects, cancellable, nullptr, &error);
        if (unlocked < 1) {
            qCWarning(lcModel, "MMacAuthStore: the default collection stays locked: %s",
                      reason(error));
            *failure = words("The keyring stays locked (%1).")
                           .arg(error ? reasonText(error) : words("unlocking was dismissed"));
            g_object_unref(keyring);
            return nullptr;
        }
    }
    return keyring;
}

struct Outcome
{
    QVariantMap info;
    QString failure;
    // The sign-out whose mark the call carried out: the keyring keeps nothing signed out of.
    qint64 carriedOut = 0;
    QByteArray owner; // whose sign-out
};

// Writes the property list data as the owner's one item; why it was not kept, or empty.
QString storeNow(const Owner &owner, const QByteArray &account, const QByteArray &data,
                 qint64 signInGeneration, GCancellable *cancellable)
{
    QString failure;
    g_autoptr(SecretService) secretService = nullptr;
    g_autolist(SecretItem) items = nullptr;
    if (!findItems(owner, SECRET_SEARCH_NONE, cancellable, &secretService, &items, &failure))
        return failure;
    // The kept item is replaced, never joined by a second one.
    if (items && secret_item_get_locked(SECRET_ITEM(items->data))) {
        qCWarning(lcModel, "MMacAuthStore: the keyring stays locked; the credentials are not "
                           "stored.");
        return words("The keyring stays locked (%1).").arg(words("unlocking was dismissed"));
    }

    const QByteArray generationText = QByteArray::number(signInGeneration);
    g_autoptr(GHashTable) attributes = secret_attributes_build(
        credentialsSchema(), "service", owner.service.constData(), "account", account.constData(),
        RootAttribute, owner.root.constData(), GenerationAttribute, generationText.constData(),
        nullptr);
    g_autoptr(SecretValue) value = secret_value_new(data.constData(), data.size(), "text/plain");
    g_autoptr(GError) error = nullptr;

    if (items) {
        SecretItem *item = SECRET_ITEM(items->data);
        if (!secret_item_set_secret_sync(item, value, cancellable, &error) ||
            !secret_item_set_attributes_sync(item, credentialsSchema(), attributes, cancellable,
                                             &error)) {
            qCWarning(lcModel, "MMacAuthStore: cannot update the stored credentials: %s",
                      reason(error));
            return words("The keyring refused to keep it (%1).").arg(reasonText(error));
        }
        return QString();
    }

    g_autoptr(SecretCollection) keyring = defaultCollection(secretService, cancellable, &failure);
    if (!keyring)
        return failure;
    g_autoptr(SecretItem) created =
        secret_item_create_sync(keyring, credentialsSchema(), attributes, owner.service.constData(),
                                value, SECRET_ITEM_CREATE_NONE, cancellable, &error);
    if (!created) {
        qCWarning(lcModel, "MMacAuthStore: cannot store the credentials: %s", reason(error));
        return words("The keyring refused to keep it (%1).").arg(reasonText(error));
    }
    return QString();
}

// The owner's kept sign-in. An item signed out of (mark, when not 0, is the sign-out's) is never
// used, and is removed now that the keyring is unlocked: carriedOut says when none is left.
Outcome readNow(const Owner &owner, qint64 mark, GCancellable *cancellable)
{
    Outcome outcome;
    g_autoptr(SecretService) secretService = nullptr;
    g_autolist(SecretItem) items = nullptr;
    const SecretSearchFlags flags =
        mark != 0 ? SecretSearchFlags(SECRET_SEARCH_LOAD_SECRETS | SECRET_SEARCH_ALL)
                  : SECRET_SEARCH_LOAD_SECRETS;
    if (!findItems(owner, flags, cancellable, &secretService, &items))
        return outcome;
    bool signedOutLeft = false;
    SecretItem *kept = nullptr;
    for (GList *it = items; it; it = it->next) {
        SecretItem *item = SECRET_ITEM(it->data);
        // A locked item's generation is not known: it is not read either.
        if (mark != 0 && secret_item_get_locked(item)) {
            signedOutLeft = true;
        } else if (mark != 0 && generation(item) <= mark) {
            g_autoptr(GError) error = nullptr;
            if (secret_item_delete_sync(item, cancellable, &error)) {
                qCInfo(lcModel, "MMacAuthStore: removed a sign-in that was signed out of.");
            } else {
                qCWarning(lcModel, "MMacAuthStore: cannot remove a sign-in signed out of: %s",
                          reason(error));
                signedOutLeft = true;
            }
        } else if (!kept) {
            kept = item;
        }
    }
    if (mark != 0 && !signedOutLeft) {
        outcome.carriedOut = mark;
        outcome.owner = owner.key();
    }
    if (!kept) {
        if (signedOutLeft)
            qCWarning(lcModel, "MMacAuthStore: the keyring is locked; the stored credentials "
                               "cannot be read.");
        return outcome;
    }
    g_autoptr(SecretValue) value = secret_item_get_secret(kept);
    if (!value) {
        qCWarning(lcModel,
                  "MMacAuthStore: the keyring is locked; the stored credentials cannot be read.");
        return outcome;
    }
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    const std::optional<QVariantMap> map =
        MXmlPropertyList::read(QByteArray::fromRawData(bytes, int(length)));
    if (!map) {
        qCWarning(lcModel,
                  "MMacAuthStore: the stored credentials are unreadable; they are ignored.");
        return outcome;
    }
    outcome.info = *map;
    return outcome;
}

// Removes the owner's items; why one stays, or empty.
QString clearNow(const Owner &owner, GCancellable *cancellable)
{
    QString failure;
    g_autoptr(SecretService) secretService = nullptr;
    g_autolist(SecretItem) items = nullptr;
    if (!findItems(owner, SECRET_SEARCH_ALL, cancellable, &secretService, &items, &failure))
        return failure;
    if (!items) {
        qCDebug(lcModel, "MMacAuthStore::clear Nothing to clear.");
        return failure;
    }
    for (GList *it = items; it; it = it->next) {
        SecretItem *item = SECRET_ITEM(it->data);
        g_autoptr(GError) error = nullptr;
        if (secret_item_delete_sync(item, cancellable, &error))
            continue;
        qCWarning(lcModel,
                  "MMacAuthStore::clear Unable to remove authentication data from "
                  "keychain: %s",
                  reason(error));
        failure =
            secret_item_get_locked(item)
                ? words("The keyring stays locked (%1).").arg(words("unlocking was dismissed"))
                : words("The keyring refused to remove it (%1).").arg(reasonText(error));
    }
    return failure;
}

enum class JobKind { Store, Read, Clear };

struct Job
{
    ~Job()
    {
        if (cancellable)
            g_object_unref(cancellable);
    }
    Job() = default;
    Job(Job &&other) noexcept { *this = std::move(other); }
    Job &operator=(Job &&other) noexcept
    {
        std::swap(id, other.id);
        std::swap(kind, other.kind);
        std::swap(run, other.run);
        std::swap(started, other.started);
        std::swap(finished, other.finished);
        std::swap(questionShown, other.questionShown);
        std::swap(questionEnded, other.questionEnded);
        std::swap(cancellable, other.cancellable);
        return *this;
    }

    quint64 id = 0;
    JobKind kind = JobKind::Read;
    std::function<Outcome(GCancellable *)> run;
    // Called on the keyring's thread with its mutex held.
    std::function<void()> started;
    std::function<void(const Outcome &)> finished;
    std::function<void(Question)> questionShown;
    std::function<void()> questionEnded;
    GCancellable *cancellable = g_cancellable_new();
};

// The keyring's thread and what it shares with the store. The thread holds it too: one left
// behind at exit, stuck in a call that never answers, still finds it.
struct KeyringThread
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<Job> jobs;
    quint64 currentId = 0;
    JobKind currentKind = JobKind::Read;
    GCancellable *current = nullptr;
    Question question = Question::None; // the one the running call shows
    // When the running call began or last heard from the keyring, as the keyring's threads
    // saw it: a busy window's thread does not make the keyring look silent.
    std::chrono::steady_clock::time_point heard;
    QSet<quint64> givenUp; // their answers are ignored
    QString storeFailure;
    QString clearFailure;
    MMacAuthStore *receiver = nullptr; // null once the store is gone
    bool stopping = false;
    bool leftBehind = false; // the process may end before the thread does
    bool done = false;
    std::thread thread;
};

void runJobs(const std::shared_ptr<KeyringThread> &shared)
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
        if (shared->jobs.empty())
            break;
        Job job = std::move(shared->jobs.front());
        shared->jobs.pop_front();
        shared->currentId = job.id;
        shared->currentKind = job.kind;
        shared->current = job.cancellable;
        shared->heard = std::chrono::steady_clock::now();
        if (job.started)
            job.started();
        MKeyringService::Hooks hooks;
        hooks.shown = [&](Question question) {
            std::lock_guard<std::mutex> shownLock(shared->mutex);
            shared->question = question;
            if (job.questionShown)
                job.questionShown(question);
            // An unlock question heeds nothing: taking it back brings the user's keyring down,
            // and one whose keyring leaves the bus ends by itself.
            return question == Question::Unlock ? nullptr : job.cancellable;
        };
        hooks.ended = [&] {
            std::lock_guard<std::mutex> endedLock(shared->mutex);
            shared->question = Question::None;
            if (job.questionEnded)
                job.questionEnded();
        };
        MKeyringService::setHooks(&hooks);
        lock.unlock();
        const Outcome outcome = job.run(job.cancellable);
        lock.lock();
        // Whether or not the call was given up, the keyring no longer holds what was signed
        // out of. A thread left behind may end after the settings have closed: it leaves it
        // to the next launch.
        if (outcome.carriedOut != 0 && !shared->leftBehind)
            MKeyringSignOuts::carriedOut(outcome.owner, outcome.carriedOut);
        MKeyringService::setHooks(nullptr);
        shared->question = Question::None;
        shared->current = nullptr;
        shared->currentId = 0;
        if (!shared->givenUp.remove(job.id))
            job.finished(outcome);
    }
    shared->done = true;
    shared->ended.notify_all();
}

// A read of owner's credentials, as the keyring's thread runs it.
std::function<Outcome(GCancellable *)> readJob(const Owner &owner)
{
    const qint64 mark = MKeyringSignOuts::mark(owner.key());
    return [owner, mark](GCancellable *cancellable) {
        return readNow(owner, mark, cancellable);
    };
}

} // namespace
class MMacAuthStorePrivate
{
public:
    explicit MMacAuthStorePrivate(MMacAuthStore *q);

    Owner owner() const;
    // Queues a call whose outcome comes back to the store's thread.
    quint64 enqueue(JobKind kind, std::function<Outcome(GCancellable *)> run);
    // On the store's thread.
    void jobStarted(quint64 id);
    void jobFinished(quint64 id, const Outcome &outcome);
    void questionShown(quint64 id, Question question);
    void questionAnswered(quint64 id);
    void questionTimedOut();
    void silenceTimedOut();
    // The keyring sent the running call an answer: it is not silent.
    void keyringAnswered(quint64 id);
    void serviceLeft(quint64 id);
    // Gives the running call up with failure (for a store): its answer, if any, is ignored.
    void giveUp(quint64 id, const QString &failure);
    // Gives up the store and read calls still out; with shared->mutex held.
    QList<quint64> giveUpQuestionsLocked();
    // Answers a call that was given up or answered.
    void answer(quint64 id, const Outcome &outcome);
    // The running call is no longer watched: its timers stop, and a question it asked ended.
    void stopWatching();
    void endQuestion();
    void setWait(MMacAuthStore::Wait value);

    struct Pending
    {
        JobKind kind = JobKind::Clear;
        QPointer<QObject> context;
        std::function<void(const QVariantMap &)> completion;
    };

    MMacAuthStore *q_ptr;
    QString service; // empty: the main identifier
    QString root;    // empty: the base API URL
    std::shared_ptr<KeyringThread> shared = std::make_shared<KeyringThread>();
    std::unique_ptr<MKeyringBusWatch> busWatch;
    quint64 lastId = 0;
    QHash<quint64, Pending> pending; // queued calls not answered yet
    quint64 runningId = 0;           // the call the timers watch
    QTimer moment;
    QTimer silence;
    QTimer question;
    bool asking = false;
    MMacAuthStore::Wait wait = MMacAuthStore::Wait::Nothing;
};

MMacAuthStorePrivate::MMacAuthStorePrivate(MMacAuthStore *q)
    : q_ptr(q)
{
    // A call that takes this long is waited on: the line says so.
    moment.setInterval(1000);
    moment.setSingleShot(true);
    silence.setSingleShot(true);
    question.setSingleShot(true);
    QObject::connect(&moment, &QTimer::timeout, q, [this] {
        if (wait == MMacAuthStore::Wait::Nothing)
            setWait(MMacAuthStore::Wait::Answer);
    });
    QObject::connect(&silence, &QTimer::timeout, q, [this] { silenceTimedOut(); });
    QObject::connect(&question, &QTimer::timeout, q, [this] { questionTimedOut(); });
    shared->receiver = q;
    MKeyringService::prepareTypes();
    shared->thread = std::thread(runJobs, shared);
    KeyringThread *thread = shared.get();
    busWatch = std::make_unique<MKeyringBusWatch>(
        [this, thread] {
            std::lock_guard<std::mutex> lock(thread->mutex);
            if (!thread->current)
                return;
            const quint64 id = thread->currentId;
            g_cancellable_cancel(thread->current);
            if (id == 0 || !thread->receiver)
                return;
            thread->givenUp.insert(id);
            QMetaObject::invokeMethod(
                thread->receiver, [this, id] { serviceLeft(id); }, Qt::QueuedConnection);
        },
        [this, weak = std::weak_ptr<KeyringThread>(shared)] {
            const std::shared_ptr<KeyringThread> thread = weak.lock();
            if (!thread)
                return;
            std::lock_guard<std::mutex> lock(thread->mutex);
            thread->heard = std::chrono::steady_clock::now();
            const quint64 id = thread->currentId;
            if (id != 0 && thread->receiver)
                QMetaObject::invokeMethod(
                    thread->receiver, [this, id] { keyringAnswered(id); }, Qt::QueuedConnection);
        });
}

Owner MMacAuthStorePrivate::owner() const
{
    Owner value;
    if (!service.isEmpty()) {
        value.service = service.toUtf8();
    } else if (const TolvoApp *app = TolvoApp::instance()) {
        value.service = app->mainIdentifier().toUtf8();
    }
    if (!root.isEmpty()) {
        value.root = root.toUtf8();
    } else if (const TolvoApp *app = TolvoApp::instance()) {
        value.root = MMacAuthStore::rootOf(app->baseAPIURL()).toUtf8();
    }
    return value;
}

quint64 MMacAuthStorePrivate::enqueue(JobKind kind, std::function<Outcome(GCancellable *)> run)
{
    const quint64 id = ++lastId;
    KeyringThread *thread = shared.get();
    Job job;
    job.id = id;
    job.kind = kind;
    job.run = std::move(run);
    // The store is alive while it is the receiver; its queued events go with it.
    const auto post = [this, thread](std::function<void()> event) {
        if (thread->receiver)
            QMetaObject::invokeMethod(thread->receiver, std::move(event), Qt::QueuedConnection);
    };
    job.started = [this, post, id] {
        post([this, id] { jobStarted(id); });
    };
    job.questionShown = [this, post, id](Question shown) {
        post([this, id, shown] { questionShown(id, shown); });
    };
    job.questionEnded = [this, post, id] {
        post([this, id] { questionAnswered(id); });
    };
    job.finished = [this, post, thread, id, kind](const Outcome &outcome) {
        if (kind == JobKind::Store)
            thread->storeFailure = outcome.failure;
        else if (kind == JobKind::Clear)
            thread->clearFailure = outcome.failure;
        post([this, id, outcome] { jobFinished(id, outcome); });
    };
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (kind == JobKind::Store)
        shared->storeFailure.clear();
    else if (kind == JobKind::Clear)
        shared->clearFailure.clear();
    shared->jobs.push_back(std::move(job));
    shared->wake.notify_one();
    return id;
}

void MMacAuthStorePrivate::jobStarted(quint64 id)
{
    if (!pending.contains(id))
        return;
    runningId = id;
    moment.start();
    silence.start(silenceMs());
}

void MMacAuthStorePrivate::jobFinished(quint64 id, const Outcome &outcome)
{
    if (id == runningId)
        stopWatching();
    answer(id, outcome);
}

void MMacAuthStorePrivate::questionShown(quint64 id, Question shown)
{
    if (id != runningId)
        return;
    moment.stop();
    silence.stop();
    asking = true;
    qCInfo(lcModel, "MMacAuthStore: the keyring asks the user a question (%s).",
           shown == Question::Unlock ? "unlock" : "new keyring");
    emit q_ptr->questionAsked();
    setWait(shown == Question::Unlock ? MMacAuthStore::Wait::Unlock
                                      : MMacAuthStore::Wait::NewKeyring);
    question.start(MMacAuthStore::questionTimeout());
}

void MMacAuthStorePrivate::questionAnswered(quint64 id)
{
    if (id != runningId)
        return;
    question.stop();
    endQuestion();
    setWait(MMacAuthStore::Wait::Nothing);
    moment.start();
    silence.start(silenceMs());
}

void MMacAuthStorePrivate::questionTimedOut()
{
    if (wait == MMacAuthStore::Wait::Unlock) {
        // Taking an unlock question back brings some keyrings down: the user answers it.
        qCInfo(lcModel,
               "MMacAuthStore: the keyring's unlock question was not answered within %d ms; "
               "it is left to the user.",
               MMacAuthStore::questionTimeout());
        return;
    }
    qCWarning(lcModel,
              "MMacAuthStore: the keyring's question was not answered within %d ms; "
              "the call is given up.",
              MMacAuthStore::questionTimeout());
    giveUp(runningId, words("The keyring asked a question that was not answered."));
}

void MMacAuthStorePrivate::silenceTimedOut()
{
    const int bound = silenceMs();
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        // A question is shown: its own event is on its way.
        if (shared->question != Question::None)
            return;
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - shared->heard);
        if (since.count() < bound) {
            silence.start(bound - int(since.count()));
            return;
        }
    }
    qCWarning(lcModel,
              "MMacAuthStore: the keyring has not answered within %d ms; the call is "
              "given up.",
              bound);
    giveUp(runningId, words("The keyring did not answer."));
}

void MMacAuthStorePrivate::keyringAnswered(quint64 id)
{
    if (id == runningId && silence.isActive())
        silence.start(silenceMs());
}

void MMacAuthStorePrivate::serviceLeft(quint64 id)
{
    // A question still watched for a call a sign-out gave up is gone with the keyring.
    if (!pending.contains(id)) {
        if (id == runningId)
            stopWatching();
        return;
    }
    qCWarning(lcModel, "MMacAuthStore: the keyring left the session bus; the call is given up.");
    Outcome outcome;
    const JobKind kind = pending.value(id).kind;
    if (kind != JobKind::Read) {
        outcome.failure = words("The keyring stopped before it answered.");
        std::lock_guard<std::mutex> lock(shared->mutex);
        (kind == JobKind::Store ? shared->storeFailure : shared->clearFailure) = outcome.failure;
    }
    if (id == runningId)
        stopWatching();
    answer(id, outcome);
}

void MMacAuthStorePrivate::giveUp(quint64 id, const QString &failure)
{
    runningId = 0;
    moment.stop();
    silence.stop();
    question.stop();
    if (!pending.contains(id))
        return;
    Outcome outcome;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->currentId == id) {
            g_cancellable_cancel(shared->current);
            shared->givenUp.insert(id);
        }
        const JobKind kind = pending.value(id).kind;
        if (kind != JobKind::Read) {
            outcome.failure = failure;
            (kind == JobKind::Store ? shared->storeFailure : shared->clearFailure) = failure;
        }
    }
    endQuestion();
    setWait(MMacAuthStore::Wait::Nothing);
    answer(id, outcome);
}

QList<quint64> MMacAuthStorePrivate::giveUpQuestionsLocked()
{
    QList<quint64> ids;
    for (auto it = shared->jobs.begin(); it != shared->jobs.end();) {
        // A clear still matters; a read that waits in authInfo() is its caller's to end.
        if (it->kind == JobKind::Clear || it->id == 0) {
            ++it;
            continue;
        }
        ids.append(it->id);
        it = shared->jobs.erase(it);
    }
    if (shared->current && shared->currentId != 0 && shared->currentKind != JobKind::Clear) {
        g_cancellable_cancel(shared->current);
        shared->givenUp.insert(shared->currentId);
        ids.append(shared->currentId);
    }
    return ids;
}

void MMacAuthStorePrivate::answer(quint64 id, const Outcome &outcome)
{
    const Pending call = pending.take(id);
    if (call.kind == JobKind::Store) {
        emit q_ptr->storeFinished();
    } else if (call.kind == JobKind::Clear) {
        emit q_ptr->clearFinished();
    } else if (call.kind == JobKind::Read && call.completion && call.context) {
        const auto completion = call.completion;
        const QVariantMap info = outcome.info;
        if (call.context->thread() == QThread::currentThread())
            completion(info);
        else
            QMetaObject::invokeMethod(
                call.context, [completion, info] { completion(info); }, Qt::QueuedConnection);
    }
}

void MMacAuthStorePrivate::stopWatching()
{
    runningId = 0;
    moment.stop();
    silence.stop();
    question.stop();
    endQuestion();
    setWait(MMacAuthStore::Wait::Nothing);
}

void MMacAuthStorePrivate::endQuestion()
{
    if (std::exchange(asking, false))
        emit q_ptr->questionEnded();
}

void MMacAuthStorePrivate::setWait(MMacAuthStore::Wait value)
{
    if (std::exchange(wait, value) != value)
        emit q_ptr->waitChanged();
}

MMacAuthStore::MMacAuthStore()
    : d_ptr(new MMacAuthStorePrivate(this))
{}

MMacAuthStore::MMacAuthStore(const QString &service, const QString &root)
    : d_ptr(new MMacAuthStorePrivate(this))
{
    d_ptr->service = service;
    d_ptr->root = root;
}

MMacAuthStore::~MMacAuthStore()
{
    Q_D(MMacAuthStore);
    using namespace std::chrono_literals;
    std::shared_ptr<KeyringThread> shared = d->shared;
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->receiver = nullptr;
    shared->stopping = true;
    const auto unlockShown = [&] {
        return shared->question == Question::Unlock;
    };
    // A keyring that does not answer, or a new keyring's question nobody will see the end of,
    // is not waited for. An unlock question never heeds this.
    if (d->wait != Wait::Nothing && !unlockShown() && shared->current)
        g_cancellable_cancel(shared->current);
    shared->wake.notify_all();
    const auto done = [&] {
        return shared->done || unlockShown();
    };
    bool leave = false;
    if (!shared->ended.wait_for(lock, 3s, done)) {
        qCWarning(lcModel, "MMacAuthStore: the keyring does not answer; its calls are given up.");
        d->giveUpQuestionsLocked();
        if (shared->current)
            g_cancellable_cancel(shared->current);
        leave = !shared->ended.wait_for(lock, 2s, done);
    }
    if (unlockShown()) {
        // Its answer, whenever it comes, goes nowhere; the process may end without it.
        qCInfo(lcModel, "MMacAuthStore: the keyring's unlock question is left to the user.");
        leave = true;
    } else if (leave) {
        // Stuck in a call that ignores cancelling: the process ends without it.
        qCWarning(lcModel, "MMacAuthStore: leaving the keyring's thread behind.");
    }
    shared->leftBehind = leave;
    lock.unlock();
    d->busWatch.reset();
    if (leave)
        shared->thread.detach();
    else
        shared->thread.join();
}

void MMacAuthStore::storeAuthInfo(const QVariantMap &info)
{
    Q_D(MMacAuthStore);
    QVariantMap kept = info;
    kept.remove(QLatin1String(PasswordKey));
    const std::optional<QByteArray> data = MXmlPropertyList::write(kept);
    if (!data) {
        qCWarning(lcModel,
                  "MMacAuthStore: the credentials hold a value that cannot be stored; nothing was "
                  "written.");
        return;
    }
    const Owner owner = d->owner();
    const QByteArray account = kept.value(QLatin1String(UsernameKey)).toString().toUtf8();
    const qint64 signIn = MKeyringSignOuts::nextGeneration(owner.key());
    const quint64 id = d->enqueue(
        JobKind::Store, [owner, account, data = *data, signIn](GCancellable *cancellable) {
            return Outcome{{}, storeNow(owner, account, data, signIn, cancellable), 0, {}};
        });
    d->pending.insert(id, {JobKind::Store, nullptr, nullptr});
}

QVariantMap MMacAuthStore::authInfo()
{
    Q_D(MMacAuthStore);
    auto promise = std::make_shared<std::promise<QVariantMap>>();
    std::future<QVariantMap> answer = promise->get_future();
    Job job;
    job.kind = JobKind::Read;
    job.run = readJob(d->owner());
    job.finished = [promise](const Outcome &outcome) {
        promise->set_value(outcome.info);
    };
    {
        std::lock_guard<std::mutex> lock(d->shared->mutex);
        d->shared->jobs.push_back(std::move(job));
        d->shared->wake.notify_one();
    }
    return answer.get();
}

void MMacAuthStore::readAuthInfo(QObject *context,
                                 std::function<void(const QVariantMap &info)> completion)
{
    Q_D(MMacAuthStore);
    const quint64 id = d->enqueue(JobKind::Read, readJob(d->owner()));
    d->pending.insert(id, {JobKind::Read, context, std::move(completion)});
}

void MMacAuthStore::clear()
{
    Q_D(MMacAuthStore);
    QList<quint64> givenUp;
    {
        std::lock_guard<std::mutex> lock(d->shared->mutex);
        givenUp = d->giveUpQuestionsLocked();
    }
    // An unlock question is not taken back: still shown, answering it now lets the sign-out
    // go ahead, and it is watched until it ends.
    if (givenUp.contains(d->runningId) && d->wait != Wait::Unlock)
        d->stopWatching();
    // Stores that no longer matter end unsaid; reads answer that nothing is stored.
    for (const quint64 id : givenUp) {
        if (d->pending.value(id).kind == JobKind::Store)
            d->pending.remove(id);
        else
            d->answer(id, {});
    }
    const Owner owner = d->owner();
    // Recorded first: whatever the keyring does, what was kept so far is never used again.
    const qint64 mark = MKeyringSignOuts::signOut(owner.key());
    const quint64 id = d->enqueue(JobKind::Clear, [owner, mark](GCancellable *cancellable) {
        Outcome outcome;
        outcome.failure = clearNow(owner, cancellable);
        if (outcome.failure.isEmpty()) {
            outcome.carriedOut = mark;
            outcome.owner = owner.key();
        }
        return outcome;
    });
    d->pending.insert(id, {JobKind::Clear, nullptr, nullptr});
    // A question still shown now serves the sign-out.
    if (d->wait != Wait::Nothing)
        emit waitChanged();
}

QString MMacAuthStore::storeFailure() const
{
    Q_D(const MMacAuthStore);
    std::lock_guard<std::mutex> lock(d->shared->mutex);
    return d->shared->storeFailure;
}

QString MMacAuthStore::clearFailure() const
{
    Q_D(const MMacAuthStore);
    std::lock_guard<std::mutex> lock(d->shared->mutex);
    return d->shared->clearFailure;
}

bool MMacAuthStore::isClearing() const
{
    Q_D(const MMacAuthStore);
    return std::any_of(
        d->pending.cbegin(), d->pending.cend(),
        [](const MMacAuthStorePrivate::Pending &call) { return call.kind == JobKind::Clear; });
}

MMacAuthStore::Wait MMacAuthStore::waiting() const
{
    return d_func()->wait;
}

MMacAuthStore::Call MMacAuthStore::waitingCall() const
{
    Q_D(const MMacAuthStore);
    if (isClearing())
        return Call::Clear;
    const auto running = d->pending.constFind(d->runningId);
    if (running == d->pending.cend())
        return Call::Read;
    return running->kind == JobKind::Store   ? Call::Store
           : running->kind == JobKind::Clear ? Call::Clear
                                             : Call::Read;
}

bool MMacAuthStore::isAsking() const
{
    return d_func()->asking;
}

int MMacAuthStore::questionTimeout()
{
    bool ok = false;
    const int milliseconds = qEnvironmentVariableIntValue("LUMARIN_KEYRING_QUESTION_MS", &ok);
    return ok && milliseconds > 0 ? milliseconds : 2 * 60 * 1000;
}

QString MMacAuthStore::builtInRoot()
{
    static const QString root = [] {
        const QString apiRoot = QStringLiteral(LUMARIN_BUILT_IN_API_URL);
        return apiRoot.isEmpty() ? QString() : rootOf(QUrl(apiRoot + QStringLiteral("/api/v1")));
    }();
    return root;
}

QString MMacAuthStore::rootOf(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https")  ? 443
                              : scheme == QLatin1String("http") ? 80
                                                                : -1);
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QStringLiteral("%1://%2:%3%4")
        .arg(scheme, url.host(QUrl::FullyEncoded).toLower(), QString::number(port), path);
}
