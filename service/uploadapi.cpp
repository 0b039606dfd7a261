/*
 * Serves the chunked upload protocol over HTTP. A PUT to a sync or plain object path opens an
 * upload: it lists the file's chunk MD5s in Chunk-Hash-i headers and may carry the first chunk as
 * its body. Later PUTs to the upload token add chunks, and a POST commit joins them and places the
 * file. answerOpen validates the path and hashes, then calls admit to refuse conflicts, blocked
 * folders or a full quota before storing any bytes. It then gets a token and the still-missing
 * chunks from UploadStore. answerChunk and answerCommit find the session through UploadStore::use.
 * The commit checks the final MD5, assembles the blob and hands it to ObjectStore.
 */
#include "uploadapi.h"

#include "accountstore.h"
#include "authapi.h"
#include "blobstore.h"
#include "jsonbody.h"
#include "jsonreply.h"
#include "objectpath.h"
#include "objectstore.h"
#include "router.h"
#include "storedobject.h"
#include "transferswitchtable.h"
#include "uploadstore.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <strings.h>

namespace {

// The client's chunk size; only the quota estimate at the start depends on it.
constexpr qint64 chunkSize = 5 * 1024 * 1024;
// Compared case-insensitively when counting, since HTTP header names ignore case.
const char chunkHashPrefix[] = "chunk-hash-";

// Every error body holds one message under "errors"; error_code is added only for a nonzero code,
// such as the 601 that UploadStore::open gives with its 409.
void sendError(httplib::Response &response, const StoreError &error)
{
    QJsonObject body{{QStringLiteral("errors"), QJsonArray{error.message}}};
    if (error.code != 0)
        body.insert(QStringLiteral("error_code"), error.code);
    JsonReply::send(response, error.status, body);
}

void sendBadRequest(httplib::Response &response, const QString &message)
{
    sendError(response, {400, message});
}

// An absent header gives an empty string.
QString header(const httplib::Request &request, const char *name)
{
    return QString::fromStdString(request.get_header_value(name));
}

// The Chunk-Hash-i headers in order, none missing or repeated; nullopt after answering 400.
// A 64 GiB file has some 13,000 of them: the HTTP layer limits the length of each header
// line, not their number.
std::optional<QStringList> chunkHashes(const httplib::Request &request, httplib::Response &response)
{
    // sizeof counts the terminating NUL, hence the minus one.
    const size_t prefixLength = sizeof chunkHashPrefix - 1;
    // Counts headers that start with the prefix and have something after it. That count fixes the
    // indices expected: three such headers must be exactly Chunk-Hash-0, -1 and -2.
    const size_t announced =
        std::count_if(request.headers.begin(), request.headers.end(), [&](const auto &header) {
            return header.first.size() > prefixLength &&
                   strncasecmp(header.first.c_str(), chunkHashPrefix, prefixLength) == 0;
        });
    QStringList hashes;
    // A gap, such as 0 and 2 without 1, shows up as an index with zero values. A stray name like
    // Chunk-Hash-x is also counted and leaves the last index unfilled, so both cases are refused.
    for (size_t i = 0; i < announced; ++i) {
        const std::string name = "Chunk-Hash-" + std::to_string(i);
        const QString hash = QString::fromStdString(request.get_header_value(name));
        if (request.get_header_value_count(name) != 1 || !BlobStore::isDigest(hash)) {
            sendBadRequest(response,
                           QStringLiteral("%1 must be given once, as a lower-case hex MD5")
                               .arg(QString::fromStdString(name)));
            return std::nullopt;
        }
        hashes.append(hash);
    }
    return hashes;
}

// The fewest bytes a file of these chunks can have.
qint64 smallestSize(const QStringList &hashes, qint64 firstChunkSize)
{
    // With no chunks or one, the body is the whole file, so its size is exact.
    if (hashes.size() <= 1)
        return firstChunkSize;
    // Every chunk but the last is full size and the last holds at least one byte. For example,
    // three hashes give 2 × 5 MiB + 1 = 10,485,761 bytes.
    return (hashes.size() - 1) * chunkSize + 1;
}

} // namespace

UploadApi::UploadApi(const AuthApi &auth, AccountStore &accounts, ObjectStore &objects,
                     UploadStore &uploads, TransferSwitchTable &switches)
    : auth(auth)
    , accounts(accounts)
    , objects(objects)
    , uploads(uploads)
    , switches(switches)
{}

void UploadApi::addRoutes(Router &router)
{
    // Both object routes share answerOpen; sync adds the base and final hash checks.
    const auto open = [this](bool sync) {
        return auth.forUser([this, sync](const UserAccount &user, const httplib::Request &request,
                                         httplib::Response &response,
                                         const RouteCaptures &captures) {
            answerOpen(sync, user, request, response, captures);
        });
    };
    // captures[1] of these routes is the {path} part of the URL.
    router.add("PUT", R"(/api/v1/sync/object{path})", open(true));
    router.add("PUT", R"(/api/v1/objects{path})", open(false));
    // Any token text reaches the lookup, which only knows its own.
    router.add("PUT", R"(/api/v1/upload/{})",
               auth.forUser([this](const UserAccount &user, const httplib::Request &request,
                                   httplib::Response &response, const RouteCaptures &captures) {
                   // The token is the only capture; UploadStore::use rejects tokens it does not
                   // hold or that belong to another user.
                   answerChunk(user, request, response, captures);
               }));
    router.add("POST", R"(/api/v1/commit/{})",
               auth.forUser([this](const UserAccount &user, const httplib::Request &request,
                                   httplib::Response &response, const RouteCaptures &captures) {
                   answerCommit(user, request, response, captures);
               }));
}

// Runs every refusal that needs no chunk data, answering and returning false at the first one, so
// a refused upload costs no stored bytes.
bool UploadApi::admit(const UploadSession &session, const httplib::Request &request,
                      httplib::Response &response)
{
    // Set inside the check callback to the size of the file now at the path, so the quota check
    // counts only the net growth.
    qint64 replaced = 0;
    const StoreError refused =
        objects.check(session.userId, session.path, [&](const StoredObject *existing) {
            replaced = existing ? existing->size : 0;
            // session.admits decides whether this upload may replace existing, or create the file
            // when existing is null.
            return session.admits(existing);
        });
    if (refused) {
        sendError(response, refused);
        return false;
    }
    // Refused now rather than at the commit, after every chunk has been sent.
    if (const StoreError blocked = objects.checkFolderFor(session.userId, session.path)) {
        sendError(response, blocked);
        return false;
    }
    // Growth can be negative when the new file is smaller. For example, a two-chunk upload over a
    // 3 MiB file asks for 5 MiB + 1 − 3 MiB = 2,097,153 bytes.
    const qint64 growth = smallestSize(session.chunkHashes, qint64(request.body.size())) - replaced;
    if (!accounts.hasRoom(session.userId, growth)) {
        sendError(response, {507, QStringLiteral("Not enough storage space")});
        return false;
    }
    return true;
}

void UploadApi::answerOpen(bool sync, const UserAccount &user, const httplib::Request &request,
                           httplib::Response &response, const RouteCaptures &captures)
{
    UploadSession session;
    session.userId = user.id;
    session.deviceId = auth.deviceId(request, user);
    session.sync = sync;
    // Only the exact value "true" sets force, which lets open take over a stale upload to the same
    // path.
    session.force = request.get_param_value("force") == "true";
    const std::optional<QString> path = ObjectPath::fromUtf8(captures[1].str());
    // The root path names no file and is refused like an undecodable one.
    if (!path || *path == QLatin1String("/")) {
        sendBadRequest(response, QStringLiteral("The destination must be a valid file path"));
        return;
    }
    session.path = *path;
    if (sync) {
        // An empty base_hash is accepted, but final_hash must always be a digest for sync uploads.
        session.baseHash = QString::fromStdString(request.get_param_value("base_hash"));
        session.finalHash = QString::fromStdString(request.get_param_value("final_hash"));
        if ((!session.baseHash.isEmpty() && !BlobStore::isDigest(session.baseHash)) ||
            !BlobStore::isDigest(session.finalHash)) {
            sendBadRequest(response, QStringLiteral("\"final_hash\", and \"base_hash\" when "
                                                    "given, must be lower-case hex MD5s"));
            return;
        }
    }
    const std::optional<QStringList> hashes = chunkHashes(request, response);
    if (!hashes)
        return;
    session.chunkHashes = *hashes;

    // No hashes means an empty file, so a non-empty body would belong to no chunk.
    if (hashes->isEmpty() && !request.body.empty()) {
        sendBadRequest(response, QStringLiteral("Chunk-Hash-0 is missing"));
        return;
    }
    // admit runs before putChunk so a refused open writes nothing.
    if (!admit(session, request, response))
        return;
    if (!hashes->isEmpty()) {
        // The body is taken as Chunk-Hash-0; putChunk answers 400 when its MD5 differs.
        if (const StoreError error = uploads.putChunk(user.id, hashes->first(), request.body.data(),
                                                      request.body.size())) {
            sendError(response, error);
            return;
        }
    }
    // open may hand back the session already open for the same upload, token included, or refuse
    // with 409 when another upload holds the path.
    if (const StoreError error = uploads.open(&session)) {
        sendError(response, error);
        return;
    }

    // Distinct hashes in file order, without the first chunk stored above when it was accepted.
    QStringList missing = uploads.missingChunks(session);
    // When a ReverseMissing switch is taken for this path, the list is answered last to first.
    if (switches.take(TransferSwitch::Kind::ReverseMissing, session.path))
        std::reverse(missing.begin(), missing.end());
    JsonReply::send(response, 200,
                    {{QStringLiteral("token"), session.token},
                     {QStringLiteral("missing_chunks"), QJsonArray::fromStringList(missing)}});
}

void UploadApi::answerChunk(const UserAccount &user, const httplib::Request &request,
                            httplib::Response &response, const RouteCaptures &captures)
{
    const QString token = QString::fromStdString(captures[1].str());
    // A successful lookup also marks the upload as used now, keeping it from expiring.
    const std::optional<UploadSession> session = uploads.use(token, user.id);
    if (!session) {
        sendError(response, {404, QStringLiteral("No open upload %1").arg(token)});
        return;
    }
    const QString hash = header(request, "Chunk-Hash");
    // Only announced hashes are accepted; putChunk then checks the bytes against the hash.
    if (!session->chunkHashes.contains(hash)) {
        sendBadRequest(response, QStringLiteral("Chunk-Hash must name a chunk of this upload"));
        return;
    }
    if (const StoreError error =
            uploads.putChunk(user.id, hash, request.body.data(), request.body.size())) {
        sendError(response, error);
        return;
    }
    JsonReply::send(response, 200, {{QStringLiteral("token"), session->token}});
}

void UploadApi::answerCommit(const UserAccount &user, const httplib::Request &request,
                             httplib::Response &response, const RouteCaptures &captures)
{
    const QString token = QString::fromStdString(captures[1].str());
    const std::optional<UploadSession> session = uploads.use(token, user.id);
    if (!session) {
        sendError(response, {404, QStringLiteral("No open upload %1").arg(token)});
        return;
    }
    // The session is looked up first, so an unknown token gives 404 even with a bad body.
    const std::optional<QJsonObject> json = JsonBody::object(request, response);
    if (!json)
        return;
    const QJsonObject metadata = json->value(QLatin1String("metadata")).toObject();
    const QString md5 = metadata.value(QLatin1String("md5")).toString();
    // For sync uploads the hash announced at open wins and the metadata md5 may be empty or equal
    // to it; otherwise the metadata md5 is required.
    const QString expected = session->finalHash.isEmpty() ? md5 : session->finalHash;
    if (!BlobStore::isDigest(expected) || (!md5.isEmpty() && md5 != expected)) {
        sendBadRequest(response, QStringLiteral("\"metadata\" must hold the file's \"md5\", "
                                                "the same as the announced final hash"));
        return;
    }
    // The client sends local time with its offset; a missing or bad date means now.
    const QDateTime modified = QDateTime::fromString(
        metadata.value(QLatin1String("last_modified")).toString(), Qt::ISODate);

    qint64 size = 0;
    const BlobStore &blobs = objects.blobStore();
    // assemble checks that every chunk was sent and that their joined bytes hash to expected, then
    // writes the blob and reports its size.
    if (const StoreError error = uploads.assemble(*session, expected, blobs, &size)) {
        // Missing chunks can still come; any other failure ends the upload.
        if (error.status != 400 || uploads.missingChunks(*session).isEmpty())
            uploads.close(token);
        // After a 400 with chunks still missing, the upload stays open so the client can send them
        // and commit again.
        sendError(response, error);
        return;
    }
    QJsonObject object;
    // The admits check runs again because the path may have changed since the open; the chunk
    // hashes go along so the object store can record which chunks build the file.
    const StoreError error = objects.placeFile(
        user.id, auth.deviceId(request, user), session->path, expected, size,
        modified.isValid() ? modified.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch(),
        [&](const StoredObject *existing) { return session->admits(existing); }, &object,
        session->chunkHashes);
    // Closed whether placement succeeded or not, which releases the chunks nothing else needs.
    uploads.close(token);
    if (error) {
        sendError(response, error);
        return;
    }
    JsonReply::send(response, 200, {{QStringLiteral("object"), object}});
}
