// The cache check: asks the service which cached objects changed or went while away.
#include "mobjectsvirtualfilesystem.h"
#include "mobjectsvirtualfilesystem_p.h"

#include "corelogging.h"
#include "mactionrequest.h"
#include "mjsonrequestmanager.h"
#include "mnetworkreply.h"
#include "tolvoprocess.h"

#include <QDebug>

namespace {

// The check's retry delay doubles between these bounds.
constexpr int FirstCheckRetryDelay = 1000;
constexpr int LastCheckRetryDelay = 30000;

// The service answers "deleted" entries with an object, or with something empty for a path
// it never knew.
bool isEmptyValue(const QVariant &value)
{
    if (value.isNull())
        return true;
    // Only a null value or an empty string, map or list counts as empty; any other type, even a
    // zero number, counts as a value.
    switch (value.type()) {
    case QVariant::String:
        return value.toString().isEmpty();
    case QVariant::Map:
        return value.toMap().isEmpty();
    case QVariant::List:
        return value.toList().isEmpty();
    default:
        return false;
    }
}

} // namespace

void MObjectsVirtualFileSystemPrivate::scheduleCheck()
{
    Q_Q(MObjectsVirtualFileSystem);
    // While a retry is already waiting, further failures neither add a timer nor double the delay
    // again.
    if (checkRetryTimerId)
        return;
    // From 0 the doubled value 0 is raised to 1000; later retries wait 2000, 4000, 8000 and 16000,
    // then 32000 is capped to 30000 for every retry after that.
    checkRetryDelay = qBound(FirstCheckRetryDelay, checkRetryDelay * 2, LastCheckRetryDelay);
    checkRetryTimerId = q->startTimer(checkRetryDelay, Qt::CoarseTimer);
}

void MObjectsVirtualFileSystem::sendCheckRequest()
{
    Q_D(MObjectsVirtualFileSystem);
    const QStringList keys = indexedPaths();
    // With nothing indexed, nothing is sent and no retry is scheduled.
    if (keys.isEmpty())
        return;
    bool ok = false;
    const MNetworkRequest request =
        mActionRequest(QVariant(keys), Tolvo::ObjectsMetadata, QVariant(), &ok, true);
    if (!ok) {
        // Sent again when asked again, not in a loop while nobody is signed in.
        qCWarning(lcCoreCache, "MObjectsVirtualFileSystemPrivate::sendCheckRequest: not signed in");
        return;
    }
    d->jsonManager->sendRequest(request);
}

void MObjectsVirtualFileSystem::responseObjectReadySlot(const QVariant &responseObject,
                                                        const MNetworkRequest &,
                                                        const MNetworkReply &reply)
{
    Q_D(MObjectsVirtualFileSystem);
    // Any status but 200 counts as a failure and schedules a retry after the growing delay.
    if (reply.statusCode() != 200) {
        qCWarning(lcCoreCache,
                  "MObjectsVirtualFileSystemPrivate::responseObjectReadySlot cannot check for "
                  "objects. Trying again...");
        d->scheduleCheck();
        return;
    }
    // A success resets the backoff, so the next failure waits 1 s again.
    d->checkRetryDelay = 0;
    const QVariantMap body = responseObject.toMap();
    const QVariantMap objects = body.value(QStringLiteral("objects")).toMap();
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        const MStorageObject object(it.value().toMap());
        if (!object.isValid()) {
            qCWarning(lcCoreCache)
                << "MObjectsVirtualFileSystemPrivate::responseObjectReadySlot: Invalid "
                   "object:"
                << it.value().toMap();
            continue;
        }
        if ((object.type() == MStorageObject::Directory))
            continue;
        qCDebug(lcCoreCache) << "[MObjectsVFS : Debug] Object" << object.fullPath() << "remote hash"
                             << object.contentHash();
        // The content hash passes through hashFromHex, so a missing or short one is compared as a
        // zero-padded 16-byte hash.
        expireObject(object.fullPath(), MFSINode::hashFromHex(object.contentHash()));
    }
    MObjectsVirtualFileSystemPrivate::Events events;
    {
        // Changes are gathered into events under the lock and emitted only after it is released,
        // since the connected slots call back into the cache.
        QMutexLocker locker(&d->mutex);
        const QVariantMap deleted = body.value(QStringLiteral("deleted")).toMap();
        for (auto it = deleted.constBegin(); it != deleted.constEnd(); ++it) {
            if (isEmptyValue(it.value())) {
                // The service lost it: the local copy is offered for upload again.
                const QString key = d->shadowPath(d->remoteKey(it.key()));
                const auto entry = d->index.find(key);
                // Not from another file put in the copy's place.
                if (!key.isEmpty() && entry != d->index.end() &&
                    d->isCopyLocked(d->localPath(key), &*entry)) {
                    // The staging list holds "/" + key; the contains test keeps a key from being
                    // queued twice.
                    if (!d->stagingObjects.contains(d->listEntry(key)))
                        d->stagingObjects.append(d->listEntry(key));
                    events.staged = true;
                }
                continue;
            }
            const MStorageObject object(it.value().toMap());
            if (!object.isValid()) {
                qCWarning(lcCoreCache)
                    << "MObjectsVirtualFileSystemPrivate::responseObjectReadySlot: "
                       "Invalid object:"
                    << it.value().toMap();
                continue;
            }
            // An empty key is a path outside the working copy and is skipped, like one that is not
            // indexed.
            const QString key = d->shadowPath(d->remoteKey(object.fullPath()));
            const auto entry = d->index.constFind(key);
            if (key.isEmpty() || entry == d->index.constEnd())
                continue;
            // A consolidated copy holds only what the service deleted, so it is dropped from the
            // index and deleted from disk without the bin; an unconsolidated one holds an unsent
            // edit and is kept.
            if (entry->isConsolidated())
                d->removeLocked(object.fullPath(), false, false, false, &events);
            else
                qCDebug(lcCoreCache) << "Staging object" << object.fullPath() << "removed upstream";
        }
        // Called even when nothing changed; it writes the index now or after the hold-back period.
        d->indexChangedLocked();
    }
    d->emitEvents(events);
}

void MObjectsVirtualFileSystem::decodeErrorSlot(const MNetworkRequest &, const QByteArray &,
                                                const MNetworkReply &)
{
    Q_D(MObjectsVirtualFileSystem);
    qCDebug(lcCoreCache, "MObjectsVirtualFileSystemPrivate::decodeErrorSlot");
    // A reply that cannot be decoded is retried with the same backoff as a failed status.
    d->scheduleCheck();
}
