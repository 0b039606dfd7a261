/*
 * Keeps local copies of remote objects in the virtual file system cache: it downloads them, opens
 * them in applications, uploads edited copies back and keeps the cached flags in the listings
 * cache in step. To open an object, the code first looks in the vfs, then in the listings cache.
 * Failing both, it queues the object under its folder and sends an internal listing.
 * openPendingObjects, given that folder, then retries the opens without listing again. cacheObject
 * records each download in cachingDownloads and excludes its path from the vfs until
 * handleCacheTransferCompletion indexes the file and serves any open waiting in pendingOpenUrls.
 * Uploads from consolidateObject and objectsAddedToCache return through the completion handlers,
 * which index the hash the service committed.
 */
#include "mobjectsmanager.h"
#include "mobjectsmanager_p.h"

#include "corelogging.h"
#include "mactionrequest.h"
#include "mjsonrequestmanager.h"
#include "mobjectsender.h"
#include "mobjectsvirtualfilesystem.h"
#include "tolvoprocess.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

// Deduplicates by normalised folder key: while a listing of the same folder is pending, it adds
// nothing and still returns true, so true means a listing is on its way. It returns false only
// when mActionRequest refuses to build the request.
bool MObjectsManagerPrivate::sendInternalListing(const QString &directory)
{
    const QString key = remotePath(directory);
    if (pendingListings.contains(key))
        return true;
    bool ok = false;
    const MNetworkRequest request =
        mActionRequest(QVariant(directory), Tolvo::ListObjects, QVariant(), &ok, true);
    if (!ok) {
        qCWarning(lcCoreObjects) << "(MObjectsManager) Listing of" << directory
                                 << "not sent: not signed in, or its path was refused.";
        return false;
    }
    // The entry pairs the request manager's handle with an empty second member; openPendingObjects
    // builds the same key with remotePath.
    pendingListings.insert(key, {jsonManager->sendRequest(request), {}});
    return true;
}

// Does nothing without a sender or vfs, for a path the vfs maps to no local file, or while a
// download of the same remote path is already running.
void MObjectsManager::cacheObject(const QString &path)
{
    Q_D(MObjectsManager);
    if (!d->sender || !d->vfs)
        return;
    const QString remote = MObjectsManagerPrivate::remotePath(path);
    const QString local = d->vfs->localPath(remote);
    if (local.isEmpty()) {
        qCWarning(lcCoreObjects) << "(MObjectsManager) Not caching a path outside the cache:"
                                 << path;
        return;
    }
    if (d->cachingDownloads.contains(remote))
        return;
    // The listed object goes with the request so the download is checked against it, and it
    // becomes the fallback object in handleCacheTransferCompletion.
    MStorageObject object;
    if (!d->listingsCache.containsObject(remote, &object)) {
        // Listing its folder first is the caller's part; without the object the download
        // could not be checked.
        qCWarning(lcCoreObjects) << "(MObjectsManager) Not caching an object that is not listed:"
                                 << remote;
        return;
    }
    MObjectTransferRequest request(remote, local, Tolvo::Download);
    request.setMode(Tolvo::MakeParentDirectories);
    request.setOverwriteStrategy(Tolvo::TruncateExisting);
    request.setAction(Tolvo::DownloadToCache);
    request.setStorageObject(object);

    // A copy the vfs holds but reports as expired is downloaded again; a fresh one gets a
    // completed transfer at once, sized from the local file, with true as transferFinished's
    // second argument.
    bool expired = false;
    if (d->vfs->containsObject(remote, nullptr, &expired) && !expired) {
        MObjectTransfer transfer;
        transfer.setState(MObjectTransfer::Completed);
        transfer.setTransferRequest(request);
        transfer.setStorageObject(object);
        const qint64 size = QFileInfo(local).size();
        transfer.setTotalBytes(size);
        transfer.setTransferredBytes(size);
        emit transferFinished(transfer, true);
        return;
    }
    // Recorded and excluded before scheduling, so the file being written is not taken for a local
    // change; handleCacheTransferCompletion includes the path again on failure or when indexing
    // fails.
    d->cachingDownloads.insert(remote, local);
    d->vfs->excludePaths({remote});
    d->sender->scheduleTransfer(request);
}

// Without force, an object the vfs does not hold is skipped, and a consolidated copy gets a
// synthetic completion from objectConsolidatedSlot instead of an upload. With force the upload is
// always scheduled, with ForceUpload added to the mode.
void MObjectsManager::consolidateObject(const QString &path, bool force)
{
    Q_D(MObjectsManager);
    if (!d->sender || !d->vfs)
        return;
    const QString remote = MObjectsManagerPrivate::remotePath(path);
    const QString local = d->vfs->localPath(remote);
    if (local.isEmpty())
        return;
    bool consolidated = false;
    const bool cached = d->vfs->containsObject(remote, &consolidated);
    if (!force) {
        if (!cached)
            return;
        if (consolidated) {
            objectConsolidatedSlot(remote);
            return;
        }
    }
    MObjectTransferRequest request(local, remote, Tolvo::Upload);
    request.setAction(Tolvo::UploadCachedObject);
    Tolvo::TransferMode mode = Tolvo::SynchronisingUpload;
    if (force)
        mode |= Tolvo::ForceUpload;
    request.setMode(mode);
    request.setBaseHash(d->vfs->indexedHash(remote).toLatin1());
    d->sender->scheduleTransfer(request);
}

void MObjectsManager::openObject(const QString &path, const QUrl &appUrl)
{
    d_func()->openObject(path, appUrl, true);
}

// mayList is false only from openPendingObjects, so an object missing from a fresh listing fails
// with RemoteNotFound instead of listing its folder again.
void MObjectsManagerPrivate::openObject(const QString &path, const QUrl &appUrl, bool mayList)
{
    Q_Q(MObjectsManager);
    if (!vfs)
        return;
    const QString remote = remotePath(path);
    // Already cached: it is opened at once, pendingOpenUrls is left untouched, and one of two
    // signals reports the outcome.
    if (vfs->containsObject(remote)) {
        if (vfs->openObject(remote, appUrl))
            emit q->objectOpened(remote, vfs->localPath(remote));
        else
            emit q->objectCacheError(remote, Tolvo::ObjectCacheError);
        return;
    }
    // Stored before any branch, so handleCacheTransferCompletion can open the object once a
    // download completes.
    pendingOpenUrls.insert(remote, appUrl);
    // Listed but not cached: the download's completion serves the stored URL, and so does an
    // already running download of the same path.
    if (listingsCache.containsObject(remote)) {
        q->cacheObject(remote);
        return;
    }
    if (!mayList) {
        // Listed just now and not there: asking again would only loop.
        qCWarning(lcCoreObjects)
            << "(MObjectsManager) Cannot open an object its folder does not hold:" << remote;
        pendingOpenUrls.remove(remote);
        emit q->objectCacheError(remote, Tolvo::RemoteNotFound);
        return;
    }
    // Example: remote "/docs/a.txt" gives folder "/docs", under which the path is queued once.
    const QString directory = QFileInfo(remote).path();
    QStringList &waiting = pendingOpens[directory];
    if (!waiting.contains(remote))
        waiting.append(remote);
    // If the listing cannot be sent, the queued path and its URL are removed before the error is
    // emitted, so no open fires later.
    if (!sendInternalListing(directory)) {
        waiting.removeAll(remote);
        pendingOpenUrls.remove(remote);
        emit q->objectCacheError(remote, Tolvo::ObjectCacheError);
    }
}

// Both queues for the folder are taken out, so each entry is handled once. Opens are retried with
// mayList false, and queued refreshes download only objects that the listing now holds.
void MObjectsManagerPrivate::openPendingObjects(const QString &directory)
{
    Q_Q(MObjectsManager);
    const QString key = remotePath(directory);
    // The queue is removed before the loop, and openObject with mayList false never adds to it.
    const QStringList waiting = pendingOpens.take(key);
    for (const QString &path : waiting)
        openObject(path, pendingOpenUrls.value(path), false);
    // Not listed even now: the object is gone, and its live update removes the copy.
    for (const QString &path : pendingRefreshes.take(key)) {
        if (listingsCache.containsObject(path))
            q->cacheObject(path);
    }
}

// Returns false without a vfs, or when the vfs lacks the object and force is false; otherwise it
// returns true whatever removeObject does.
bool MObjectsManager::uncacheObject(const QString &path, bool force)
{
    Q_D(MObjectsManager);
    if (!d->vfs || (!d->vfs->containsObject(path) && !force))
        return false;
    d->vfs->removeObject(MObjectsManagerPrivate::remotePath(path), false, false);
    return true;
}

// Only a path the vfs holds yields a non-empty result.
QString MObjectsManager::localCopyPath(const QString &path) const
{
    Q_D(const MObjectsManager);
    if (!d->vfs || !d->vfs->containsObject(path))
        return QString();
    return d->vfs->localPath(path);
}

// The local file is the upload's source or the download's destination. There are four cases: a
// completed upload, a completed download, an upload that did not complete and a download that did
// not complete.
void MObjectsManagerPrivate::handleCacheTransferCompletion(const MObjectTransfer &transfer)
{
    Q_Q(MObjectsManager);
    const MObjectTransferRequest request = transfer.transferRequest();
    const bool upload = request.direction() == Tolvo::Upload;
    const QString local = upload ? request.sourcePath() : request.destinationPath();
    if (transfer.state() == MObjectTransfer::Completed && upload) {
        // The hash the service committed, not the file's current one: an edit saved during
        // the upload is then staged rather than taken for uploaded.
        QString hash = transfer.storageObject().contentHash();
        // The engine's final hash stands in when the returned object carries none; with neither,
        // addObject reads the file itself.
        if (hash.isEmpty())
            hash = QString::fromLatin1(transfer.finalHash());
        const bool indexed =
            hash.isEmpty() ? vfs->addObject(local, true) : vfs->addUploadedObject(local, hash);
        if (!indexed)
            qCWarning(lcCoreObjects)
                << "Cannot register cached object in index:" << vfs->shadowPath(local);
    } else if (transfer.state() == MObjectTransfer::Completed) {
        // The object the service returned is preferred; the request's listed object is the
        // fallback.
        MStorageObject object = transfer.storageObject();
        if (!object.isValid())
            object = request.storageObject();
        // The listing is marked cached before indexing and is not reverted if indexing fails.
        object.setCached(true);
        listingsCache.updateObject(object, false);
        // The engine verified the file against this object's hash: no need to read it again.
        if (!vfs->addObject(object, true)) {
            qCWarning(lcCoreObjects)
                << "Cannot register cached object in index:" << vfs->shadowPath(local);
            // On failure, the path excluded by cacheObject is watched again and no waiting open is
            // served.
            vfs->includePaths({request.sourcePath()});
            return;
        }
        // For a download the request's source is the remote path.
        const QString remote = remotePath(request.sourcePath());
        if (pendingOpenUrls.contains(remote)) {
            const QUrl appUrl = pendingOpenUrls.take(remote);
            // The object is now in the vfs, so this call opens it directly without listing.
            q->openObject(remote, appUrl);
        }
    } else if (upload) {
        // Failed, cancelled or expired: watched again, and staged anew when it was saved while
        // being sent.
        vfs->recheckObject(local);
    } else {
        vfs->includePaths({request.sourcePath()});
    }
}

// A file moved into the cache by an upload is indexed unconsolidated; the service's commit
// consolidates it. Failed, it stays staged for the next start rather than claiming a copy
// the service never got.
void MObjectsManagerPrivate::handleUploadIntoCacheCompletion(const MObjectTransfer &transfer)
{
    const MObjectTransferRequest request = transfer.transferRequest();
    if (request.direction() != Tolvo::Upload || transfer.state() != MObjectTransfer::Completed)
        return;
    // cleanPath collapses "..", so a path that climbs out of the cache cannot pass the prefix
    // test; with fileSystemPath "/c" the prefix is "/c/objects/".
    const QString local = QDir::cleanPath(request.sourcePath());
    // Only a file inside the cache: any other local path would read as a remote one.
    if (!local.startsWith(vfs->fileSystemPath() + QStringLiteral("/objects/")))
        return;
    const QString key = vfs->shadowPath(local);
    // The vfs is queried with a slash put before the shadow key.
    if (key.isEmpty() || !vfs->containsObject(QLatin1Char('/') + key))
        return;
    QString hash = transfer.storageObject().contentHash();
    if (hash.isEmpty())
        hash = QString::fromLatin1(transfer.finalHash());
    if (hash.isEmpty() ? !vfs->addObject(local, true) : !vfs->addUploadedObject(local, hash))
        qCWarning(lcCoreObjects) << "Cannot register cached object in index:" << key;
}

void MObjectsManagerPrivate::listUploaded(const MObjectTransfer &transfer)
{
    const MStorageObject object = transfer.storageObject();
    // Only a completed upload with a valid returned object updates the listing.
    if (transfer.transferRequest().direction() != Tolvo::Upload ||
        transfer.state() != MObjectTransfer::Completed || !object.isValid())
        return;
    // The views show the file as its upload ends; the live update that reports it comes
    // later, and meanwhile the folder's count in its parent's listing would lag behind them.
    listingsCache.updateObject(withCacheState(object), false);
}

// Sends nothing. It emits a completed synchronising upload sized from the local file, with false
// as transferFinished's second argument.
void MObjectsManager::objectConsolidatedSlot(const QString &path)
{
    Q_D(MObjectsManager);
    const QString remote = MObjectsManagerPrivate::remotePath(path);
    const QString local = d->vfs->localPath(remote);
    MObjectTransferRequest request(local, remote, Tolvo::Upload);
    request.setAction(Tolvo::UploadCachedObject);
    request.setMode(Tolvo::SynchronisingUpload);
    MObjectTransfer transfer;
    transfer.setTransferRequest(request);
    const qint64 size = QFileInfo(local).size();
    transfer.setTotalBytes(size);
    transfer.setTransferredBytes(size);
    transfer.setState(MObjectTransfer::Completed);
    emit transferFinished(transfer, false);
}

void MObjectsManager::objectExpiredSlot(const QString &path, bool consolidated)
{
    // An unconsolidated copy is uploaded; a consolidated one is downloaded again through
    // refreshExpiredCopy.
    if (!consolidated) {
        consolidateObject(path, false);
        return;
    }
    // Later: whoever expired the copy (a live update, the cache check) puts the object as it
    // now is into the listing first, and the download is checked against that.
    const QString remote = MObjectsManagerPrivate::remotePath(path);
    // The remote path is captured by value, since the call runs after this method returns.
    QMetaObject::invokeMethod(
        this, [this, remote] { d_func()->refreshExpiredCopy(remote); }, Qt::QueuedConnection);
}

// Downloads at once if the object is listed. Otherwise it queues the object under its folder for
// openPendingObjects.
void MObjectsManagerPrivate::refreshExpiredCopy(const QString &remote)
{
    Q_Q(MObjectsManager);
    if (listingsCache.containsObject(remote)) {
        q->cacheObject(remote);
        return;
    }
    const QString directory = QFileInfo(remote).path();
    QStringList &waiting = pendingRefreshes[directory];
    if (waiting.contains(remote))
        return;
    waiting.append(remote);
    // Only the folder's first queued path sends the listing, and later ones wait on it; if sending
    // fails, the whole queue for that folder is dropped.
    if (waiting.size() == 1 && !sendInternalListing(directory))
        pendingRefreshes.remove(directory);
}

void MObjectsManager::objectsNeedConsolidation()
{
    Q_D(MObjectsManager);
    // The vfs's staging list is drained; consolidateObject without force skips paths the vfs no
    // longer holds.
    const QStringList paths = d->vfs->takeStagingObjects();
    for (const QString &path : paths)
        consolidateObject(path, false);
}

void MObjectsManager::objectsAddedToCache(const QStringList &paths, bool external)
{
    Q_D(MObjectsManager);
    // Only additions made from outside are uploaded.
    if (!external || !d->sender)
        return;
    for (const QString &local : paths) {
        const QString key = d->vfs->shadowPath(local);
        // Paths with no shadow key are skipped; folders go through transferDirectory, and files
        // get one upload each.
        if (key.isEmpty())
            continue;
        const QString remote = MObjectsManagerPrivate::remotePath(key);
        MObjectTransferRequest request(local, remote, Tolvo::Upload);
        if (QFileInfo(local).isDir()) {
            d->transferDirectory(request, Tolvo::UploadCachedObject, remote);
        } else {
            request.setAction(Tolvo::UploadCachedObject);
            d->sender->scheduleTransfer(request);
        }
    }
}

void MObjectsManager::objectRemovedFromCache(const QString &path, bool external)
{
    Q_D(MObjectsManager);
    const QString remote = MObjectsManagerPrivate::remotePath(path);
    // A removal made outside deletes the remote object as well.
    if (external) {
        qCDebug(lcCoreObjects) << "MObjectsManager:" << remote
                               << "removed from cache externally: deleting...";
        deleteObjects({remote}, QVariant());
        return;
    }
    // An internal removal only clears cached flags in the listing, emitting objectUncached for
    // each file.
    MStorageObject object;
    if (!d->listingsCache.containsObject(remote, &object) || !object.isValid())
        return;
    if (object.type() != MStorageObject::Directory) {
        object.setCached(false);
        d->listingsCache.updateObject(object, false);
        emit objectUncached(object);
        return;
    }
    // For a folder, only children present in the listing are reached: subfolders recurse, and
    // files are uncached. The folder itself is neither updated nor emitted.
    const MStorageObjectList children = d->listingsCache.objects(object.fullPath());
    for (MStorageObject child : children) {
        if (child.type() == MStorageObject::Directory) {
            objectRemovedFromCache(child.fullPath(), false);
        } else {
            child.setCached(false);
            d->listingsCache.updateObject(child, false);
            emit objectUncached(child);
        }
    }
}
