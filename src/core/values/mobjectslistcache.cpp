/*
 * Implements the directory listing cache: a QMap from cleaned directory paths to Listing records,
 * all guarded by one mutex. Reads clean the path, take the time from the clock before locking,
 * then look up the listing. Writes stamp the listing with the clock and, after a change to which
 * names a listing holds, refresh the children count in the parent's entry through countChildren.
 * Removal leaves holes that are later compacted. Dropping a directory removes every listing whose
 * key lies under it, found as one contiguous range of the ordered map.
 */
#include "mobjectslistcache.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <utility>

namespace {

// The listing an object belongs to. Cleaning lets "/Docs/" and "Docs" meet the "/Docs" of
// lookups; an object without a base path belongs to no listing.
QString directoryKey(const MStorageObject &object)
{
    const QString basePath = object.basePath();
    return basePath.isEmpty() ? QString() : QDir::cleanPath(QLatin1Char('/') + basePath);
}

} // namespace

// Rebuilds every index from scratch, so it also compacts: holes are cleared and positions
// renumbered. When a label repeats, positions keeps its first slot and repeatsNames records that
// another exists; with labels a, b, a, positions becomes {a:0, b:1}.
void MObjectsListCache::Listing::assign(const QList<MStorageObject> &objects)
{
    entries = objects;
    holes = QVector<bool>(objects.size(), false);
    holeCount = 0;
    positions.clear();
    positions.reserve(objects.size());
    repeatsNames = false;
    for (int i = 0; i < objects.size(); ++i) {
        const QString label = objects.at(i).label();
        if (positions.contains(label))
            repeatsNames = true;
        else
            positions.insert(label, i);
    }
}

QList<MStorageObject> MObjectsListCache::Listing::objects() const
{
    // Without holes, entries is returned as it is and the filtering loop is skipped.
    if (!holeCount)
        return entries;
    QList<MStorageObject> objects;
    objects.reserve(entries.size() - holeCount);
    for (int i = 0; i < entries.size(); ++i) {
        if (!holes.at(i))
            objects.append(entries.at(i));
    }
    return objects;
}

void MObjectsListCache::Listing::put(const MStorageObject &object)
{
    // An existing name is replaced in its own slot, keeping the listing order. A new name goes at
    // the end together with its hole flag, so entries and holes stay the same length.
    const int index = indexOf(object.label());
    if (index >= 0) {
        entries[index] = object;
        return;
    }
    positions.insert(object.label(), entries.size());
    entries.append(object);
    holes.append(false);
}

MStorageObject MObjectsListCache::Listing::take(int index)
{
    const MStorageObject object = entries.at(index);
    entries[index] = MStorageObject();
    holes[index] = true;
    ++holeCount;
    positions.remove(object.label());
    // positions held the first slot of the name, so any other copy lies after index. The next live
    // copy found becomes the name's slot.
    if (repeatsNames) {
        for (int i = index + 1; i < entries.size(); ++i) {
            if (!holes.at(i) && entries.at(i).label() == object.label()) {
                positions.insert(object.label(), i);
                break;
            }
        }
    }
    // Compacts once holes exceed half the entries: with 10 entries the sixth take makes 12 > 10,
    // and assign rebuilds the listing with 4. Every index is renumbered by this, which is why the
    // object was copied out first.
    if (holeCount * 2 > entries.size())
        assign(objects());
    return object;
}

MObjectsListCache::MObjectsListCache(Clock clock)
    : clock(std::move(clock))
{}

bool MObjectsListCache::isExpired(const QString &path, QList<MStorageObject> *objects) const
{
    const QString key = QDir::cleanPath(path);
    // The clock is called before the lock is taken, keeping the rule that the lock is never held
    // while calling out.
    const QDateTime now = clock();
    QMutexLocker locker(&mutex);
    const auto listing = listings.constFind(key);
    if (listing == listings.constEnd() || !isFresh(*listing, now))
        return true;
    if (objects)
        *objects = listing->objects();
    return false;
}

QList<MStorageObject> MObjectsListCache::objects(const QString &path) const
{
    QList<MStorageObject> objects;
    // The result is ignored: on a missing or stale listing, objects stays empty.
    isExpired(path, &objects);
    return objects;
}

bool MObjectsListCache::contains(const QString &path) const
{
    const QString key = QDir::cleanPath(path);
    QMutexLocker locker(&mutex);
    return listings.contains(key);
}

bool MObjectsListCache::containsObject(const QString &path, MStorageObject *object) const
{
    // For "/Docs/a.txt" the key is "/Docs" and the label "a.txt". Unlike isExpired, freshness is
    // not checked here.
    const QFileInfo info(QDir::cleanPath(path));
    const QString key = info.path();
    const QString label = info.fileName();
    QMutexLocker locker(&mutex);
    const auto listing = listings.constFind(key);
    if (listing == listings.constEnd())
        return false;
    const int index = listing->indexOf(label);
    if (index < 0)
        return false;
    if (object)
        *object = listing->entries.at(index);
    return true;
}

void MObjectsListCache::store(const QList<MStorageObject> &objects)
{
    // Checked before assign so that an empty or base-less list costs no index building.
    if (objects.isEmpty() || directoryKey(objects.first()).isEmpty())
        return;
    Listing listing;
    listing.assign(objects);
    storeListing(std::move(listing));
}

void MObjectsListCache::storeListing(Listing listing)
{
    if (listing.entries.isEmpty())
        return;
    const QString key = directoryKey(listing.entries.first());
    if (key.isEmpty())
        return;
    // Stamped outside the lock. insert replaces any earlier listing of the same key wholesale.
    listing.storedAt = clock();
    QMutexLocker locker(&mutex);
    listings.insert(key, std::move(listing));
    countChildren(key);
}

bool MObjectsListCache::updateObject(const MStorageObject &object, bool add)
{
    const QString key = directoryKey(object);
    if (key.isEmpty())
        return false;
    const QDateTime now = clock();
    QMutexLocker locker(&mutex);
    auto listing = listings.find(key);
    if (listing == listings.end()) {
        if (!add)
            return false;
        // With add, a directory never listed gets a listing holding just this object, stamped
        // below.
        listing = listings.insert(key, Listing());
    }
    // A directory holds one entry per name: an object whose content or type changed replaces
    // its old entry instead of appearing twice.
    const bool added = listing->indexOf(object.label()) < 0;
    listing->put(object);
    listing->storedAt = now;
    // A replacement leaves the count unchanged, so only a new name updates the parent's entry.
    if (added)
        countChildren(key);
    return true;
}

MStorageObject MObjectsListCache::takeObject(const QString &path)
{
    const QString cleanPath = QDir::cleanPath(path);
    const QFileInfo info(cleanPath);
    const QDateTime now = clock();
    QMutexLocker locker(&mutex);
    // Whatever was listed inside a removed directory is gone with it, even when its parent
    // was never listed.
    removeListingsUnder(cleanPath);
    const auto listing = listings.find(info.path());
    // A stale listing is left untouched and nothing is returned, so a stale listing never yields
    // an object.
    if (listing == listings.end() || !isFresh(*listing, now))
        return MStorageObject();
    const int index = listing->indexOf(info.fileName());
    if (index < 0)
        return MStorageObject();
    const MStorageObject taken = listing->take(index);
    countChildren(info.path());
    return taken;
}

void MObjectsListCache::forgetListing(const QString &path)
{
    // The leading slash lets relative paths such as "Docs" reach the "/Docs" key that directoryKey
    // produces.
    const QString key = QDir::cleanPath(QLatin1Char('/') + path);
    QMutexLocker locker(&mutex);
    removeListingsUnder(key);
}

void MObjectsListCache::setTimeToLive(int seconds)
{
    QMutexLocker locker(&mutex);
    timeToLiveSeconds = seconds;
}

int MObjectsListCache::timeToLive() const
{
    QMutexLocker locker(&mutex);
    return timeToLiveSeconds;
}

bool MObjectsListCache::isFresh(const Listing &listing, const QDateTime &now) const
{
    // With a time to live of 60, a listing stored at 10:00:00 is fresh up to 10:01:00 inclusive
    // and stale a second later.
    return timeToLiveSeconds == 0 || listing.storedAt.secsTo(now) <= timeToLiveSeconds;
}

void MObjectsListCache::countChildren(const QString &key)
{
    const auto listing = listings.constFind(key);
    const QFileInfo info(key);
    const auto parent = listings.find(info.path());
    // The root is skipped because QFileInfo gives "/" as its own parent path. Nothing happens
    // unless both the child's and the parent's listings are held.
    if (listing == listings.constEnd() || key == QLatin1String("/") || parent == listings.end())
        return;
    const int index = parent->indexOf(info.fileName());
    if (index >= 0 && parent->entries.at(index).type() == MStorageObject::Directory)
        parent->entries[index].setChildrenCount(listing->entries.size() - listing->holeCount);
}

void MObjectsListCache::removeListingsUnder(const QString &path)
{
    listings.remove(path);
    // The trailing slash keeps "/Docs2" out when removing "/Docs". Because the map is ordered,
    // every key with the prefix follows lowerBound(prefix) in one run, so the loop stops at the
    // first key without it.
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    auto listing = listings.lowerBound(prefix);
    while (listing != listings.end() && listing.key().startsWith(prefix))
        listing = listings.erase(listing);
}
