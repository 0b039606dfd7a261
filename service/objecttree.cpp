/*
 * Keeps one user's live objects and the last removed object at each path in two path-ordered maps,
 * with a running byte total and a per-hash file count beside them. Every change goes through set,
 * which keeps those totals in step and logs a Change with the before and after values. insert,
 * remove, move and copy are built on set, and subtree work uses below, which finds everything
 * under a path as one contiguous run of the sorted map. takeChanges drains the log for storing,
 * and rollBack replays it backwards to restore the state as of the last take.
 */
#include "objecttree.h"

#include "objectpath.h"

#include <algorithm>

namespace {

// The root is a special case in below and children, because its descendants start with "/" alone
// rather than with the path plus "/".
const QString root = QStringLiteral("/");

} // namespace

ObjectTree::ObjectTree()
{
    // A default tree holds only the root folder. fromObjects clears this so that the stored root,
    // which it requires, takes its place.
    objects.emplace(root, StoredObject::newFolder(root));
}

std::optional<ObjectTree> ObjectTree::fromObjects(std::vector<StoredObject> stored,
                                                  std::vector<StoredObject> storedRemoved)
{
    ObjectTree tree;
    tree.objects.clear();
    for (StoredObject &object : stored) {
        tree.bytes += object.size;
        tree.countContent(object, 1);
        // A duplicate path among the stored objects rejects the whole tree, rather than letting
        // one copy win. The totals already counted for it are discarded along with the tree.
        if (!tree.objects.emplace(object.path, std::move(object)).second)
            return std::nullopt;
    }
    // Removed records are kept as given: nothing checks them against live objects or folders.
    for (StoredObject &object : storedRemoved)
        tree.removed.emplace(object.path, std::move(object));
    const StoredObject *top = tree.find(root);
    if (!top || !top->folder)
        return std::nullopt;
    // Every other object hangs in a folder of the tree.
    for (const auto &entry : tree.objects) {
        // For "/a/b" this requires "/a" to exist as a folder. The root is exempt through the path
        // test below, so its own parent result does not matter.
        const StoredObject *parent = tree.find(ObjectPath::parent(entry.first));
        if (entry.first != root && (!parent || !parent->folder))
            return std::nullopt;
    }
    // Loading fills the maps directly rather than through set, so a freshly loaded tree has no
    // pending changes.
    return tree;
}

const StoredObject *ObjectTree::find(const QString &path) const
{
    const auto it = objects.find(path);
    // The pointer refers to the map node and stays valid until set erases that path.
    return it == objects.end() ? nullptr : &it->second;
}

const StoredObject *ObjectTree::removedAt(const QString &path) const
{
    const auto it = removed.find(path);
    return it == removed.end() ? nullptr : &it->second;
}

std::pair<ObjectTree::Objects::const_iterator, ObjectTree::Objects::const_iterator>
ObjectTree::below(const QString &path) const
{
    // Strings that share a prefix sort together. Not so path itself: "/A b" sorts between
    // "/A" and "/A/b".
    const QString prefix = path == root ? root : path + QLatin1Char('/');
    // For a non-root path, path sorts before path + "/", so this bound can only land on path
    // itself when path is the root. For example, below("/A") over "/A", "/A b", "/A/b", "/A/c",
    // "/B" starts at "/A/b", because ' ' sorts before '/', and stops at "/B".
    auto first = objects.lower_bound(prefix);
    if (first != objects.end() && first->first == path)
        ++first;
    auto last = first;
    while (last != objects.end() && last->first.startsWith(prefix))
        ++last;
    return {first, last};
}

std::vector<const StoredObject *> ObjectTree::children(const QString &folder) const
{
    std::vector<const StoredObject *> result;
    // Only entries with no further '/' after the folder's own prefix are direct children. For
    // "/docs", names start at index 6, so "/docs/a" counts and "/docs/a/b" does not.
    const int nameStart = folder == root ? 1 : folder.size() + 1;
    const auto range = below(folder);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->first.indexOf(QLatin1Char('/'), nameStart) < 0)
            result.push_back(&it->second);
    }
    return result;
}

QJsonObject ObjectTree::replyJson(const StoredObject &object, bool deleted) const
{
    // Files report 0 children. A folder's count scans its whole subtree through below.
    return object.toReplyJson(object.folder ? qint64(children(object.path).size()) : 0, deleted);
}

void ObjectTree::set(bool removedObject, const QString &path,
                     const std::optional<StoredObject> &object)
{
    Objects &map = removedObject ? removed : objects;
    Change change;
    change.path = path;
    change.removedObject = removedObject;
    change.after = object;
    const auto it = map.find(path);
    if (it != map.end()) {
        // The old value is kept for rollBack. Only live objects count toward the byte total and
        // content uses; removed records do not.
        change.before = it->second;
        if (!removedObject) {
            bytes -= it->second.size;
            countContent(it->second, -1);
        }
        map.erase(it);
    }
    if (object) {
        map.emplace(path, *object);
        if (!removedObject) {
            bytes += object->size;
            countContent(*object, 1);
        }
    }
    // Every call is logged, even one that finds nothing and clears nothing.
    changes.push_back(std::move(change));
}

void ObjectTree::countContent(const StoredObject &object, int change)
{
    if (object.folder)
        return;
    // operator[] creates a zero entry for a new hash. Erasing at zero keeps holdsContent true only
    // for hashes with a positive count.
    qint64 &uses = contentUses[object.hash];
    uses += change;
    if (uses == 0)
        contentUses.erase(object.hash);
}

void ObjectTree::insert(const StoredObject &object)
{
    set(false, object.path, object);
    // Once a live object sits at the path, its removed record is cleared. This is done only if one
    // exists, so no empty change is logged.
    if (removed.count(object.path))
        set(true, object.path, std::nullopt);
}

std::vector<StoredObject> ObjectTree::takeSubtree(const QString &path)
{
    std::vector<StoredObject> taken;
    const auto self = objects.find(path);
    if (self == objects.end())
        return taken;
    // The objects are copied out before any set call, because set erases from the map the range
    // points into. The path comes first, then its descendants in path order, so parents precede
    // children.
    taken.push_back(self->second);
    const auto range = below(path);
    for (auto it = range.first; it != range.second; ++it)
        taken.push_back(it->second);
    // Each object leaves the live map and becomes the removed record at its path, replacing any
    // earlier one there.
    for (const StoredObject &object : taken) {
        set(false, object.path, std::nullopt);
        set(true, object.path, object);
    }
    return taken;
}

void ObjectTree::remove(const QString &path)
{
    takeSubtree(path);
}

void ObjectTree::move(const QString &from, const QString &to)
{
    // Parent-first order means each folder is inserted before its children. Version ids stay as
    // they were, unlike in copy.
    for (StoredObject object : takeSubtree(from)) {
        object.path = ObjectPath::rebased(object.path, from, to);
        insert(object);
    }
}

void ObjectTree::copy(const QString &from, const QString &to)
{
    // Collecting first keeps the inserts from feeding the loop when to sorts inside from's run.
    std::vector<StoredObject> copies;
    if (const StoredObject *source = find(from))
        copies.push_back(*source);
    const auto range = below(from);
    for (auto it = range.first; it != range.second; ++it)
        copies.push_back(it->second);
    for (StoredObject &object : copies) {
        object.path = ObjectPath::rebased(object.path, from, to);
        object.versionId = StoredObject::newVersionId();
        insert(object);
    }
}

std::vector<ObjectTree::Change> ObjectTree::takeChanges()
{
    std::vector<Change> taken;
    // The swap leaves the log empty for the next batch.
    taken.swap(changes);
    return taken;
}

void ObjectTree::rollBack()
{
    // Restoring the before values newest-first leaves each path at its earliest value in the
    // batch. The byte total and content counts are restored through set as well.
    std::vector<Change> undo = takeChanges();
    for (auto it = undo.rbegin(); it != undo.rend(); ++it)
        set(it->removedObject, it->path, it->before);
    // The undo calls to set logged their own changes. Clearing them keeps the roll-back itself
    // from being stored.
    changes.clear();
}
