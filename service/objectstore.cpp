/*
 * Keeps each user's file tree in memory and changes it only under one mutex, through withObjects.
 * The tree is loaded on first use from the objects table, where live and removed rows are told
 * apart by the removed column, together with the user's change journal. A changing call edits the
 * tree, builds the journal entries for it, and hands both to commit. commit checks the quota and
 * then, in one database transaction, writes the net row changes, the journal entries, the used
 * size and the file chunk rows. A failed write marks the cached user stale so the next call reads
 * it again from the database. File contents are stored as hash-named blobs before the lock is
 * taken.
 */
#include "objectstore.h"

#include "accountstore.h"
#include "changejournal.h"
#include "objectpath.h"
#include "objecttree.h"
#include "servicedatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <cstdio>
#include <set>

namespace {

// Paths are canonical and absolute, so "/" is both the root folder and the starting point of
// makeFolders.
const QString root = QStringLiteral("/");

// Fields common to every journal entry; deviceId 0 is used for changes no device of the user made.
QJsonObject entry(qint64 deviceId, const QString &path, const char *type)
{
    return {{QStringLiteral("device_id"), deviceId},
            {QStringLiteral("path"), path},
            {QStringLiteral("type"), QLatin1String(type)}};
}

// "add" or "delete"
QJsonObject objectEntry(const char *type, qint64 deviceId, const QString &path,
                        const QJsonObject &object)
{
    QJsonObject json = entry(deviceId, path, type);
    json.insert(QStringLiteral("object"), object);
    return json;
}

// Each attribute lists the old value, then the new one.
QJsonObject updateEntry(qint64 deviceId, const QString &path, const QJsonObject &attributes,
                        const QJsonObject &finalObject)
{
    QJsonObject json = entry(deviceId, path, "update");
    json.insert(QStringLiteral("attributes"), attributes);
    json.insert(QStringLiteral("final_object"), finalObject);
    return json;
}

// 404 for a path that holds neither a file nor a folder.
StoreError notFound(const QString &path)
{
    return {404, QStringLiteral("No file or folder at %1").arg(path)};
}

// 412 when the destination is taken; the message says file even when a folder is there.
StoreError exists(const QString &path)
{
    return {412, QStringLiteral("A file already exists at path '%1'").arg(path)};
}

// Makes the folders of path that are missing, top first, and appends their paths to made.
StoreError makeFolders(ObjectTree *tree, const QString &path, QStringList *made)
{
    // Walks each prefix of path from the top, so "/a/b" checks "/a" and then "/a/b". If "/a" is
    // missing it is inserted, and so are the folders after it. A file along the way stops with
    // 412, and any folders inserted before it stay in the tree until withObjects rolls it back.
    QString folder = root;
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder = ObjectPath::child(folder, name);
        const StoredObject *object = tree->find(folder);
        if (!object) {
            tree->insert(StoredObject::newFolder(folder));
            made->append(folder);
        } else if (!object->folder) {
            return {412, QStringLiteral("%1 is a file, not a folder").arg(folder)};
        }
    }
    return {};
}

// Where from may go: to must be free, outside from, in an existing folder.
StoreError checkDestination(const ObjectTree &tree, const QString &from, const QString &to)
{
    // The order of checks sets which error a bad request gets: root, then a missing source, then a
    // taken destination, then moving into itself, then a missing parent. For example moving "/a"
    // to "/a/b" is refused as "into itself" only when "/a/b" is free.
    if (from == root)
        return {400, QStringLiteral("The root folder cannot be moved or copied")};
    if (!tree.find(from))
        return notFound(from);
    if (tree.find(to))
        return exists(to);
    if (ObjectPath::isWithin(to, from))
        return {400, QStringLiteral("A folder cannot go into itself")};
    const StoredObject *parent = tree.find(ObjectPath::parent(to));
    if (!parent || !parent->folder)
        return {404, QStringLiteral("No folder at %1").arg(ObjectPath::parent(to))};
    return {};
}

} // namespace

// Cached state of one user, owned by ObjectStore::users and dropped from there when stale.
struct ObjectStore::UserObjects
{
    // The journal is bound to the database and user at construction and filled only by load() in
    // objectsOf.
    UserObjects(ServiceDatabase &database, qint64 userId)
        : journal(database, userId)
    {}

    ObjectTree tree;
    ChangeJournal journal;
    // A write failed: the copy in memory may differ from the database, so it is read again.
    bool stale = false;
    // A new account's root exists in memory only until its first change.
    bool rootStored = false;
};

ObjectStore::ObjectStore(ServiceDatabase &database, const QString &dataPath, AccountStore &accounts)
    : database(database)
    , accounts(accounts)
    , blobs(QDir(dataPath).filePath(QStringLiteral("blobs")))
{}

ObjectStore::~ObjectStore() = default;

// Returns the cached user or loads one. A user whose load fails is not cached, so each later call
// tries the load again and gets the same 500 until the data is readable.
ObjectStore::UserObjects *ObjectStore::objectsOf(qint64 userId, StoreError *error)
{
    const auto known = users.find(userId);
    if (known != users.end())
        return known->second.get();

    auto user = std::make_unique<UserObjects>(database, userId);
    // stored[0] gets live rows and stored[1] removed ones, picked by the removed column (index 6).
    std::vector<StoredObject> stored[2];
    const bool read = database.exec(
        QStringLiteral("SELECT path, folder, size, hash, modified, version_id, removed "
                       "FROM objects WHERE user_id = ?"),
        {userId}, [&stored](const QSqlQuery &row) {
            StoredObject object;
            object.path = row.value(0).toString();
            object.folder = row.value(1).toBool();
            object.size = row.value(2).toLongLong();
            object.hash = row.value(3).toString();
            object.modified = row.value(4).toLongLong();
            object.versionId = row.value(5).toString();
            stored[row.value(6).toBool() ? 1 : 0].push_back(std::move(object));
        });
    QString problem;
    if (!read) {
        problem = QStringLiteral("cannot read the objects of user %1").arg(userId);
    } else if (!stored[0].empty()) {
        std::optional<ObjectTree> tree =
            ObjectTree::fromObjects(std::move(stored[0]), std::move(stored[1]));
        user->rootStored = true;
        if (tree)
            user->tree = std::move(*tree);
        else
            problem = QStringLiteral("the objects of user %1 are damaged").arg(userId);
    }
    // The journal loads only when the objects were read, so problem holds the first failure found.
    if (problem.isEmpty())
        user->journal.load(&problem);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "kerlo-local: %s\n", qPrintable(problem));
        *error = {500, QStringLiteral("The files of this account cannot be read")};
        return nullptr;
    }
    return users.emplace(userId, std::move(user)).first->second.get();
}

// Inserts one row per chunk of placed.hash. OR IGNORE makes rows already present harmless, so a
// repeated upload of the same chunks succeeds. An empty chunk list inserts nothing.
bool ObjectStore::writeChunks(qint64 userId, const BuiltOf &placed)
{
    int next = 0;
    return database.execMany(QStringLiteral("INSERT OR IGNORE INTO file_chunks(user_id, "
                                            "file_hash, chunk_hash) VALUES(?, ?, ?)"),
                             [&](QVariantList *values) {
                                 // execMany calls this for each row; returning false ends the
                                 // rows, so next walks placed.chunks once.
                                 if (next >= placed.chunks.size())
                                     return false;
                                 *values = {userId, placed.hash, placed.chunks.at(next++)};
                                 return true;
                             });
}

bool ObjectStore::writeChanges(qint64 userId, UserObjects &user, qint64 growth,
                               const std::vector<QJsonObject> &entries, const BuiltOf &placed,
                               QStringList *released)
{
    // Only the last state of each path counts.
    std::map<std::pair<bool, QString>, std::optional<StoredObject>> last;
    std::set<QString> contentsLeft;
    for (ObjectTree::Change &change : user.tree.takeChanges()) {
        // The old content hash of each changed or deleted live file is kept. Its chunks may be
        // freed once no file holds that hash any more.
        if (!change.removedObject && change.before && !change.before->folder)
            contentsLeft.insert(change.before->hash);
        last[{change.removedObject, change.path}] = std::move(change.after);
    }
    // A tree read from the database already has its root row; a new account's root is added here
    // so that the first change writes it.
    if (!user.rootStored)
        last[{false, root}] = *user.tree.find(root);

    // Two cursors over the same sorted map: upsert visits keys with an object and erase those with
    // nullopt, so each key is written exactly once.
    auto upsert = last.begin();
    auto erase = last.begin();
    const auto nextWhere = [&last](auto &it, bool present) {
        while (it != last.end() && it->second.has_value() != present)
            ++it;
        return it != last.end();
    };
    // The chunks of a content stay while another file of the user has it (a copy, a move).
    const auto releaseChunks = [&] {
        // Runs only inside the transaction below. released collects chunk hashes as they are
        // deleted, and commit passes them on only when the whole transaction succeeded.
        for (const QString &hash : contentsLeft) {
            if (user.tree.holdsContent(hash))
                continue;
            const QVariantList key{userId, hash};
            if (!database.exec(QStringLiteral("SELECT chunk_hash FROM file_chunks "
                                              "WHERE user_id = ? AND file_hash = ?"),
                               key,
                               [released](const QSqlQuery &row) {
                                   released->append(row.value(0).toString());
                               }) ||
                !database.exec(QStringLiteral("DELETE FROM file_chunks "
                                              "WHERE user_id = ? AND file_hash = ?"),
                               key))
                return false;
        }
        return true;
    };
    // Every write of one change commits or fails together, in this order: upserts, deletes,
    // journal entries, used size (skipped when growth is 0), released chunks, then the new file's
    // chunks. The && stops at the first failure and the transaction returns false.
    return database.transaction([&] {
        return database.execMany(
                   QStringLiteral("INSERT OR REPLACE INTO objects(user_id, path, folder, size, "
                                  "hash, modified, version_id, removed) "
                                  "VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
                   [&](QVariantList *values) {
                       if (!nextWhere(upsert, true))
                           return false;
                       const StoredObject &object = *upsert->second;
                       *values = {userId,           object.path,        object.folder,
                                  object.size,      object.hash,        object.modified,
                                  object.versionId, upsert->first.first};
                       ++upsert;
                       return true;
                   }) &&
               database.execMany(QStringLiteral("DELETE FROM objects WHERE user_id = ? AND "
                                                "removed = ? AND path = ?"),
                                 [&](QVariantList *values) {
                                     if (!nextWhere(erase, false))
                                         return false;
                                     *values = {userId, erase->first.first, erase->first.second};
                                     ++erase;
                                     return true;
                                 }) &&
               user.journal.append(entries) &&
               (growth == 0 || AccountStore::writeUsedSize(database, userId, growth)) &&
               releaseChunks() && writeChunks(userId, placed);
    });
}

StoreError ObjectStore::commit(qint64 userId, UserObjects &user, qint64 bytesBefore,
                               const std::vector<QJsonObject> &entries, const BuiltOf &placed)
{
    // growth can be negative, for example -300 when a 500-byte file is replaced by a 200-byte one.
    // A negative growth is passed to hasRoom unchanged.
    const qint64 growth = user.tree.totalBytes() - bytesBefore;
    // When there is no room the tree is rolled back here, so nothing is written and the cached
    // copy stays valid.
    if (!accounts.hasRoom(userId, growth)) {
        user.tree.rollBack();
        return {507, QStringLiteral("Not enough storage space")};
    }
    QStringList released;
    if (!writeChanges(userId, user, growth, entries, placed, &released)) {
        // After a failed transaction the database kept its old state while the tree changed, so
        // the user is marked stale and withObjects drops it from the cache.
        user.stale = true;
        return {500, QStringLiteral("The change could not be stored")};
    }
    user.rootStored = true;
    // The in-memory used size is updated only after the database holds the same growth.
    accounts.addUsedSize(userId, growth);
    if (!released.isEmpty() && chunksReleased)
        chunksReleased(released);
    return {};
}

// Every call on a user's tree runs here under the single mutex, so calls for different users also
// wait for each other. The operation runs on the loaded user, and a load failure returns its 500
// without calling it.
template<typename Operation> StoreError ObjectStore::withObjects(qint64 userId, Operation operation)
{
    std::lock_guard<std::mutex> lock(mutex);
    StoreError error;
    UserObjects *user = objectsOf(userId, &error);
    if (!user)
        return error;
    error = operation(*user);
    // A refusal after the tree was touched leaves it as it was.
    user->tree.rollBack();
    // Erasing frees the UserObjects; no pointer into it may outlive this call.
    if (user->stale)
        users.erase(userId);
    return error;
}

StoreError ObjectStore::list(qint64 userId, const QString &folder, QJsonArray *objects,
                             QString *cursor)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        const StoredObject *object = user.tree.find(folder);
        if (!object || !object->folder)
            return {404, QStringLiteral("No folder at %1").arg(folder)};
        // The cursor is read under the same lock as the listing, so a client that follows it from
        // the listing misses no change.
        for (const StoredObject *child : user.tree.children(folder))
            objects->append(user.tree.replyJson(*child));
        *cursor = user.journal.head();
        return {};
    });
}

StoreError ObjectStore::metadata(qint64 userId, const QString &path, QJsonObject *object)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        const StoredObject *found = user.tree.find(path);
        if (!found)
            return notFound(path);
        *object = user.tree.replyJson(*found);
        return {};
    });
}

StoreError ObjectStore::find(qint64 userId, const QStringList &paths, std::vector<Found> *found)
{
    // One Found per path, in the given order. It holds the live object, else the removed record,
    // else neither; an unknown path is no error.
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        for (const QString &path : paths) {
            Found result;
            if (const StoredObject *object = user.tree.find(path))
                result.object = user.tree.replyJson(*object);
            else if (const StoredObject *removed = user.tree.removedAt(path))
                result.removed = removed->toReplyJson(0, true);
            found->push_back(result);
        }
        return {};
    });
}

// 404 for a missing path and 415 for a folder. The StoredObject is copied out so callers can use
// it after the lock is released; json is filled only when given.
StoreError ObjectStore::fileObject(qint64 userId, const QString &path, StoredObject *file,
                                   QJsonObject *json)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        const StoredObject *object = user.tree.find(path);
        if (!object)
            return notFound(path);
        if (object->folder)
            return {415, QStringLiteral("%1 is a folder").arg(path)};
        *file = *object;
        if (json)
            *json = user.tree.replyJson(*object);
        return {};
    });
}

StoreError ObjectStore::readFile(qint64 userId, const QString &path, QByteArray *content)
{
    StoredObject file;
    if (const StoreError error = fileObject(userId, path, &file, nullptr))
        return error;
    // Blobs never change, so the read needs no lock.
    const std::optional<QByteArray> bytes = blobs.read(file.hash);
    if (!bytes)
        return {500, QStringLiteral("The content of %1 is missing").arg(path)};
    *content = *bytes;
    return {};
}

StoreError ObjectStore::fileAt(qint64 userId, const QString &path, QJsonObject *object,
                               QString *contentPath)
{
    StoredObject file;
    if (const StoreError error = fileObject(userId, path, &file, object))
        return error;
    // Only the blob's presence is checked; the caller gets its file path and reads it itself.
    if (!blobs.contains(file.hash))
        return {500, QStringLiteral("The content of %1 is missing").arg(path)};
    *contentPath = blobs.filePath(file.hash);
    return {};
}

StoreError ObjectStore::check(qint64 userId, const QString &path, const Check &check)
{
    // check gets nullptr when nothing is at path, and its error is returned unchanged.
    return withObjects(userId, [&](UserObjects &user) { return check(user.tree.find(path)); });
}

StoreError ObjectStore::checkFolderFor(qint64 userId, const QString &path)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        // Walks the ancestors of path up to, but not including, the root. For "/a/b/c.txt" it
        // looks at "/a/b" and then "/a". A missing ancestor passes; only a file as an ancestor
        // fails.
        for (QString folder = ObjectPath::parent(path); folder != root;
             folder = ObjectPath::parent(folder)) {
            const StoredObject *object = user.tree.find(folder);
            if (object && !object->folder)
                return {
                    404,
                    QStringLiteral("%1 is a file, so nothing can be stored below it").arg(folder)};
        }
        return {};
    });
}

StoreError ObjectStore::head(qint64 userId, QString *cursor)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        *cursor = user.journal.head();
        return {};
    });
}

StoreError ObjectStore::changesAfter(qint64 userId, const QString &cursor, QJsonArray *updates,
                                     QString *head)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        // after() returns nullopt for a cursor the journal does not know, which becomes 404; head
        // is read in the same lock as the entries.
        const std::optional<QJsonArray> entries = user.journal.after(cursor);
        if (!entries)
            return {404, QStringLiteral("Unknown cursor")};
        *updates = *entries;
        *head = user.journal.head();
        return {};
    });
}

StoreError ObjectStore::makeFolder(qint64 userId, qint64 deviceId, const QString &path,
                                   QJsonObject *object)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        // Only an existing object at path itself is refused here. A file at an ancestor is refused
        // by makeFolders with 412.
        if (user.tree.find(path))
            return exists(path);
        const qint64 bytesBefore = user.tree.totalBytes();
        QStringList made;
        if (StoreError blocked = makeFolders(&user.tree, path, &made))
            return blocked;
        std::vector<QJsonObject> entries;
        // One "add" per made folder, top first, written after all are inserted.
        for (const QString &folder : made)
            entries.push_back(
                objectEntry("add", deviceId, folder, user.tree.replyJson(*user.tree.find(folder))));
        if (StoreError failed = commit(userId, user, bytesBefore, entries))
            return failed;
        *object = user.tree.replyJson(*user.tree.find(path));
        return {};
    });
}

StoreError ObjectStore::putFile(qint64 userId, qint64 deviceId, const QString &path,
                                const QByteArray &content, QJsonObject *object)
{
    // Before the lock: a stored blob that ends up unused does no harm.
    const QString hash = blobs.put(content);
    if (hash.isEmpty())
        return {500, QStringLiteral("The content could not be stored")};
    // The always-accepting check and no chunk list make this a plain upload timed now.
    return placeFile(
        userId, deviceId, path, hash, content.size(), QDateTime::currentSecsSinceEpoch(),
        [](const StoredObject *) { return StoreError(); }, object);
}

StoreError ObjectStore::placeFile(qint64 userId, qint64 deviceId, const QString &path,
                                  const QString &hash, qint64 size, qint64 modified,
                                  const Check &check, QJsonObject *object,
                                  const QStringList &chunks)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        const StoredObject *existing = user.tree.find(path);
        // The caller's check sees the object as it is under the lock, before anything changes.
        if (StoreError refused = check(existing))
            return refused;
        if (existing && existing->folder)
            return {412, QStringLiteral("%1 is a folder").arg(path)};
        const BuiltOf placed{hash, chunks};
        // Same content at the same path: the tree and journal stay unchanged and only new chunk
        // rows, if any, are written. A repeated upload therefore adds no journal entry.
        if (existing && existing->hash == hash) {
            if (!chunks.isEmpty() &&
                !database.transaction([&] { return writeChunks(userId, placed); }))
                return {500, QStringLiteral("The change could not be stored")};
            *object = user.tree.replyJson(*existing);
            return {};
        }

        const qint64 bytesBefore = user.tree.totalBytes();
        const bool replacing = existing != nullptr;
        const QString oldHash = replacing ? existing->hash : QString();
        QStringList made;
        // Missing parent folders are made first and journalled before the file, so the entries run
        // top down.
        if (StoreError blocked = makeFolders(&user.tree, ObjectPath::parent(path), &made))
            return blocked;
        StoredObject file = StoredObject::newFile(path, hash, size);
        file.modified = modified;
        // existing points into the tree, which the insert changes.
        existing = nullptr;
        user.tree.insert(file);
        std::vector<QJsonObject> entries;
        for (const QString &folder : made)
            entries.push_back(
                objectEntry("add", deviceId, folder, user.tree.replyJson(*user.tree.find(folder))));
        const QJsonObject stored = user.tree.replyJson(*user.tree.find(path));
        // Overwriting a file journals an "update" of its hash [old, new]; a new path journals an
        // "add".
        if (replacing) {
            const QJsonObject attributes{{QStringLiteral("hash"), QJsonArray{oldHash, hash}}};
            entries.push_back(updateEntry(deviceId, path, attributes, stored));
        } else {
            entries.push_back(objectEntry("add", deviceId, path, stored));
        }
        // placed carries the chunk rows, which are written in the same transaction as the file.
        if (StoreError failed = commit(userId, user, bytesBefore, entries, placed))
            return failed;
        *object = stored;
        return {};
    });
}

StoreError ObjectStore::remove(qint64 userId, qint64 deviceId, const QStringList &paths,
                               QJsonArray *removed, QStringList *missing)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        // The root is refused before anything else, even when listed with other paths.
        if (paths.contains(root))
            return {400, QStringLiteral("The root folder cannot be deleted")};

        // Sorting puts a folder before the paths under it, because "/a" sorts before "/a/b".
        // Duplicates are dropped, so each path is handled once.
        QStringList ordered = paths;
        ordered.sort();
        ordered.removeDuplicates();
        // missing is filled before any removal, so it lists only paths absent at the start. A path
        // removed with its folder is neither missing nor journalled again.
        for (const QString &path : ordered) {
            if (!user.tree.find(path))
                missing->append(path);
        }
        const qint64 bytesBefore = user.tree.totalBytes();
        std::vector<QJsonObject> entries;
        for (const QString &path : ordered) {
            // Gone with a folder listed before it is no failure.
            const StoredObject *object = user.tree.find(path);
            if (!object)
                continue;
            const QJsonObject json = user.tree.replyJson(*object, true);
            removed->append(json);
            entries.push_back(objectEntry("delete", deviceId, path, json));
            user.tree.remove(path);
        }
        // Nothing removed means nothing to commit and no journal entry, yet the call succeeds.
        if (entries.empty())
            return {};
        return commit(userId, user, bytesBefore, entries);
    });
}

// A single move is a one-item batch. On success moved holds exactly its object.
StoreError ObjectStore::move(qint64 userId, qint64 deviceId, const QString &from, const QString &to,
                             QJsonObject *object)
{
    QJsonArray moved;
    const StoreError error = move(userId, deviceId, {{from, to}}, &moved);
    if (!error)
        *object = moved.first().toObject();
    return error;
}

StoreError ObjectStore::move(qint64 userId, qint64 deviceId,
                             const std::vector<std::pair<QString, QString>> &moves,
                             QJsonArray *objects)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        const qint64 bytesBefore = user.tree.totalBytes();
        std::vector<QJsonObject> entries;
        QJsonArray moved;
        // Each move is checked against the tree as the earlier moves left it, so ["/a" to "/b",
        // "/b/x" to "/c"] works. The first refusal returns, and withObjects rolls every move back.
        for (const auto &[from, to] : moves) {
            if (StoreError refused = checkDestination(user.tree, from, to))
                return refused;
            user.tree.move(from, to);
            // The "path" attribute always lists [from, to]. "label" is added only when the last
            // name changes, so moving "/a/x" to "/b/x" journals no label.
            QJsonObject attributes{{QStringLiteral("path"), QJsonArray{from, to}}};
            if (ObjectPath::name(from) != ObjectPath::name(to))
                attributes.insert(QStringLiteral("label"),
                                  QJsonArray{ObjectPath::name(from), ObjectPath::name(to)});
            moved.append(user.tree.replyJson(*user.tree.find(to)));
            entries.push_back(updateEntry(deviceId, from, attributes, moved.last().toObject()));
        }
        // One commit for the whole batch, so all moves land in one transaction and one journal
        // append.
        if (StoreError failed = commit(userId, user, bytesBefore, entries))
            return failed;
        *objects = moved;
        return {};
    });
}

StoreError ObjectStore::copy(qint64 userId, qint64 deviceId, const QString &from, const QString &to,
                             QJsonObject *copy, QJsonObject *original)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        if (StoreError refused = checkDestination(user.tree, from, to))
            return refused;

        *original = user.tree.replyJson(*user.tree.find(from));
        const qint64 bytesBefore = user.tree.totalBytes();
        user.tree.copy(from, to);
        const QJsonObject made = user.tree.replyJson(*user.tree.find(to));
        // A copy is journalled as one "add" of the new object; size growth from the copy is
        // checked by commit.
        if (StoreError failed =
                commit(userId, user, bytesBefore, {objectEntry("add", deviceId, to, made)}))
            return failed;
        *copy = made;
        return {};
    });
}

StoreError ObjectStore::journalEntry(qint64 userId, const QJsonObject &entry, QString *token)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        // The entry is appended in its own transaction without touching the tree or the used size;
        // a failure marks the user stale.
        if (!database.transaction([&] { return user.journal.append({entry}); })) {
            user.stale = true;
            return {500, QStringLiteral("The entry could not be stored")};
        }
        *token = user.journal.head();
        return {};
    });
}

StoreError ObjectStore::putPatternFile(qint64 userId, const QString &path, qint64 size,
                                       QJsonObject *object)
{
    // The blob store makes size pattern bytes and returns their hash, or an empty string on
    // failure.
    const QString hash = blobs.putPattern(size);
    if (hash.isEmpty())
        return {500, QStringLiteral("The content could not be stored")};
    // Device 0 is fixed, so pattern files are always journalled as made by no device of the user.
    return placeFile(
        userId, 0, path, hash, size, QDateTime::currentSecsSinceEpoch(),
        [](const StoredObject *) { return StoreError(); }, object);
}

StoreError ObjectStore::seed(qint64 userId, const QString &folder, int count, bool files,
                             int *added, const QByteArray &content, const QString &suffix)
{
    // Seeded files share one blob.
    const QString emptyHash = files ? blobs.put(content) : QString();
    if (files && emptyHash.isEmpty())
        return {500, QStringLiteral("The content could not be stored")};
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        const qint64 bytesBefore = user.tree.totalBytes();
        QStringList made;
        if (StoreError blocked = makeFolders(&user.tree, folder, &made))
            return blocked;
        std::vector<QJsonObject> entries;
        for (const QString &path : made)
            entries.push_back(
                objectEntry("add", 0, path, user.tree.replyJson(*user.tree.find(path))));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        *added = 0;
        // Names are i in decimal, padded to six digits: i = 42 gives "item-000042", plus suffix
        // for files. An item already present is skipped and not counted.
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("item-%1").arg(i, 6, 10, QLatin1Char('0'));
            const QString path = ObjectPath::child(folder, files ? name + suffix : name);
            if (user.tree.find(path))
                continue;
            // Every seeded file gets the shared content's size, so the quota check in commit
            // counts count times that size.
            StoredObject object = files ? StoredObject::newFile(path, emptyHash, content.size())
                                        : StoredObject::newFolder(path);
            object.modified = now;
            user.tree.insert(object);
            entries.push_back(objectEntry("add", 0, path, user.tree.replyJson(object)));
            ++*added;
        }
        // The made folders and all items go in one commit, so a seed is stored entirely or not at
        // all.
        return commit(userId, user, bytesBefore, entries);
    });
}

StoreError ObjectStore::isEmpty(qint64 userId, bool *empty)
{
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        *empty = user.tree.children(root).empty();
        return {};
    });
}

StoreError ObjectStore::plantIntoEmptyRoot(qint64 userId, const std::vector<Planted> &objects,
                                           int *added)
{
    *added = 0;
    // Before the lock, as for any upload.
    QStringList hashes;
    // hashes lines up with objects by index, with an empty string for each folder. The first
    // failed blob stops the whole plant before the lock.
    for (const Planted &object : objects) {
        hashes.append(object.folder ? QString() : blobs.put(object.content));
        if (!object.folder && hashes.last().isEmpty())
            return {500, QStringLiteral("The content could not be stored")};
    }
    return withObjects(userId, [&](UserObjects &user) -> StoreError {
        // A root that already has something is left alone and the call succeeds with added still
        // 0.
        if (!user.tree.children(root).empty())
            return {};
        const qint64 bytesBefore = user.tree.totalBytes();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QStringList made;
        // Each entry's missing parents are made and then the entry itself. An object already at a
        // planted path refuses the whole plant with 412, and withObjects rolls back all of it.
        for (size_t i = 0; i < objects.size(); ++i) {
            const Planted &planted = objects[i];
            if (StoreError blocked =
                    makeFolders(&user.tree, ObjectPath::parent(planted.path), &made))
                return blocked;
            if (user.tree.find(planted.path))
                return exists(planted.path);
            StoredObject object = planted.folder ? StoredObject::newFolder(planted.path)
                                                 : StoredObject::newFile(planted.path, hashes[i],
                                                                         planted.content.size());
            object.modified = now;
            user.tree.insert(object);
            // made lists the folders created along the way and the planted objects, in order of
            // creation, so parents come before their children.
            made.append(planted.path);
        }
        // Journalled once all are in, so that each folder's entry counts its children.
        std::vector<QJsonObject> entries;
        for (const QString &path : made)
            entries.push_back(
                objectEntry("add", 0, path, user.tree.replyJson(*user.tree.find(path))));
        if (StoreError failed = commit(userId, user, bytesBefore, entries))
            return failed;
        *added = made.size();
        return {};
    });
}

// Arms the database's statement counter; the next change that runs that many statements ends the
// process.
void ObjectStore::killDuringChange(int statements)
{
    database.killAfterStatements(statements);
}
