/*
 * Drives a local instance of the sync service over HTTP to check its chunked uploads, its ranged
 * downloads and its test switches. The fixture starts the server once and signs the demo user in.
 * Before each case it resets the server. `send` adds the current `session`'s tokens to each
 * request, so a case changes user by replacing `session`. An upload runs start, chunks, commit in
 * that order: the start names every chunk's MD5 in numbered headers and carries chunk 0 as its
 * body, its reply gives a token and the hashes still missing, and the commit with the file's MD5
 * stores the file. `chunkCount` reads the server's chunk store, so cases can check when chunks are
 * kept and when they go.
 */
#include "kerlolocal.h"
#include "testdata.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <httplib.h>

#include <algorithm>
#include <vector>

namespace {

using TestData::clientCredential;
using TestData::demoEmail;
using TestData::demoPassword;
using TestData::md5Hex;
// Sent as User-Agent on each request; otherDeviceAgent below differs from it in name and uuid,
// which the cases use to open an upload from a second device.
const std::string userAgent = "os: Debian GNU/Linux 12 (bookworm); name: transfers-test; uuid: "
                              "0123456789abcdef0123456789abcdef;";
const std::string otherDeviceAgent = "os: Debian GNU/Linux 12 (bookworm); name: laptop; uuid: "
                                     "fedcba9876543210fedcba9876543210;";
// 5 MiB; the "one byte over a chunk" rows make a second chunk of a single byte from it.
constexpr int clientChunk = 5 * 1024 * 1024;
// The status cases cut their files finer: the service takes any chunking.
constexpr int smallChunk = 4;

// One HTTP answer reduced to the fields the cases compare; a default Reply, with status 0 and
// every field empty, stands for a request that got no response.
struct Reply
{
    int status = 0; // 0: no HTTP response
    QByteArray body;
    // The body parsed as a JSON object; a body that is not a JSON object leaves it empty, so
    // lookups on it give undefined values.
    const QJsonObject json;
    QByteArray metadata; // the x-kerlo-metadata header
    // The Content-Range header, empty when the reply has none; the download rows compare it byte
    // for byte.
    QByteArray contentRange;
    // Tells an absent metadata header from an empty one, which metadata alone cannot.
    bool hasMetadata = false;
};

struct Session
{
    // Sent as the M-Auth-Token header.
    QString apiKey;
    // Sent after "Bearer " in the Authorization header.
    QString accessToken;
};

// Bytes no other case uploads, so that the chunk store holds none of them yet.
QByteArray uniqueBytes(int size)
{
    // A fixed seed makes runs repeatable; being static, the generator moves on with each call, so
    // two calls in one run give different bytes.
    static QRandomGenerator generator(20240611);
    // Whole words at once: a call per byte takes seconds for a few chunks on a busy machine.
    std::vector<quint32> words((size_t(size) + 3) / 4);
    // The vector is rounded up to whole words: for size 11 it holds 3 words, 12 bytes, and the
    // QByteArray below copies only the first 11.
    generator.fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char *>(words.data()), size);
}

// Splits content into pieces of chunkBytes, the last one shorter when the size is not a multiple:
// 11 bytes in 4 give 4, 4 and 3. Empty content gives an empty list.
QList<QByteArray> chunksOf(const QByteArray &content, int chunkBytes)
{
    QList<QByteArray> chunks;
    for (int offset = 0; offset < content.size(); offset += chunkBytes)
        chunks.append(content.mid(offset, chunkBytes));
    return chunks;
}

// Names each chunk's MD5 in a header Chunk-Hash-<index> counting from 0, as the start request
// expects; an empty list gives no header at all.
httplib::Headers hashHeaders(const QList<QByteArray> &chunks)
{
    httplib::Headers headers;
    for (int i = 0; i < chunks.size(); ++i)
        headers.emplace("Chunk-Hash-" + std::to_string(i), md5Hex(chunks[i]).toStdString());
    return headers;
}

// Percent-encodes a path for the request target while keeping its slashes: DecodedMode takes the
// string as literal text, so a space or a non-ASCII letter becomes %XX escapes of its UTF-8 bytes.
QByteArray encodedPath(const QString &path)
{
    QUrl url;
    url.setPath(path, QUrl::DecodedMode);
    return url.toEncoded();
}

} // namespace

// Every case runs against the one server started in initTestCase; init resets it between cases,
// and userCount keeps fresh user addresses distinct.
class TestKerloLocalTransfers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void uploads_data();
    void uploads();
    void startStatuses_data();
    void startStatuses();
    void stepStatuses_data();
    void stepStatuses();
    void largeHeaderBlock();
    void downloads_data();
    void downloads();
    void switches();
    void openUploadSurvivesRestart();
    void uploadSessions();
    void chunksBelongToTheirSender();
    void chunksLastWhileUsed_data();
    void chunksLastWhileUsed();

private:
    // Sends one request as the current session and returns its Reply; when received is set, a GET
    // streams its body into it, so bytes that arrived before a dropped connection remain.
    Reply send(const char *method, const QByteArray &target, httplib::Headers headers = {},
               const QByteArray &payload = {}, QByteArray *received = nullptr);
    // Opens an upload at target below /api/v1, with the hashes of all chunks and chunk 0 as the
    // body.
    Reply start(const QByteArray &target, const QList<QByteArray> &chunks);
    // Sends one chunk to an open upload, with the chunk's own MD5 as Chunk-Hash.
    Reply sendChunk(const QString &token, const QByteArray &chunk);
    // Commits the upload, with hash as the MD5 of the whole file.
    Reply commit(const QString &token, const QString &hash);
    // Posts body as JSON to target below /api/v1.
    Reply post(const QByteArray &target, const QJsonObject &body);
    // The chunks the service holds.
    int chunkCount() const;
    // Start, every missing chunk in the order asked, commit.
    Reply upload(const QByteArray &target, const QByteArray &content, int chunkBytes);
    // Signs in over HTTP and returns the tokens that send() puts on each request.
    Session signIn(const QString &email, const QString &password);
    // A new user, signed in and made current, with "alpha" at /Docs/a.txt.
    QString useFreshUser(const QJsonObject &fields = {});

    // The service under test, shared by all cases.
    KerloLocal server;
    // The demo user's tokens, signed in once; init makes them current again before each case.
    Session demo;
    // The tokens send() uses; a case switches user by assigning to it.
    Session session;
    // Counts fresh users so that each gets a new address.
    int userCount = 0;
};

void TestKerloLocalTransfers::initTestCase()
{
    // The server must be running before signIn, which goes through its HTTP interface.
    QVERIFY(server.start());
    demo = signIn(demoEmail, demoPassword);
    // With no token, every later request would go unauthenticated.
    QVERIFY(!demo.accessToken.isEmpty());
}

void TestKerloLocalTransfers::init()
{
    // A case that switched users, or made a fresh one current, must not leave the next case signed
    // in as that user.
    session = demo;
    // Resets the server's state before each case; the switches case checks that this also drops
    // pending switches.
    QVERIFY(server.reset());
}

void TestKerloLocalTransfers::cleanupTestCase()
{
    // Under the sanitizers a leak or a fault in any handler shows as an unclean exit.
    server.stop();
    QVERIFY(server.exitedCleanly());
}

Reply TestKerloLocalTransfers::send(const char *method, const QByteArray &target,
                                    httplib::Headers headers, const QByteArray &payload,
                                    QByteArray *received)
{
    httplib::Client client(server.baseUrl().toString().toStdString());
    // The target arrives already escaped by encodedPath and by the cases' own queries; encoding it
    // again would turn each % into %25.
    client.set_url_encode(false);
    // Two minutes, so that a 5 MiB chunk or a slowed download on a loaded machine is not taken for
    // a dropped connection.
    client.set_read_timeout(120);
    // Both tokens are read from session when the request is sent, which is how swapping session
    // changes the sender.
    headers.emplace("Authorization", "Bearer " + session.accessToken.toStdString());
    headers.emplace("M-Auth-Token", session.apiKey.toStdString());
    // Headers is a multimap, so this adds a User-Agent even when the caller already put one into
    // headers.
    headers.emplace("User-Agent", userAgent);
    const std::string path = target.toStdString();
    const std::string body = payload.toStdString();
    // Methods other than PUT and POST are sent as GET; PUT carries raw bytes and POST a JSON body.
    httplib::Result result = [&] {
        if (qstrcmp(method, "PUT") == 0)
            return client.Put(path, headers, body, "application/octet-stream");
        if (qstrcmp(method, "POST") == 0)
            return client.Post(path, headers, body, "application/json");
        if (received)
            return client.Get(path, headers, [received](const char *data, size_t length) {
                received->append(data, int(length));
                return true;
            });
        return client.Get(path, headers);
    }();
    // No HTTP response, as when the server cuts the connection: the default Reply with status 0.
    if (!result)
        return {};
    const QByteArray replyBody = QByteArray::fromStdString(result->body);
    // The aggregate is filled by position, so these values follow the order of Reply's fields.
    return {result->status,
            replyBody,
            QJsonDocument::fromJson(replyBody).object(),
            QByteArray::fromStdString(result->get_header_value("x-kerlo-metadata")),
            QByteArray::fromStdString(result->get_header_value("Content-Range")),
            result->has_header("x-kerlo-metadata")};
}

Reply TestKerloLocalTransfers::start(const QByteArray &target, const QList<QByteArray> &chunks)
{
    // With no chunks, value(0) yields an empty body and hashHeaders no header.
    return send("PUT", "/api/v1" + target, hashHeaders(chunks), chunks.value(0));
}

Reply TestKerloLocalTransfers::sendChunk(const QString &token, const QByteArray &chunk)
{
    // The token goes into the path unescaped; the uploads case checks that it holds only URL-safe
    // characters.
    return send("PUT", "/api/v1/upload/" + token.toUtf8(),
                {{"Chunk-Hash", md5Hex(chunk).toStdString()}}, chunk);
}

Reply TestKerloLocalTransfers::commit(const QString &token, const QString &hash)
{
    // The md5 is the caller's, so a case can commit one that does not match; last_modified and
    // content_type are fixed.
    const QJsonObject metadata{{"md5", hash},
                               {"last_modified", "2015-03-03T15:05:00+01:00"},
                               {"content_type", "application/octet-stream"}};
    return send("POST", "/api/v1/commit/" + token.toUtf8(), {},
                QJsonDocument(QJsonObject{{"metadata", metadata}}).toJson());
}

Reply TestKerloLocalTransfers::post(const QByteArray &target, const QJsonObject &body)
{
    return send("POST", "/api/v1" + target, {}, QJsonDocument(body).toJson());
}

int TestKerloLocalTransfers::chunkCount() const
{
    // Reads the chunk store's count from the server's uploads state, not through the HTTP API.
    return server.uploads()["chunks"].toObject()["count"].toInt();
}

Reply TestKerloLocalTransfers::upload(const QByteArray &target, const QByteArray &content,
                                      int chunkBytes)
{
    // Hashes are kept in chunk order so that each missing hash can be mapped back to its chunk.
    const QList<QByteArray> chunks = chunksOf(content, chunkBytes);
    QStringList hashes;
    for (const QByteArray &chunk : chunks)
        hashes.append(md5Hex(chunk));
    const Reply started = start(target, chunks);
    // Read before the status check; it is empty when the start failed.
    const QString token = started.json["token"].toString();
    // The first non-200 reply of start, chunk or commit is returned as it is, so the caller sees
    // where the upload stopped.
    if (started.status != 200)
        return started;
    for (const QJsonValue &missing : started.json["missing_chunks"].toArray()) {
        // Chunks go in the order the start listed them. A hash not among the chunks gives indexOf
        // -1, and value(-1) yields an empty QByteArray, so the server then gets an empty chunk.
        const Reply sent = sendChunk(token, chunks.value(hashes.indexOf(missing.toString())));
        if (sent.status != 200)
            return sent;
    }
    // The commit carries the MD5 of the whole content, not that of any chunk.
    return commit(token, md5Hex(content));
}

Session TestKerloLocalTransfers::signIn(const QString &email, const QString &password)
{
    // Signs in with the same userAgent that send() puts on each request.
    const KerloLocal::Tokens tokens =
        server.signInOverHttp(email, password, userAgent, clientCredential);
    return {tokens.apiKey, tokens.accessToken};
}

QString TestKerloLocalTransfers::useFreshUser(const QJsonObject &fields)
{
    // The pre-increment gives transfers1, transfers2 and so on, a new address on each call within
    // a run.
    const QString email = QStringLiteral("transfers%1@example.org").arg(++userCount);
    // If either setup step fails, the method returns an empty string without touching session;
    // every caller checks the result with QVERIFY.
    if (server.createUser(email, "pw", fields).isEmpty() ||
        server.seedFile(email, "/Docs/a.txt", "alpha").isEmpty())
        return QString();
    // Makes the new user current for the rest of the case; init switches back to demo.
    session = signIn(email, "pw");
    return email;
}

void TestKerloLocalTransfers::uploads_data()
{
    QTest::addColumn<QByteArray>("route");
    QTest::addColumn<int>("size");

    // Size 0 gives no chunks at all: an empty start body, no hash header and nothing missing.
    QTest::newRow("empty, sync") << QByteArray("/sync/object") << 0;
    QTest::newRow("empty, plain") << QByteArray("/objects") << 0;
    QTest::newRow("one chunk") << QByteArray("/sync/object") << clientChunk;
    // 5 MiB and one byte: chunk 0 full, chunk 1 a single byte, which is then the only missing
    // chunk after the start.
    QTest::newRow("one byte over a chunk") << QByteArray("/sync/object") << clientChunk + 1;
    // The same two chunks through the route that takes no base or final hash.
    QTest::newRow("two chunks, plain") << QByteArray("/objects") << clientChunk + 1;
}

void TestKerloLocalTransfers::uploads()
{
    QFETCH(QByteArray, route);
    QFETCH(int, size);
    // Fresh bytes, so none of these chunks is in the store yet and the count below grows by
    // exactly the number of chunks.
    const QByteArray content = uniqueBytes(size);
    const QList<QByteArray> chunks = chunksOf(content, clientChunk);
    // The row tag names the file, so each row writes to its own path.
    const QString path = "/Uploads/" + QString(QTest::currentDataTag()) + ".bin";
    // The sync route takes a base and a final hash; an empty base_hash announces a new file.
    const QByteArray query =
        route == "/sync/object" ? "?base_hash=&final_hash=" + md5Hex(content).toLatin1() : "";
    // The journal cursor before the upload, so the deltas read later start at this case's changes.
    const QString cursor = send("GET", "/api/v1/objects/delta/").json["cursor"].toString();
    const int chunksBefore = chunkCount();

    // Chunk 0 comes with the start, so only the later ones are missing.
    const Reply started = start(route + encodedPath(path) + query, chunks);
    QCOMPARE(started.status, 200);
    const QString token = started.json["token"].toString();
    // The token is put into chunk and commit paths unescaped, so it must be URL-safe.
    QVERIFY(QRegularExpression("^[A-Za-z0-9._~-]+$").match(token).hasMatch());
    QStringList expectedMissing;
    for (int i = 1; i < chunks.size(); ++i)
        expectedMissing.append(md5Hex(chunks[i]));
    // For size 0 and for one chunk both sides are empty lists.
    QCOMPARE(started.json["missing_chunks"].toVariant().toStringList(), expectedMissing);
    // Each chunk reply echoes the upload's token.
    for (const QByteArray &chunk : chunks.mid(1))
        QCOMPARE(sendChunk(token, chunk).json["token"].toString(), token);

    const Reply committed = commit(token, md5Hex(content));
    QCOMPARE(committed.status, 200);
    const QJsonObject object = committed.json["object"].toObject();
    QCOMPARE(object["hash"].toString(), md5Hex(content));
    QCOMPARE(object["size"].toInt(), size);
    QCOMPARE(object["base_path"].toString(), QString("/Uploads"));
    // The commit sent a +01:00 offset; the stored timestamp is the same moment written in UTC.
    QCOMPARE(object["metadata"]["last_modified"].toString(), QString("2015-03-03T14:05:00Z"));
    // A double slash in effect: the /object/ route followed by the path with its own leading
    // slash.
    QCOMPARE(send("GET", "/api/v1/object/" + encodedPath(path)).body, content);
    // The token is spent; the chunks stay with the file stored.
    QCOMPARE(commit(token, md5Hex(content)).status, 404);
    // The stored file keeps its chunks, so the count rises by one per chunk: 0 for the empty rows,
    // 1 for one chunk, 2 for the two-chunk rows.
    QCOMPARE(chunkCount(), chunksBefore + chunks.size());

    // Journalled as added by this client; the same bytes elsewhere need no chunk at all.
    const QJsonArray updates =
        send("GET", "/api/v1/objects/delta/" + cursor.toUtf8()).json["updates"].toArray();
    QVERIFY(!updates.isEmpty());
    QCOMPARE(updates.last()["type"].toString(), QString("add"));
    QCOMPARE(updates.last()["path"].toString(), path);
    // The same chunks at another path: the store already holds each one, so nothing is missing and
    // the commit succeeds at once.
    const Reply again = start(route + encodedPath(path + ".copy") + query, chunks);
    QCOMPARE(again.json["missing_chunks"], QJsonArray());
    QCOMPARE(commit(again.json["token"].toString(), md5Hex(content)).status, 200);

    // A forced replacement is journalled as an update.
    const QByteArray other = uniqueBytes(size + 1);
    // force=true replaces the file at path instead of being refused with 409.
    QCOMPARE(upload("/objects" + encodedPath(path) + "?force=true", other, clientChunk).status,
             200);
    const QJsonArray after =
        send("GET", "/api/v1/objects/delta/" + cursor.toUtf8()).json["updates"].toArray();
    QCOMPARE(after.last()["type"].toString(), QString("update"));
    // The update's hash attribute holds the old MD5, then the new one.
    QCOMPARE(after.last()["attributes"]["hash"].toArray(),
             (QJsonArray{md5Hex(content), md5Hex(other)}));
    QCOMPARE(send("GET", "/api/v1/object/" + encodedPath(path)).body, other);

    // Once no file has the bytes, their chunks go.
    QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{path, path + ".copy"}}}).status, 200);
    QCOMPARE(chunkCount(), chunksBefore);
}

void TestKerloLocalTransfers::startStatuses_data()
{
    QTest::addColumn<QByteArray>("route");
    QTest::addColumn<QString>("path");
    // {final}: the file's MD5, {FINAL} the same in upper case, {current}: that of /Docs/a.txt,
    // {other}: one that nothing has.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("hashes"); // "ok", "none", "gap" or "wrong"
    QTest::addColumn<bool>("openFirst"); // the same upload is open on another device
    QTest::addColumn<int>("quota");      // 0: the default
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code"); // 0: no "error_code"

    const QByteArray sync = "/sync/object";
    const QByteArray plain = "/objects";
    const QString existing = "/Docs/a.txt";
    const QString fresh = "/New/b.bin";
    // row fills the columns in declaration order; most rows take the defaults: hashes "ok",
    // nothing opened first, the default quota and no error code.
    const auto row = [](const char *tag, const QByteArray &route, const QString &path,
                        const char *query, int status, int code = 0, const char *hashes = "ok",
                        bool openFirst = false, int quota = 0) {
        QTest::newRow(tag) << route << path << QString(query) << QString(hashes) << openFirst
                           << quota << status << code;
    };
    row("plain, new", plain, fresh, "", 200);
    // An unforced plain upload onto an existing file is refused.
    row("plain onto a file", plain, existing, "", 409);
    row("plain onto a file, forced", plain, existing, "?force=true", 200);
    // Even when forced, a file cannot replace a folder.
    row("plain onto a folder, forced", plain, "/Docs", "?force=true", 409);
    row("plain to the root", plain, "/", "", 400);
    // list is an ordinary folder name here and must not be taken for a route.
    row("plain to a path named list", plain, "/list/x", "", 200);
    row("sync, new", sync, fresh, "?base_hash=&final_hash={final}", 200);
    // The base hash is that of /Docs/a.txt, so this is a normal update.
    row("sync from the current version", sync, existing, "?base_hash={current}&final_hash={final}",
        200);
    row("sync from an old version", sync, existing, "?base_hash={other}&final_hash={final}", 409,
        602);
    row("sync from an old version, forced", sync, existing,
        "?base_hash={other}&final_hash={final}&force=true", 200);
    // An empty base announces a new file, which clashes with the existing one.
    row("sync onto a file without a base", sync, existing, "?base_hash=&final_hash={final}", 409);
    row("sync of the bytes already there", sync, existing,
        "?base_hash={current}&final_hash={current}", 409, 701);
    // A base hash given for a path that holds no file is expected to give 500 with error_code 805.
    row("sync onto a file deleted meanwhile", sync, fresh, "?base_hash={other}&final_hash={final}",
        500, 805);
    // openFirst: the same start, sent first from the other device.
    row("sync while one is open", sync, fresh, "?base_hash=&final_hash={final}", 409, 601, "ok",
        true);
    row("plain while one is open", plain, fresh, "", 409, 601, "ok", true);
    row("sync without a final hash", sync, fresh, "?base_hash=", 400);
    // {FINAL} is the hash in upper case, which the row expects to be refused.
    row("sync with an upper-case hash", sync, fresh, "?base_hash=&final_hash={FINAL}", 400);
    row("no chunk hashes", plain, fresh, "", 400, 0, "none");
    row("a gap in the chunk hashes", plain, fresh, "", 400, 0, "gap");
    row("chunk 0 not matching its hash", plain, fresh, "", 400, 0, "wrong");
    // Quota 13: the 11 bytes of this upload and the 5 of /Docs/a.txt come to 16.
    row("over the quota", plain, fresh, "", 507, 0, "ok", false, 13);
}

void TestKerloLocalTransfers::startStatuses()
{
    QFETCH(QByteArray, route);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QString, hashes);
    QFETCH(bool, openFirst);
    QFETCH(int, quota);
    QFETCH(int, status);
    QFETCH(int, code);
    // Each row gets its own user, so /Docs/a.txt exists with the bytes "alpha" that {current}
    // hashes; quota 0 sends no total_size field.
    QVERIFY(!useFreshUser(quota ? QJsonObject{{"total_size", quota}} : QJsonObject()).isEmpty());

    // 11 bytes in chunks of 4 give three chunks: 4, 4 and 3 bytes.
    const QByteArray content = uniqueBytes(3 * smallChunk - 1);
    // replace works in place and returns the string, so the calls chain.
    query.replace("{final}", md5Hex(content))
        .replace("{FINAL}", md5Hex(content).toUpper())
        .replace("{current}", md5Hex("alpha"))
        .replace("{other}", md5Hex("other"));
    const QByteArray target = "/api/v1" + route + encodedPath(path) + query.toLatin1();
    QList<QByteArray> chunks = chunksOf(content, smallChunk);
    httplib::Headers headers = hashHeaders(chunks);
    // none drops every hash header; gap removes the middle one, so 0 and 2 remain; wrong keeps the
    // headers but sends other bytes as chunk 0.
    if (hashes == "none")
        headers.clear();
    else if (hashes == "gap")
        headers.erase("Chunk-Hash-1");
    else if (hashes == "wrong")
        chunks[0] = "nope";
    // The other device opens the same upload first; that open must succeed, or the refusal below
    // would not be about an open upload.
    if (openFirst) {
        httplib::Headers otherDevice = headers;
        otherDevice.emplace("User-Agent", otherDeviceAgent);
        QCOMPARE(send("PUT", target, otherDevice, chunks[0]).status, 200);
    }

    // Counted after the other device's open, so a refused start must leave this number unchanged.
    const int openBefore = server.uploads()["uploads"].toArray().size();
    const Reply reply = send("PUT", target, headers, chunks[0]);
    QCOMPARE(reply.status, status);
    // A successful start only needs a token here; the steps after it belong to other cases.
    if (status == 200) {
        QVERIFY(!reply.json["token"].toString().isEmpty());
        return;
    }
    // A refusal must carry a message in errors; the body is printed when it lacks one.
    QVERIFY2(reply.json["errors"][0].isString(), reply.body.constData());
    // contains tells an absent error_code from one of 0; rows with 0 expect none.
    QCOMPARE(reply.json.contains("error_code"), code != 0);
    QCOMPARE(reply.json["error_code"].toInt(), code);
    // A refused upload holds nothing open.
    QCOMPARE(server.uploads()["uploads"].toArray().size(), openBefore);
}

void TestKerloLocalTransfers::stepStatuses_data()
{
    QTest::addColumn<QString>("step"); // what goes wrong, after a good start of three chunks
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stillOpen"); // the upload can still be completed

    // stillOpen is false for the steps that end the upload: an expired token, and a commit whose
    // bytes differ from the announced final hash.
    QTest::newRow("chunk, unknown token") << "chunk to unknown" << 404 << true;
    QTest::newRow("chunk, expired token") << "chunk after expiry" << 404 << false;
    QTest::newRow("chunk, another user's token") << "chunk as another user" << 404 << true;
    QTest::newRow("chunk without Chunk-Hash") << "chunk without hash" << 400 << true;
    QTest::newRow("chunk not of this upload") << "foreign chunk" << 400 << true;
    QTest::newRow("chunk bytes not matching") << "corrupt chunk" << 400 << true;
    QTest::newRow("commit, unknown token") << "commit to unknown" << 404 << true;
    QTest::newRow("commit before the last chunk") << "early commit" << 400 << true;
    QTest::newRow("commit with another MD5") << "commit other md5" << 400 << true;
    QTest::newRow("commit of changed bytes") << "changed file" << 400 << false;
}

void TestKerloLocalTransfers::stepStatuses()
{
    QFETCH(QString, step);
    QFETCH(int, status);
    QFETCH(bool, stillOpen);
    QVERIFY(!useFreshUser().isEmpty());
    // 12 bytes in three chunks of 4.
    const QByteArray content = uniqueBytes(3 * smallChunk);
    const QList<QByteArray> chunks = chunksOf(content, smallChunk);
    // The final hash is what the sync announced; the file changed after it.
    const QString announced =
        step == "changed file" ? md5Hex("before the change") : md5Hex(content);
    const Reply started =
        start("/sync/object/c.bin?base_hash=&final_hash=" + announced.toLatin1(), chunks);
    QCOMPARE(started.status, 200);
    const QString token = started.json["token"].toString();
    // Sends chunks 1 and 2; true only when both are accepted.
    const auto sendRest = [&] {
        return sendChunk(token, chunks[1]).status == 200 &&
               sendChunk(token, chunks[2]).status == 200;
    };

    // Answers of the chunks and commits that lead up to the step are not the point here.
    const Reply reply = [&]() -> Reply {
        if (step == "chunk to unknown")
            return sendChunk("nope", chunks[1]);
        // Makes this upload expire before its chunk arrives.
        if (step == "chunk after expiry") {
            server.expireUploads(token);
            return sendChunk(token, chunks[1]);
        }
        // Sends as demo with the owner's token, then restores the owner so that the rest of the
        // case runs as them.
        if (step == "chunk as another user") {
            const Session owner = session;
            session = demo;
            const Reply refused = sendChunk(token, chunks[1]);
            session = owner;
            return refused;
        }
        if (step == "chunk without hash")
            return send("PUT", "/api/v1/upload/" + token.toUtf8(), {}, chunks[1]);
        if (step == "foreign chunk")
            return sendChunk(token, "elsewhere");
        // Chunk 1's hash with chunk 2's bytes: the header and the body disagree.
        if (step == "corrupt chunk")
            return send("PUT", "/api/v1/upload/" + token.toUtf8(),
                        {{"Chunk-Hash", md5Hex(chunks[1]).toStdString()}}, chunks[2]);
        // Chunk 2 is still missing when the commit comes.
        if (step == "early commit") {
            sendChunk(token, chunks[1]);
            return commit(token, md5Hex(content));
        }
        // The remaining steps are commits that come after every chunk was sent.
        sendRest();
        if (step == "commit to unknown")
            return commit("nope", md5Hex(content));
        if (step == "commit other md5")
            return commit(token, md5Hex("other"));
        // Reached by "changed file": the announced hash is not the MD5 of the chunks sent.
        return commit(token, announced);
    }();
    QCOMPARE(reply.status, status);
    QVERIFY2(reply.json["errors"][0].isString(), reply.body.constData());
    // No failed step may leave /c.bin stored.
    QCOMPARE(send("GET", "/api/v1/objects/metadata/c.bin").status, 404);

    if (!stillOpen) {
        // The upload is gone, so even a valid chunk is refused.
        QCOMPARE(sendChunk(token, chunks[1]).status, 404);
        return;
    }
    // The failed step left the upload usable: sending the rest and committing stores the file.
    QVERIFY(sendRest());
    QCOMPARE(commit(token, md5Hex(content)).status, 200);
    QCOMPARE(send("GET", "/api/v1/object//c.bin").body, content);
}

void TestKerloLocalTransfers::largeHeaderBlock()
{
    // A 64 GiB file announces 13,108 chunks; the quota must not be what refuses it.
    QVERIFY(!useFreshUser({{"total_size", 100.0 * (1LL << 30)}}).isEmpty());
    const QByteArray first = uniqueBytes(smallChunk);
    // Only chunk 0 is real; it travels as the body and must match its hash.
    httplib::Headers headers{{"Chunk-Hash-0", md5Hex(first).toStdString()}};
    // 64 GiB is 65,536 MiB; over 5 MiB chunks that is 13,107.2, rounded up to 13,108.
    for (int i = 1; i < 13108; ++i)
        headers.emplace("Chunk-Hash-" + std::to_string(i),
                        md5Hex(QByteArray::number(i) + "large").toStdString());
    const Reply reply = send("PUT", "/api/v1/objects/large.bin", headers, first);
    QCOMPARE(reply.status, 200);
    // Every chunk but chunk 0 is missing: 13,108 minus one.
    QCOMPARE(reply.json["missing_chunks"].toArray().size(), 13107);
    // Listed in index order, starting at chunk 1.
    QCOMPARE(reply.json["missing_chunks"][0].toString(), md5Hex("1large"));
    // Ends the open upload so that it holds nothing for later cases.
    QVERIFY(server.expireUploads(reply.json["token"].toString()));
}

void TestKerloLocalTransfers::downloads_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    // first and count give the slice of content that the body must equal.
    QTest::addColumn<int>("first"); // of the bytes sent
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("contentRange");

    QTest::newRow("whole") << 1000 << QByteArray() << 200 << 0 << 1000 << QByteArray();
    // The client asks up to the size, one past the last byte.
    QTest::newRow("resume to the size") << 1000 << QByteArray("bytes=400-1000") << 206 << 400 << 600
                                        << QByteArray("bytes 400-999/1000");
    QTest::newRow("inner") << 1000 << QByteArray("bytes=10-19") << 206 << 10 << 10
                           << QByteArray("bytes 10-19/1000");
    QTest::newRow("open end") << 1000 << QByteArray("bytes=999-") << 206 << 999 << 1
                              << QByteArray("bytes 999-999/1000");
    // The last ten bytes: 1000 minus 10 gives 990 through 999.
    QTest::newRow("suffix") << 1000 << QByteArray("bytes=-10") << 206 << 990 << 10
                            << QByteArray("bytes 990-999/1000");
    // A start at the size is past the last byte, so the range cannot be met: 416, with the size in
    // Content-Range.
    QTest::newRow("at the size") << 1000 << QByteArray("bytes=1000-1000") << 416 << 0 << 0
                                 << QByteArray("bytes */1000");
    QTest::newRow("beyond the size")
        << 1000 << QByteArray("bytes=5000-") << 416 << 0 << 0 << QByteArray("bytes */1000");
    // Other units and malformed ranges get 416 from the HTTP layer, before any route.
    QTest::newRow("two ranges") << 1000 << QByteArray("bytes=0-1,5-6") << 200 << 0 << 1000
                                << QByteArray();
    QTest::newRow("empty file") << 0 << QByteArray() << 200 << 0 << 0 << QByteArray();
    // An empty file has no byte 0, so even bytes=0-0 cannot be met.
    QTest::newRow("empty file, ranged")
        << 0 << QByteArray("bytes=0-0") << 416 << 0 << 0 << QByteArray("bytes */0");
}

void TestKerloLocalTransfers::downloads()
{
    QFETCH(int, size);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(QByteArray, contentRange);
    // Non-ASCII in the name, which the header must carry escaped.
    const QString path =
        QString::fromUtf8("/Down/\xc3\xbc \xe2\x82\xac ") + QTest::currentDataTag();
    const QByteArray content = uniqueBytes(size);
    // Seeded straight into the demo user's files, not uploaded.
    QVERIFY(!server.seedFile(demoEmail, path, content).isEmpty());

    httplib::Headers headers;
    if (!range.isEmpty())
        headers.emplace("Range", range.toStdString());
    // As the client sends it: the path after "/object/" keeps its own "/".
    const Reply reply = send("GET", "/api/v1/object/" + encodedPath(path), headers);
    QCOMPARE(reply.status, status);
    // An empty expected value also checks that no Content-Range came.
    QCOMPARE(reply.contentRange, contentRange);
    // A 416 body is not the file, so only other statuses compare bodies.
    if (status != 416)
        QCOMPARE(reply.body, content.mid(first, count));

    // The metadata header must come with each answer, 416 included.
    QVERIFY(reply.hasMetadata);
    // Each byte must be printable ASCII, 0x20 to 0x7E, so the ü and € of the name must reach the
    // header escaped.
    QVERIFY(std::all_of(reply.metadata.begin(), reply.metadata.end(),
                        [](char c) { return c > 0x1f && c < 0x7f; }));
    const QJsonObject object = QJsonDocument::fromJson(reply.metadata).object();
    QCOMPARE(object["hash"].toString(), md5Hex(content));
    QCOMPARE(object["size"].toInt(), size);
    // base_path and label put back together give the full path, with its non-ASCII letters
    // decoded.
    QCOMPARE(object["base_path"].toString() + '/' + object["label"].toString(), path);
}

void TestKerloLocalTransfers::switches()
{
    const QByteArray content = uniqueBytes(100000);
    QVERIFY(!server.seedFile(demoEmail, "/Switch/a.bin", content).isEmpty());
    // The route followed by the path with its own leading slash.
    const QByteArray target = "/api/v1/object//Switch/a.bin";

    // Cut: the body stops short and the connection drops; one use only.
    QVERIFY(server.cutDownload(1000, "/Switch/a.bin"));
    QByteArray received;
    // Status 0: the transfer broke off before a full response, yet the receiver kept the first
    // 1000 bytes.
    QCOMPARE(send("GET", target, {}, {}, &received).status, 0);
    QCOMPARE(received, content.left(1000));
    // One download used up the switch, so the next download is whole.
    QCOMPARE(send("GET", target).body, content);

    // Another path's switch stays unused.
    QVERIFY(server.ignoreRange("/Switch/other.bin"));
    QVERIFY(server.ignoreRange("/Switch/a.bin"));
    // The Range is ignored: the whole body with 200 and no Content-Range.
    const Reply ignored = send("GET", target, {{"Range", "bytes=10-"}});
    QCOMPARE(ignored.status, 200);
    QCOMPARE(ignored.body, content);
    QVERIFY(ignored.contentRange.isEmpty());
    // The switch served one request; the same Range is honoured again.
    QCOMPARE(send("GET", target, {{"Range", "bytes=10-"}}).status, 206);

    // Slowed: sent in small blocks, whole and from the range asked.
    QVERIFY(server.slowDownload(200000, "/Switch/a.bin", 2));
    QCOMPARE(send("GET", target).body, content);
    const Reply slowPart = send("GET", target, {{"Range", "bytes=10-"}});
    QCOMPARE(slowPart.status, 206);
    QCOMPARE(slowPart.body, content.mid(10));

    // omitMetadata acts on one download: the first lacks the header, and the next one has it
    // again.
    QVERIFY(server.omitMetadata());
    QVERIFY(!send("GET", target).hasMetadata);
    QVERIFY(send("GET", target).hasMetadata);

    // The loop sees the fake hash on two downloads, and the third has the real MD5 again, matching
    // the count 2 passed here.
    QVERIFY(server.fakeMetadataHash("../../x", QString(), 2));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(QJsonDocument::fromJson(send("GET", target).metadata)["hash"].toString(),
                 QString("../../x"));
    QCOMPARE(QJsonDocument::fromJson(send("GET", target).metadata)["hash"].toString(),
             md5Hex(content));

    // Missing chunks last first.
    const QList<QByteArray> chunks = chunksOf(uniqueBytes(4 * smallChunk), smallChunk);
    // With this switch the start lists the missing hashes from the last chunk down; chunk 0, sent
    // with the start, is not among them.
    QVERIFY(server.reverseMissingChunks());
    const Reply reversed = start("/objects/Switch/b.bin", chunks);
    QCOMPARE(reversed.json["missing_chunks"].toVariant().toStringList(),
             QStringList({md5Hex(chunks[3]), md5Hex(chunks[2]), md5Hex(chunks[1])}));

    // A reset drops pending switches.
    QVERIFY(server.omitMetadata());
    QVERIFY(server.reset());
    QVERIFY(send("GET", target).hasMetadata);
}

void TestKerloLocalTransfers::openUploadSurvivesRestart()
{
    // Three chunks of 4 bytes: chunk 0 with the start, chunk 1 sent now, chunk 2 left for after
    // the restart.
    const QByteArray content = uniqueBytes(3 * smallChunk);
    const QList<QByteArray> chunks = chunksOf(content, smallChunk);
    const Reply started = start("/objects/Restart/a.bin", chunks);
    QCOMPARE(started.status, 200);
    const QString token = started.json["token"].toString();
    QCOMPARE(sendChunk(token, chunks[1]).status, 200);
    // The server's upload state before the restart, to compare with the state afterwards.
    const QJsonObject before = server.uploads();

    QVERIFY(server.restart());
    // The stopped process must have ended without a fault, as cleanupTestCase also checks.
    QVERIFY(server.exitedCleanly());
    // Open uploads and stored chunks are the same after the restart, so they outlive the process.
    QCOMPARE(server.uploads(), before);
    // Still open: asking again gives it back, with only the last chunk missing.
    const Reply again = start("/objects/Restart/a.bin", chunks);
    // Starting the same upload again returns the existing token instead of a new one.
    QCOMPARE(again.json["token"].toString(), token);
    QCOMPARE(again.json["missing_chunks"], QJsonArray{md5Hex(chunks[2])});
    QCOMPARE(sendChunk(token, chunks[2]).status, 200);
    QCOMPARE(commit(token, md5Hex(content)).status, 200);
    QCOMPARE(send("GET", "/api/v1/object//Restart/a.bin").body, content);
}

void TestKerloLocalTransfers::uploadSessions()
{
    QVERIFY(!useFreshUser().isEmpty());
    // Uploads earlier cases left open go first (any use of an upload drops the expired ones):
    // the chunks left are those of stored files.
    QVERIFY(server.expireUploads());
    // A chunk to an unknown token is refused with 404, and as a use of an upload it drops the
    // expired ones first.
    QCOMPARE(sendChunk("none", "x").status, 404);
    // Only the chunks of stored files remain; this is the base for the count at the end.
    const int stored = chunkCount();
    const QByteArray content = uniqueBytes(3 * smallChunk);
    const QList<QByteArray> chunks = chunksOf(content, smallChunk);
    QList<QByteArray> changed = chunks;
    // Same size and the same first two chunks, but a different last chunk: the start sees other
    // bytes.
    changed[2] = "zzzz";
    const QByteArray target = "/api/v1/objects/Open/a.bin";
    // Opens Open/a.bin with the hashes of parts and parts[0] as the body, adding the given
    // User-Agent.
    const auto open = [&](const QList<QByteArray> &parts, const QByteArray &query = {},
                          const std::string &agent = userAgent) {
        httplib::Headers headers = hashHeaders(parts);
        headers.emplace("User-Agent", agent);
        return send("PUT", target + query, headers, parts[0]);
    };
    const Reply first = open(chunks);
    QCOMPARE(first.status, 200);
    const QString token = first.json["token"].toString();
    QCOMPARE(sendChunk(token, chunks[1]).status, 200);

    // The same device asking again, as after a lost reply, gets the same upload.
    const Reply again = open(chunks);
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json["token"].toString(), token);
    QCOMPARE(again.json["missing_chunks"], QJsonArray{md5Hex(chunks[2])});

    // Other bytes, another device, or a forced upload while it is in use: 601.
    QCOMPARE(open(changed).json["error_code"].toInt(), 601);
    QCOMPARE(open(chunks, {}, otherDeviceAgent).json["error_code"].toInt(), 601);
    QCOMPARE(open(changed, "?force=true").json["error_code"].toInt(), 601);

    // Left alone for a while, it is taken over by a forced upload only.
    QCOMPARE(server.control("POST", "/uploads/expire", {{"token", token}, {"idle_seconds", 3600}}),
             200);
    // An unforced start of other bytes is still refused.
    QCOMPARE(open(changed).json["error_code"].toInt(), 601);
    const Reply forced = open(changed, "?force=true");
    QCOMPARE(forced.status, 200);
    // The forced start opens a new upload with a new token, and the old token is no longer known.
    QVERIFY(forced.json["token"].toString() != token);
    QCOMPARE(sendChunk(token, chunks[2]).status, 404);

    // Below a file: refused at the start, forced or not, with nothing left open.
    const int openCount = server.uploads()["uploads"].toArray().size();
    for (const QByteArray &below :
         {QByteArray("/api/v1/objects/Docs/a.txt/b.bin"),
          QByteArray("/api/v1/objects/Docs/a.txt/b.bin?force=true"),
          "/api/v1/sync/object/Docs/a.txt/in/b.bin?base_hash=&final_hash=" +
              md5Hex(content).toLatin1()}) {
        const Reply refused = send("PUT", below, hashHeaders(chunks), chunks[0]);
        QCOMPARE(refused.status, 404);
        // The error names the file that the path runs through.
        QVERIFY2(refused.json["errors"][0].toString().contains("/Docs/a.txt"), below.constData());
    }
    QCOMPARE(server.uploads()["uploads"].toArray().size(), openCount);

    // Dropped past its lifetime, an upload leaves no chunk behind.
    QVERIFY(server.expireUploads());
    QCOMPARE(start("/objects/Open/b.bin", {QByteArray("last")}).status, 200);
    // stored + 1: the chunks of the taken-over and the forced uploads are gone, and only the
    // single chunk "last", sent as this start's body, is added.
    QCOMPARE(chunkCount(), stored + 1);
}

void TestKerloLocalTransfers::chunksBelongToTheirSender()
{
    QVERIFY(!useFreshUser().isEmpty());
    const Session owner = session;
    const QByteArray secret = uniqueBytes(3 * smallChunk);
    const QList<QByteArray> chunks = chunksOf(secret, smallChunk);
    // The owner's upload with every chunk sent, still open: the store holds its chunks.
    const Reply opened = start("/objects/Private/secret.bin", chunks);
    QCOMPARE(opened.status, 200);
    const QString token = opened.json["token"].toString();
    for (const QByteArray &chunk : chunks.mid(1))
        QCOMPARE(sendChunk(token, chunk).status, 200);

    // Another user who knows the hashes (and the first chunk) must still send the rest: the
    // commit fails rather than handing out the owner's bytes.
    QVERIFY(!useFreshUser().isEmpty());
    for (const QByteArray &route :
         {QByteArray("/objects/Stolen.bin"),
          "/sync/object/Synced.bin?base_hash=&final_hash=" + md5Hex(secret).toLatin1()}) {
        // Chunk 0 goes as the body; chunks 1 and 2 are listed as missing for this user although
        // the store holds them.
        const Reply started = start(route, chunks);
        QCOMPARE(started.status, 200);
        QCOMPARE(started.json["missing_chunks"],
                 QJsonArray({md5Hex(chunks[1]), md5Hex(chunks[2])}));
        // A commit without sending the missing chunks is refused with 400.
        QCOMPARE(commit(started.json["token"].toString(), md5Hex(secret)).status, 400);
    }
    // Neither refused commit left a file behind.
    for (const char *path : {"/api/v1/object//Stolen.bin", "/api/v1/object//Synced.bin"})
        QCOMPARE(send("GET", path).status, 404);

    // Its owner still reuses them.
    session = owner;
    const Reply again = start("/objects/Private/again.bin", chunks);
    // For their sender nothing is missing: each chunk was already sent by them.
    QCOMPARE(again.json["missing_chunks"], QJsonArray());
    QCOMPARE(commit(again.json["token"].toString(), md5Hex(secret)).status, 200);
    QCOMPARE(send("GET", "/api/v1/object//Private/again.bin").body, secret);
    // The first upload, left open through all of this, still commits.
    QCOMPARE(commit(token, md5Hex(secret)).status, 200);
    QCOMPARE(send("GET", "/api/v1/object//Private/secret.bin").body, secret);
}

void TestKerloLocalTransfers::chunksLastWhileUsed_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("kept");

    // kept says whether the chunks must still be stored after the change.
    QTest::newRow("deleted") << "delete" << false;
    QTest::newRow("its folder deleted") << "delete folder" << false;
    QTest::newRow("replaced by other bytes") << "replace" << false;
    QTest::newRow("moved") << "move" << true;
    QTest::newRow("copied, the original deleted") << "copy" << true;
    QTest::newRow("another user's file has the bytes") << "other user" << true;
    QTest::newRow("an open upload names them") << "open upload" << true;
}

void TestKerloLocalTransfers::chunksLastWhileUsed()
{
    QFETCH(QString, change);
    QFETCH(bool, kept);
    QVERIFY(!useFreshUser().isEmpty());
    const Session owner = session;
    // 12 bytes in three chunks of 4.
    const QByteArray content = uniqueBytes(3 * smallChunk);
    const QList<QByteArray> chunks = chunksOf(content, smallChunk);
    const int before = chunkCount();
    QCOMPARE(upload("/objects/Kept/a.bin", content, smallChunk).status, 200);
    // Fresh bytes, so the upload adds one stored chunk per piece: 3.
    QCOMPARE(chunkCount(), before + chunks.size());

    // Who has the bytes after the change, and where; other chunks it stored.
    Session holder = owner;
    QString remaining = "/Kept/a.bin";
    int added = 0;
    if (change == "delete" || change == "delete folder") {
        // Deleting the folder removes the file inside it, which must drop its chunks as well.
        const QString path = change == "delete" ? "/Kept/a.bin" : "/Kept";
        QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{path}}}).status, 200);
    } else if (change == "replace") {
        // Another 12 unique bytes replace the file: their 3 chunks are added while the old ones
        // go.
        QCOMPARE(upload("/objects/Kept/a.bin?force=true", uniqueBytes(3 * smallChunk), smallChunk)
                     .status,
                 200);
        added = chunks.size();
    } else if (change == "move") {
        remaining = "/Kept/b.bin";
        // Renaming keeps the same bytes at a new path.
        QCOMPARE(
            post("/objects/rename", {{"source", "/Kept/a.bin"}, {"destination", remaining}}).status,
            200);
    } else if (change == "copy") {
        remaining = "/Kept/b.bin";
        QCOMPARE(
            post("/objects/copy", {{"source", "/Kept/a.bin"}, {"destination", remaining}}).status,
            200);
        // The copy still holds the bytes when the original is deleted.
        QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{"/Kept/a.bin"}}}).status, 200);
    } else if (change == "other user") {
        // Not sent by them yet: they send it all, and the chunks are stored once.
        QVERIFY(!useFreshUser().isEmpty());
        holder = session;
        remaining = "/Theirs.bin";
        // Each user sends their own chunks, so chunks 1 and 2 are missing for this user, as in
        // chunksBelongToTheirSender.
        const Reply theirs = start("/objects/Theirs.bin", chunks);
        QCOMPARE(theirs.json["missing_chunks"], QJsonArray({md5Hex(chunks[1]), md5Hex(chunks[2])}));
        for (const QByteArray &chunk : chunks.mid(1))
            QCOMPARE(sendChunk(theirs.json["token"].toString(), chunk).status, 200);
        QCOMPARE(commit(theirs.json["token"].toString(), md5Hex(content)).status, 200);
        // Back to the owner to delete their file; the other user's file still holds the bytes.
        session = owner;
        QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{"/Kept/a.bin"}}}).status, 200);
    } else if (change == "open upload") {
        // The owner's new start finds each chunk stored and sent by them, so nothing is missing.
        const Reply open = start("/objects/Kept/open.bin", chunks);
        QCOMPARE(open.json["missing_chunks"], QJsonArray());
        QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{"/Kept/a.bin"}}}).status, 200);
        // The open upload that names the chunks keeps them, although no file holds them any more.
        QCOMPARE(chunkCount(), before + chunks.size());
        // Committed with no chunk sent since the file went.
        QCOMPARE(commit(open.json["token"].toString(), md5Hex(content)).status, 200);
        remaining = "/Kept/open.bin";
    }
    // Worked: "replace" gives before + 3 + 0, "move" gives before + 0 + 3, and "delete" gives
    // before.
    QCOMPARE(chunkCount(), before + added + (kept ? chunks.size() : 0));
    if (!kept)
        return;

    // While a file has them, the same bytes are not asked for again; once none has, they go.
    session = holder;
    const Reply again = start("/objects/Again.bin", chunks);
    QCOMPARE(again.json["missing_chunks"], QJsonArray());
    QCOMPARE(commit(again.json["token"].toString(), md5Hex(content)).status, 200);
    QCOMPARE(send("GET", "/api/v1/object//Again.bin").body, content);
    // With both files gone, no file holds the chunks, and added is 0 on each kept row, so the
    // count falls back to before.
    QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{remaining, "/Again.bin"}}}).status, 200);
    QCOMPARE(chunkCount(), before + added);
}

// Runs the cases with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestKerloLocalTransfers)
#include "tst_kerlolocaltransfers.moc"
