/*
 * Runs a local service process and checks its HTTP object API: listings, metadata, mkdir, rename,
 * copy, delete, the change journal, quota, share links and thumbnails. It also drives the
 * service's control API, which seeds and changes data as another device would. Every request goes
 * through the send, get and post helpers, which use cpp-httplib to reach whichever server `target`
 * points at, with the tokens in `session`. init points both back at the shared server and the demo
 * user before each test. useFreshUser gives a test its own signed-in user with a small known tree;
 * some tests start their own servers, restart or kill them, or edit their database while stopped.
 */
#include "kerlolocal.h"
#include "testdata.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <algorithm>
#include <cstdlib>

namespace {

using TestData::clientCredential;
using TestData::demoEmail;
using TestData::demoPassword;
using TestData::md5Hex;
// Sent as User-Agent on every request and passed to signInOverHttp, so sign-in and later calls
// carry the same string.
const std::string userAgent = "os: Debian GNU/Linux 12 (bookworm); name: objects-test; uuid: "
                              "0123456789abcdef0123456789abcdef;";

// One answer as the tests read it. send builds it in a single brace initialiser in member order,
// so that order matters there.
struct Reply
{
    int status = 0; // 0: no HTTP response
    // Raw bytes, for downloads and thumbnail slices where the JSON form is not wanted.
    QByteArray body;
    // A body that is not a JSON object yields an empty object here, since fromJson(...).object()
    // gives an empty object for invalid or non-object text.
    const QJsonObject json; // const: lookups then give values, never references
    QByteArray thumbnails;  // the x-kerlo-thumbnails header
};

// Tokens of one signed-in user. A default Session sends both credential headers with empty values.
struct Session
{
    QString apiKey;
    QString accessToken;
    // Stays 0 until signIn reads it from /me.json. journal compares each entry's device_id with
    // the demo user's value.
    qint64 deviceId = 0;
};

// As the client builds its URLs: the path set decoded, so that " ", "%", "?", "#" and
// non-ASCII arrive percent-encoded, and "+" as it is.
QByteArray encodedPath(const QString &path)
{
    QUrl url;
    // DecodedMode takes the string as literal characters, so a '%' in a name is encoded as %25 and
    // not read as an escape. For example "/a b%" becomes "/a%20b%25".
    url.setPath(path, QUrl::DecodedMode);
    return url.toEncoded();
}

QByteArray body(const QJsonObject &json)
{
    // Indented JSON as QJsonDocument writes it by default. The statuses rows also build their
    // payloads with it.
    return QJsonDocument(json).toJson();
}

// Listings come in no particular order.
QMap<QString, QJsonObject> byLabel(const QJsonValue &objects)
{
    // Keyed on label, so a duplicate label keeps only the last object. A non-array value gives an
    // empty map.
    QMap<QString, QJsonObject> result;
    for (const QJsonValue &object : objects.toArray())
        result.insert(object["label"].toString(), object.toObject());
    // QMap keeps its keys sorted, so comparing keys() against a sorted QStringList does not depend
    // on the order of the reply.
    return result;
}

QByteArray encodedImage(const QImage &image, const char *format)
{
    // The buffer writes straight into bytes, so bytes holds the encoded image once save returns. A
    // failed save leaves it empty.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The shape the client reads: strings, or for a delete [_, code, message] each.
bool hasErrorList(const QJsonObject &json, bool listsOfThree)
{
    // A missing or empty errors array fails the check, so a reply without any error detail never
    // passes.
    const QJsonArray errors = json["errors"].toArray();
    return !errors.isEmpty() &&
           std::all_of(errors.begin(), errors.end(), [listsOfThree](const QJsonValue &error) {
               if (!listsOfThree)
                   return error.isString();
               // Each entry must be a three-element array whose second item is a number and whose
               // third is a string. The first item is not checked.
               const QJsonArray entry = error.toArray();
               return entry.size() == 3 && entry[1].isDouble() && entry[2].isString();
           });
}

} // namespace

// QtTest runs each private slot as a test. It calls initTestCase and cleanupTestCase once around
// the run and init before every test. A slot ending in _data feeds rows to the slot of the same
// name.
class TestKerloLocalObjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void listingAndMetadata();
    void names_data();
    void names();
    void hostilePaths_data();
    void hostilePaths();
    void statuses_data();
    void statuses();
    void journal();
    void changesFromAnotherDevice();
    void cacheCheck();
    void quota();
    void shareLinks();
    void thumbnails();
    void persistence();
    void killedMidChange();
    void largeFolders();
    void demoTree();
    void oldDataFolder();

private:
    // The helpers below talk to *target with the tokens in session. Only GET is sent as GET; any
    // other method name goes out as a POST.
    Reply send(const char *method, const QByteArray &target, const QByteArray &payload = {});
    Reply get(const QByteArray &route, const QString &path = QString());
    Reply post(const QByteArray &route, const QJsonObject &json);
    // Returns the new tokens without making them current, so the caller decides whether to assign
    // them to session.
    Session signIn(const QString &email, const QString &password);
    // A user of its own, signed in and made current, with /Docs/a.txt, /Docs/Sub/b.txt and
    // the folder /Empty.
    QString useFreshUser(const QJsonObject &fields = {});

    // Shared by all tests and never reset between them. Files the demo user gains in one test are
    // still there in the next.
    KerloLocal server;
    KerloLocal *target = &server; // the server the helpers talk to
    Session demo;
    Session session; // the current one
    // Only grows, so each useFreshUser call creates an account no earlier test has touched.
    int userCount = 0;
};

namespace {

// Runs statement on the database of a stopped server.
bool tamper(const QString &dataPath, const QString &statement)
{
    // Opens the service's database file directly with Qt's SQLite driver.
    bool done = false;
    {
        // A named connection leaves Qt's default connection alone. The inner scope destroys every
        // QSqlDatabase handle before removeDatabase, which Qt needs to drop a connection without
        // warning that it is still in use.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "tamper");
        database.setDatabaseName(dataPath + "/kerlo-local.db");
        // Short-circuits: if open fails, the statement never runs and false is returned.
        done = database.open() && QSqlQuery(database).exec(statement);
        database.close();
    }
    QSqlDatabase::removeDatabase("tamper");
    return done;
}

} // namespace

void TestKerloLocalObjects::initTestCase()
{
    // The demo sign-in is made once. init copies it back into session before every test.
    QVERIFY(server.start());
    demo = signIn(demoEmail, demoPassword);
    QVERIFY(demo.deviceId > 0);
}

void TestKerloLocalObjects::init()
{
    // Tests that switch to their own server or to another user change target and session. Several
    // of those servers are locals, so without this reset target would dangle in the next test.
    target = &server;
    session = demo;
}

void TestKerloLocalObjects::cleanupTestCase()
{
    // Under the sanitizers a leak or a fault in any handler shows as an unclean exit.
    server.stop();
    // Runs after the stop above, so it checks the exit status of the process that has just ended.
    QVERIFY(server.exitedCleanly());
}

Reply TestKerloLocalObjects::send(const char *method, const QByteArray &requestTarget,
                                  const QByteArray &payload)
{
    // A new client for each call, so no connection is shared between requests or between servers.
    httplib::Client client(target->baseUrl().toString().toStdString());
    // Off so the request target goes out exactly as given. The helpers encode paths themselves,
    // and hostilePaths needs raw escapes such as %2e to reach the server unchanged.
    client.set_url_encode(false);
    // The read timeout, in seconds.
    client.set_read_timeout(120);
    // Both credentials go on every request. With an empty session they are sent as "Bearer " and
    // an empty token.
    const httplib::Headers headers{{"Authorization", "Bearer " + session.accessToken.toStdString()},
                                   {"M-Auth-Token", session.apiKey.toStdString()},
                                   {"User-Agent", userAgent}};
    const std::string path = requestTarget.toStdString();
    // Anything but "GET" is posted with the application/json content type, even when the payload
    // is empty, as it is for mkdir.
    const httplib::Result result =
        qstrcmp(method, "GET") == 0
            ? client.Get(path, headers)
            : client.Post(path, headers, payload.toStdString(), "application/json");
    // No HTTP answer at all, such as a refused connection or a timeout, yields a default Reply:
    // status 0, empty body and empty json.
    if (!result)
        return {};
    const QByteArray replyBody = QByteArray::fromStdString(result->body);
    // Reply is built in one step because its json member is const and cannot be filled in
    // afterwards.
    return {result->status, replyBody, QJsonDocument::fromJson(replyBody).object(),
            QByteArray::fromStdString(result->get_header_value("x-kerlo-thumbnails"))};
}

Reply TestKerloLocalObjects::get(const QByteArray &route, const QString &path)
{
    // path is added straight after the route with no separator, so it must start with "/". For
    // example get("/objects/list", "/Docs") asks for "/api/v1/objects/list/Docs", and an empty
    // path asks about the route itself.
    return send("GET", "/api/v1" + route + (path.isEmpty() ? QByteArray() : encodedPath(path)));
}

Reply TestKerloLocalObjects::post(const QByteArray &route, const QJsonObject &json)
{
    // The JSON goes out in the body; the route is used as given, with no path encoding.
    return send("POST", "/api/v1" + route, body(json));
}

Session TestKerloLocalObjects::signIn(const QString &email, const QString &password)
{
    const KerloLocal::Tokens tokens =
        target->signInOverHttp(email, password, userAgent, clientCredential);
    Session signedIn;
    signedIn.apiKey = tokens.apiKey;
    signedIn.accessToken = tokens.accessToken;
    // A failed sign-in returns here with deviceId 0 and leaves session untouched.
    if (signedIn.accessToken.isEmpty())
        return signedIn;
    // /me.json must be asked with the new tokens, so they are made current for that one request
    // and the previous session is put back.
    const Session previous = session;
    session = signedIn;
    // A missing field reads as 0.0 and so gives deviceId 0.
    signedIn.deviceId = get("/me.json").json["device"]["id"].toDouble();
    session = previous;
    return signedIn;
}

QString TestKerloLocalObjects::useFreshUser(const QJsonObject &fields)
{
    // Numbered from 1 with the counter's new value.
    const QString email = QStringLiteral("user%1@example.org").arg(++userCount);
    // Stops at the first setup step that fails and returns an empty string, with session
    // unchanged. Callers check for this with QVERIFY.
    if (server.createUser(email, "pw", fields).isEmpty() ||
        server.seedFile(email, "/Docs/a.txt", "alpha").isEmpty() ||
        server.seedFile(email, "/Docs/Sub/b.txt", "beta").isEmpty() ||
        server.seedFolder(email, "/Empty").isEmpty())
        return QString();
    // Makes the new user current. A failed sign-in still replaces session, only with empty tokens.
    session = signIn(email, "pw");
    return email;
}

void TestKerloLocalObjects::listingAndMetadata()
{
    const QString email = useFreshUser();
    QVERIFY(!email.isEmpty());
    // Names that sort between "/Docs" and "/Docs/...".
    QVERIFY(!server.seedFile(email, "/Docs b/c.txt", "gamma").isEmpty());
    QVERIFY(!server.seedFile(email, "/Docs-1.txt", "delta").isEmpty());

    const Reply root = get("/objects/list");
    QCOMPARE(root.status, 200);
    QCOMPARE(root.json["base_path"].toString(), QString("/"));
    QVERIFY(!root.json["cursor"].toString().isEmpty());
    const QMap<QString, QJsonObject> top = byLabel(root.json["objects"]);
    // Compared as sorted QMap keys, not in reply order. "Docs b" is a folder and "Docs-1.txt" is a
    // file, both beside Docs.
    QCOMPARE(top.keys(), QStringList({"Docs", "Docs b", "Docs-1.txt", "Empty"}));
    QCOMPARE(top["Docs"]["type"].toString(), QString("directory"));
    // Only direct children count: a.txt and Sub, not b.txt inside Sub.
    QCOMPARE(top["Docs"]["children_count"].toInt(), 2);
    QCOMPARE(top["Docs"]["base_path"].toString(), QString("/"));
    QCOMPARE(top["Empty"]["children_count"].toInt(), 0);

    const Reply docs = get("/objects/list", "/Docs");
    QCOMPARE(docs.json["base_path"].toString(), QString("/Docs"));
    // The cursor is the same whichever folder is listed, because it marks the user's journal
    // position, not the listing.
    QCOMPARE(docs.json["cursor"], root.json["cursor"]);
    const QMap<QString, QJsonObject> inDocs = byLabel(docs.json["objects"]);
    QCOMPARE(inDocs.keys(), QStringList({"Sub", "a.txt"}));
    const QJsonObject file = inDocs["a.txt"];
    QCOMPARE(file["type"].toString(), QString("regfile"));
    QCOMPARE(file["base_path"].toString(), QString("/Docs"));
    // 5 bytes, the length of "alpha".
    QCOMPARE(file["size"].toInt(), 5);
    QCOMPARE(file["hash"].toString(), md5Hex("alpha"));
    QCOMPARE(file["metadata"]["content_type"].toString(), QString("text/plain"));
    QVERIFY(
        QDateTime::fromString(file["metadata"]["last_modified"].toString(), Qt::ISODate).isValid());
    QVERIFY(!file["version_id"].toString().isEmpty());
    // A file and a folder never share a version id.
    QVERIFY(file["version_id"] != inDocs["Sub"]["version_id"]);

    // Metadata gives the same object; "//" and a trailing "/" change nothing.
    QCOMPARE(get("/objects/metadata", "/Docs/a.txt").json["object"].toObject(), file);
    QCOMPARE(send("GET", "/api/v1/objects/metadata//Docs//a.txt/").json["object"].toObject(), file);
    QCOMPARE(send("GET", "/api/v1/objects/list/Docs/").json, docs.json);

    // The root is a folder labelled "/".
    const QJsonObject rootObject = get("/objects/metadata").json["object"].toObject();
    QCOMPARE(rootObject["label"].toString(), QString("/"));
    QCOMPARE(rootObject["base_path"].toString(), QString("/"));
    QCOMPARE(rootObject["type"].toString(), QString("directory"));
    // Four entries at the top after the two extra seeds: Docs, "Docs b", Docs-1.txt and Empty.
    QCOMPARE(rootObject["children_count"].toInt(), 4);

    // A folder goes with what is below it, and only that.
    QCOMPARE(post("/objects/rename", {{"source", "/Docs"}, {"destination", "/Old"}}).status, 200);
    // The path is given without its leading "/". Removing /Old takes a.txt and Sub with it, while
    // "Docs b", whose name starts the same way, survives.
    QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{"Old"}}}).status, 200);
    QCOMPARE(byLabel(get("/objects/list").json["objects"]).keys(),
             QStringList({"Docs b", "Docs-1.txt", "Empty"}));
    QCOMPARE(byLabel(get("/objects/list", "/Docs b").json["objects"]).keys(), QStringList{"c.txt"});

    // Users do not see each other's files.
    session = demo;
    // The demo user's root has no /Empty, although this test's user has one.
    QVERIFY(!byLabel(get("/objects/list").json["objects"]).keys().contains("Empty"));
}

void TestKerloLocalObjects::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("space") << "two words.txt";
    QTest::newRow("plus") << "a+b.txt";
    // A percent sign followed by hex digits must stay as typed and not be decoded a second time.
    QTest::newRow("percent") << "100% sure %41.txt";
    QTest::newRow("query and fragment") << "what?#not.txt";
    QTest::newRow("non-ASCII") << QString::fromUtf8(
        "\xc3\xbc\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x84.txt");
    // Dots at the start and end of a name, which must not be taken for "." or ".." segments.
    QTest::newRow("dots inside") << "..hidden...";
    // A control character inside a name.
    QTest::newRow("line break") << "two\nlines";
}

void TestKerloLocalObjects::names()
{
    QFETCH(QString, name);
    // One folder per row, so rows do not run into each other. The tags contain spaces, so every
    // folder name needs encoding.
    const QString folder = "/Names " + QString(QTest::currentDataTag());
    const QString path = folder + '/' + name;

    // Created through the URL, where encodedPath percent-encodes the spaces of the tag.
    QCOMPARE(send("POST", "/api/v1/objects/mkdir" + encodedPath(folder)).status, 200);
    // seedFile sends the name as JSON text, so this checks that the label the service stored
    // equals the name that was sent.
    QCOMPARE(server.seedFile(demoEmail, path, "x")["label"].toString(), name);
    QCOMPARE(byLabel(get("/objects/list", folder).json["objects"]).keys(), QStringList{name});
    const Reply metadata = get("/objects/metadata", path);
    QCOMPARE(metadata.status, 200);
    QCOMPARE(metadata.json["object"]["label"].toString(), name);
    QCOMPARE(metadata.json["object"]["base_path"].toString(), folder);

    // A folder of that name through the URL, and a rename and delete through bodies.
    QCOMPARE(send("POST", "/api/v1/objects/mkdir" + encodedPath(path + " dir")).status, 200);
    QCOMPARE(get("/objects/metadata", path + " dir").json["object"]["label"].toString(),
             name + " dir");
    QCOMPARE(post("/objects/rename", {{"source", path}, {"destination", path + "2"}}).status, 200);
    // delete is given the path without its leading "/", which mid(1) strips.
    QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{path.mid(1) + "2"}}}).status, 200);
    // Only the folder made earlier remains, so the renamed file went away with the delete.
    QCOMPARE(byLabel(get("/objects/list", folder).json["objects"]).keys(),
             QStringList{name + " dir"});
}

void TestKerloLocalObjects::hostilePaths_data()
{
    // Raw suffixes for the request target. send puts them out unencoded, so each escape reaches
    // the server as typed.
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("parent") << QByteArray("/..");
    // Escaped dots in mixed case must still be seen as a parent segment.
    QTest::newRow("encoded parent") << QByteArray("/%2e%2E/etc");
    QTest::newRow("parent inside") << QByteArray("/Docs/../../x");
    QTest::newRow("current") << QByteArray("/Docs/./a.txt");
    QTest::newRow("encoded current") << QByteArray("/Docs/%2E");
    QTest::newRow("NUL") << QByteArray("/a%00b");
    // Bytes that are not valid UTF-8 once the percent escapes are decoded.
    QTest::newRow("not UTF-8") << QByteArray("/%ff%fe");
}

void TestKerloLocalObjects::hostilePaths()
{
    QFETCH(QByteArray, encoded);
    // fromPercentEncoding reads the bytes as UTF-8 and turns invalid sequences into replacement
    // characters, which inBodies below relies on.
    const QString decoded = QUrl::fromPercentEncoding(encoded);
    // A snapshot of the root listing. The end of the test compares against it to show that no
    // refused request changed anything.
    const QByteArray before = get("/objects/list").body;

    // Both read routes must answer 400, not 404. A bad path is refused before any lookup.
    for (const char *route : {"/objects/list", "/objects/metadata"})
        QCOMPARE(send("GET", "/api/v1" + QByteArray(route) + encoded).status, 400);
    QCOMPARE(send("POST", "/api/v1/objects/mkdir" + encoded).status, 400);
    // JSON text cannot carry bytes that are not UTF-8.
    const bool inBodies = !decoded.contains(QChar::ReplacementCharacter);
    // The same names in bodies, with and without the leading "/".
    for (const QString &path : inBodies ? QStringList{decoded, decoded.mid(1)} : QStringList()) {
        // The valid /Docs comes first in the list. A 400 therefore means the whole delete was
        // refused, and the final listing check shows /Docs is still there.
        QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{"/Docs", path}}}).status, 400);
        QCOMPARE(post("/objects/metadata", {{"paths", QJsonArray{path}}}).status, 400);
        for (const char *route : {"/objects/rename", "/objects/copy"}) {
            QCOMPARE(post(route, {{"source", "/Docs"}, {"destination", path}}).status, 400);
            QCOMPARE(post(route, {{"source", path}, {"destination", "/x"}}).status, 400);
        }
        QCOMPARE(
            post("/shares.json", {{"share", QJsonObject{{"path", path}, {"expires_in", "72"}}}})
                .status,
            400);
        // The control API's object creation must refuse the same paths with 400.
        QCOMPARE(server.control("POST", "/objects",
                                {{"email", demoEmail}, {"path", path}, {"content", "x"}}),
                 400);
    }

    // Nothing changed, and nothing was written beside the data folder.
    QCOMPARE(get("/objects/list").body, before);
    // The data folder may hold only the database, its WAL and shared-memory files, and the blobs
    // and chunks folders. Any other entry fails the test with its name as the message.
    const QDir data(server.dataPath());
    const QStringList known{"kerlo-local.db", "kerlo-local.db-wal", "kerlo-local.db-shm", "blobs",
                            "chunks"};
    for (const QString &entry : data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QVERIFY2(known.contains(entry), qPrintable(entry));
}

void TestKerloLocalObjects::statuses_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("route");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("status");
    // After the call, present must answer 200 to metadata and absent must answer 404.
    QTest::addColumn<QString>("present"); // after the call; may be empty
    QTest::addColumn<QString>("absent");

    // The row helpers leave the payload empty for GET rows. An empty present or absent means that
    // check is skipped.
    const auto post = [](const char *tag, const QByteArray &route, const QByteArray &payload,
                         int status, const char *present = "", const char *absent = "") {
        QTest::newRow(tag) << QByteArray("POST") << route << payload << status << QString(present)
                           << QString(absent);
    };
    const auto get = [](const char *tag, const QByteArray &route, int status,
                        const char *present = "", const char *absent = "") {
        QTest::newRow(tag) << QByteArray("GET") << route << QByteArray() << status
                           << QString(present) << QString(absent);
    };
    const auto move = [](const char *from, const char *to) {
        return body({{"source", from}, {"destination", to}});
    };
    const auto paths = [](const QJsonArray &list) {
        return body({{"paths", list}});
    };
    const QByteArray rename = "/objects/rename";
    const QByteArray copy = "/objects/copy";
    const QByteArray remove = "/objects/delete";

    get("list root", "/objects/list", 200, "/Docs");
    get("list missing", "/objects/list/Nope", 404, "", "/Nope");
    get("list a file", "/objects/list/Docs/a.txt", 404, "/Docs/a.txt");
    get("metadata missing", "/objects/metadata/Docs/z", 404, "", "/Docs/z");
    get("delta with an unknown cursor", "/objects/delta/0000000000000000-0", 404);

    post("mkdir", "/objects/mkdir/New", {}, 200, "/New");
    post("mkdir with parents", "/objects/mkdir/X/Y/Z", {}, 200, "/X/Y/Z");
    // mkdir on a path that is taken answers 412 and leaves the file as it was.
    post("mkdir existing", "/objects/mkdir/Docs/a.txt", {}, 412, "/Docs/a.txt");
    // An empty path names the root, which always exists.
    post("mkdir root", "/objects/mkdir", {}, 412);
    post("mkdir below a file", "/objects/mkdir/Docs/a.txt/x", {}, 412, "", "/Docs/a.txt/x");

    // A destination without its leading "/" is accepted.
    post("rename", rename, move("/Docs/a.txt", "Empty/z.txt"), 200, "/Empty/z.txt", "/Docs/a.txt");
    post("move a folder", rename, move("/Docs", "/Empty/D"), 200, "/Empty/D/Sub/b.txt",
         "/Docs/Sub");
    // Renaming onto an existing folder is refused. The file is not moved into it.
    post("rename onto a folder", rename, move("/Docs/a.txt", "/Docs/Sub"), 412, "/Docs/a.txt",
         "/Docs/Sub/a.txt");
    post("rename onto itself", rename, move("/Docs", "/Docs"), 412, "/Docs/a.txt");
    post("rename missing", rename, move("/Nope", "/Nope2"), 404, "", "/Nope2");
    post("rename into a missing folder", rename, move("/Docs/a.txt", "/Nope/a.txt"), 404,
         "/Docs/a.txt");
    post("rename into a file", rename, move("/Empty", "/Docs/a.txt/E"), 404, "/Empty");
    // Moving a folder below itself is a 400, unlike the 412 and 404 cases above.
    post("move a folder into itself", rename, move("/Docs", "/Docs/Sub/Docs"), 400,
         "/Docs/Sub/b.txt");
    // The root cannot be renamed; the request fails with 400 and no /Root appears.
    post("rename the root", rename, move("/", "/Root"), 400, "", "/Root");
    post("rename without destination", rename, body({{"source", "/Docs"}}), 400, "/Docs");

    post("copy a folder", copy, move("/Docs", "/Empty/Copy"), 200, "/Empty/Copy/Sub/b.txt");
    post("copy onto a file", copy, move("/Docs/a.txt", "/Docs/Sub/b.txt"), 412, "/Docs/a.txt");
    post("copy missing", copy, move("/Nope", "/Empty/Nope"), 404, "", "/Empty/Nope");
    post("copy into itself", copy, move("/Docs", "/Docs/Sub/D"), 400, "", "/Docs/Sub/D");

    // Nested and repeated paths in one delete must not trip each other up: b.txt goes with
    // /Docs/Sub and is also named on its own, twice.
    post("delete nested and repeated", remove,
         paths({"Docs/Sub/b.txt", "/Docs/Sub", "Docs/Sub/b.txt", "/Empty"}), 200, "/Docs/a.txt",
         "/Docs/Sub");
    // A missing path fails the request with 500 and three-element error entries, yet Docs/a.txt is
    // still deleted. A delete with a missing path is not all or nothing.
    post("delete with a missing path", remove, paths({"/Nope", "Docs/a.txt"}), 500, "/Docs",
         "/Docs/a.txt");
    // With the root in the list, the request is refused with 400 before anything is deleted, so
    // a.txt stays.
    post("delete the root", remove, paths({"Docs/a.txt", "/"}), 400, "/Docs/a.txt");
    post("delete without a list", remove, body({{"paths", "/Docs"}}), 400, "/Docs");
    post("delete a broken body", remove, "{\"paths\": [", 400, "/Docs");
    // A cache-check list that holds a number instead of a path string.
    post("cache check with a number", "/objects/metadata", paths({1}), 400);
}

void TestKerloLocalObjects::statuses()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, route);
    QFETCH(QByteArray, payload);
    QFETCH(int, status);
    QFETCH(QString, present);
    QFETCH(QString, absent);
    // Each row gets its own user, so changes made by earlier rows cannot affect it.
    QVERIFY(!useFreshUser().isEmpty());

    const Reply reply = send(method.constData(), "/api/v1" + route, payload);
    QCOMPARE(reply.status, status);
    // Only a delete failing with 500 uses three-element error entries. Every other failure must
    // carry a list of strings.
    if (status != 200)
        QVERIFY2(hasErrorList(reply.json, route.endsWith("/delete") && status == 500),
                 reply.body.constData());
    if (!present.isEmpty())
        QCOMPARE(get("/objects/metadata", present).status, 200);
    if (!absent.isEmpty())
        QCOMPARE(get("/objects/metadata", absent).status, 404);
}

void TestKerloLocalObjects::journal()
{
    // Asked with no cursor, delta gives only the head cursor and the user, and no updates.
    const Reply start = get("/objects/delta/");
    QCOMPARE(start.status, 200);
    QVERIFY(!start.json.contains("updates"));
    const QString cursor = start.json["cursor"].toString();
    QCOMPARE(get("/objects/list").json["cursor"].toString(), cursor);
    QCOMPARE(start.json["user"]["email"].toString(), demoEmail);

    // Changes by this client, and by another device through the control API.
    QCOMPARE(send("POST", "/api/v1/objects/mkdir/Journal/A").status, 200);
    // Changes made through the control API show in the journal with device_id 0, as changes from
    // another device.
    QVERIFY(!server.seedFile(demoEmail, "/Journal/A/f.txt", "one").isEmpty());
    // A second seed to the same path is journalled as an update, not as an add.
    QVERIFY(!server.seedFile(demoEmail, "/Journal/A/f.txt", "two").isEmpty());
    QCOMPARE(post("/objects/rename",
                  {{"source", "/Journal/A/f.txt"}, {"destination", "/Journal/A/g.txt"}})
                 .status,
             200);
    QCOMPARE(
        post("/objects/rename", {{"source", "/Journal/A/g.txt"}, {"destination", "/Journal/g.txt"}})
            .status,
        200);
    QCOMPARE(
        post("/objects/copy", {{"source", "/Journal/g.txt"}, {"destination", "/Journal/h.txt"}})
            .status,
        200);
    // The copy h.txt survives the delete of g.txt.
    QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{"Journal/g.txt"}}}).status, 200);

    const Reply delta = get("/objects/delta/", cursor);
    QCOMPARE(delta.status, 200);
    const QJsonArray updates = delta.json["updates"].toArray();
    QStringList summary;
    for (const QJsonValue &update : updates)
        summary.append(QStringLiteral("%1 %2 %3")
                           .arg(update["type"].toString(), update["path"].toString())
                           .arg(update["device_id"].toDouble() == demo.deviceId ? "us" : "other"));
    // mkdir journals both folders. The two seeds are an add and an update by the other device.
    // Each rename is an update under the old path, the copy is an add, and the delete comes last.
    QCOMPARE(summary, QStringList({"add /Journal us", "add /Journal/A us",
                                   "add /Journal/A/f.txt other", "update /Journal/A/f.txt other",
                                   "update /Journal/A/f.txt us", "update /Journal/A/g.txt us",
                                   "add /Journal/h.txt us", "delete /Journal/g.txt us"}));
    QCOMPARE(updates[1]["object"]["label"].toString(), QString("A"));
    QCOMPARE(updates[1]["object"]["type"].toString(), QString("directory"));
    QCOMPARE(updates[0]["device_id"].toDouble(), demo.deviceId);
    // 0 marks a change that no signed-in device made.
    QCOMPARE(updates[2]["device_id"].toDouble(), 0);

    // Attribute lists end with the new value; a rename names the label, a move only the path.
    QCOMPARE(updates[3]["attributes"].toObject(),
             QJsonObject({{"hash", QJsonArray{md5Hex("one"), md5Hex("two")}}}));
    QCOMPARE(updates[3]["final_object"]["hash"].toString(), md5Hex("two"));
    QCOMPARE(updates[4]["attributes"].toObject(),
             QJsonObject({{"path", QJsonArray{"/Journal/A/f.txt", "/Journal/A/g.txt"}},
                          {"label", QJsonArray{"f.txt", "g.txt"}}}));
    QCOMPARE(updates[4]["final_object"]["label"].toString(), QString("g.txt"));
    QCOMPARE(updates[5]["attributes"].toObject(),
             QJsonObject({{"path", QJsonArray{"/Journal/A/g.txt", "/Journal/g.txt"}}}));
    QCOMPARE(updates[5]["final_object"]["base_path"].toString(), QString("/Journal"));
    QCOMPARE(updates[6]["object"]["hash"].toString(), md5Hex("two"));
    QCOMPARE(updates[7]["object"]["deleted"].toBool(), true);

    // Each token is the cursor after its entry; the last one is the head.
    for (int i = 0; i < updates.size(); ++i) {
        const Reply rest = get("/objects/delta/", updates[i]["token"].toString());
        QCOMPARE(rest.json["updates"].toArray().size(), updates.size() - i - 1);
    }
    const QString head = updates.last()["token"].toString();
    QCOMPARE(delta.json["cursor"].toString(), head);
    QCOMPARE(get("/objects/list").json["cursor"].toString(), head);
    QCOMPARE(get("/objects/delta/", head).json["updates"].toArray(), QJsonArray());

    // Cursors this journal never gave.
    const QString id = head.section('-', 0, 0);
    // A number past the end, a leading zero, a double dash, a changed id and the bare id with no
    // number are each answered with 404.
    for (const QString &unknown :
         {QString("nope"), id + "-999", id + "-01", id + "--1", "0" + head, id})
        QCOMPARE(get("/objects/delta/", unknown).status, 404);
}

void TestKerloLocalObjects::changesFromAnotherDevice()
{
    const QString email = useFreshUser();
    QVERIFY(!email.isEmpty());
    const QString cursor = get("/objects/delta/").json["cursor"].toString();

    // moveObject returns the moved object, which now sits in /Empty.
    QCOMPARE(server.moveObject(email, "/Docs/a.txt", "/Empty/c.txt")["base_path"].toString(),
             QString("/Empty"));
    // The delete returns one entry, for the folder.
    QCOMPARE(server.deleteObject(email, "/Docs/Sub").size(), 1);
    // Refused: nothing there any more, a move onto itself, a path out of the store.
    QVERIFY(server.deleteObject(email, "/Docs/Sub").isEmpty());
    QVERIFY(server.moveObject(email, "/Empty", "/Empty/In").isEmpty());
    QVERIFY(server.moveObject(email, "/Empty/c.txt", "/../c.txt").isEmpty());
    // Journalled as it stands, whatever it says; the tree is left alone.
    const QJsonObject hostile{{"path", "/../../etc/passwd"}, {"type", "delete"}};
    // journalEntry records the object exactly as given and returns its token. The tree is not
    // touched, and an unknown user gets an empty token.
    const QString token = server.journalEntry(email, hostile);
    QVERIFY(!token.isEmpty());
    QVERIFY(server.journalEntry("nobody@example.org", hostile).isEmpty());

    const QJsonArray updates = get("/objects/delta/", cursor).json["updates"].toArray();
    QStringList summary;
    for (const QJsonValue &update : updates)
        summary.append(QStringLiteral("%1 %2 %3")
                           .arg(update["type"].toString(), update["path"].toString())
                           .arg(update["device_id"].toDouble()));
    // The move is journalled as an update under its old path. Every control-API change carries
    // device_id 0.
    QCOMPARE(summary, QStringList({"update /Docs/a.txt 0", "delete /Docs/Sub 0",
                                   "delete /../../etc/passwd 0"}));
    QCOMPARE(updates[2]["token"].toString(), token);
    // c.txt has arrived in /Empty.
    QCOMPARE(get("/objects/list", "/Empty").json["objects"].toArray().size(), 1);
    QCOMPARE(get("/objects/metadata", "/Docs/Sub").status, 404);

    // Many moves as one change, each in turn (the second moves what the first moved),
    // journalled together; one refused leaves all of them unmade.
    const QString head = get("/objects/delta/").json["cursor"].toString();
    // /Nope does not exist, so the whole batch is refused and the first move, although valid, is
    // not made either.
    QVERIFY(
        server.moveObjects(email, {{"/Empty/c.txt", "/Docs/d.txt"}, {"/Nope", "/Gone"}}).isEmpty());
    QCOMPARE(get("/objects/delta/", head).json["updates"].toArray(), QJsonArray());
    QCOMPARE(get("/objects/metadata", "/Empty/c.txt").status, 200);
    const QJsonArray moved =
        server.moveObjects(email, {{"/Empty/c.txt", "/Docs/d.txt"}, {"/Docs/d.txt", "/e.txt"}});
    QCOMPARE(moved.size(), 2);
    QCOMPARE(moved[1]["base_path"].toString(), QString("/"));
    const QJsonArray batch = get("/objects/delta/", head).json["updates"].toArray();
    QCOMPARE(batch.size(), 2);
    QCOMPARE(batch[0]["attributes"]["path"].toArray(), QJsonArray({"/Empty/c.txt", "/Docs/d.txt"}));
    QCOMPARE(batch[1]["attributes"]["path"].toArray(), QJsonArray({"/Docs/d.txt", "/e.txt"}));
    QCOMPARE(get("/objects/metadata", "/e.txt").status, 200);
}

void TestKerloLocalObjects::cacheCheck()
{
    const QString email = useFreshUser();
    QVERIFY(!email.isEmpty());
    // Moving Sub away makes its old path Docs/Sub/b.txt count as removed.
    QCOMPARE(post("/objects/rename", {{"source", "/Docs/Sub"}, {"destination", "/Moved"}}).status,
             200);
    QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{"/Docs/a.txt"}}}).status, 200);
    // Docs/a.txt is deleted and then made again, so it must come back under objects, not under
    // deleted.
    QVERIFY(!server.seedFile(email, "/Docs/a.txt", "again").isEmpty());
    QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{"/Empty"}}}).status, 200);

    // Keys come back as sent. "deleted" holds the object when it was removed (deleted or
    // moved away, with what was below), and "" when the path was never known.
    const QJsonArray asked{"Docs/a.txt", "/Moved/b.txt", "Docs/Sub/b.txt", "/Empty",
                           "never/there.txt"};
    const Reply check = post("/objects/metadata", {{"paths", asked}});
    QCOMPARE(check.status, 200);
    const QJsonObject objects = check.json["objects"].toObject();
    const QJsonObject deleted = check.json["deleted"].toObject();
    // Keys keep the sender's spelling, with or without the leading "/".
    QCOMPARE(objects.keys(), QStringList({"/Moved/b.txt", "Docs/a.txt"}));
    QCOMPARE(objects["Docs/a.txt"]["hash"].toString(), md5Hex("again"));
    QCOMPARE(deleted.keys(), QStringList({"/Empty", "Docs/Sub/b.txt", "never/there.txt"}));
    QCOMPARE(deleted["Docs/Sub/b.txt"]["hash"].toString(), md5Hex("beta"));
    QCOMPARE(deleted["Docs/Sub/b.txt"]["deleted"].toBool(), true);
    QCOMPARE(deleted["/Empty"]["type"].toString(), QString("directory"));
    QCOMPARE(deleted["never/there.txt"], QJsonValue(""));
    // An empty list gives both maps present and empty, not missing.
    QCOMPARE(post("/objects/metadata", {{"paths", QJsonArray()}}).json,
             QJsonObject({{"objects", QJsonObject()}, {"deleted", QJsonObject()}}));
}

void TestKerloLocalObjects::quota()
{
    // A total of 13 bytes against the 9 already used leaves 4.
    const QString email = useFreshUser({{"total_size", 13}});
    QVERIFY(!email.isEmpty());
    QCOMPARE(get("/me.json").json["user"]["used_size"].toInt(), 9); // "alpha" and "beta"

    // Over the quota: a copy, a new file, a bigger replacement; nothing changes.
    const Reply copy = post("/objects/copy", {{"source", "/Docs"}, {"destination", "/Copy"}});
    QCOMPARE(copy.status, 507);
    QVERIFY(hasErrorList(copy.json, false));
    QCOMPARE(get("/objects/metadata", "/Copy").status, 404);
    const QJsonObject newFile{{"email", email}, {"path", "/c.txt"}, {"content", "gamma"}};
    // "gamma" takes 5 bytes, more than the 4 left.
    QCOMPARE(server.control("POST", "/objects", newFile), 507);
    // A replacement that would make a.txt larger is refused as well, and the old content stays.
    QCOMPARE(
        server.control("POST", "/objects",
                       {{"email", email}, {"path", "/Docs/a.txt"}, {"content", "alphabetical"}}),
        507);
    QCOMPARE(get("/objects/metadata", "/Docs/a.txt").json["object"]["hash"].toString(),
             md5Hex("alpha"));

    // Folders cost nothing, the quota may be filled exactly, and freed space is used again.
    QCOMPARE(send("POST", "/api/v1/objects/mkdir/Folders/Cost/Nothing").status, 200);
    // Copying the 4-byte b.txt brings the total to 9 + 4 = 13, exactly the quota, which is
    // allowed.
    QCOMPARE(
        post("/objects/copy", {{"source", "/Docs/Sub/b.txt"}, {"destination", "/b.txt"}}).status,
        200);
    QCOMPARE(get("/me.json").json["user"]["used_size"].toInt(), 13);
    // Deleting /Docs frees 9 bytes, leaving the 4 of the copy.
    QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{"/Docs"}}}).status, 200);
    // The user in the delta reply reports the same used size.
    QCOMPARE(get("/objects/delta/").json["user"]["used_size"].toInt(), 4);
    // "gamma" now fits: 4 + 5 = 9.
    QCOMPARE(server.control("POST", "/objects", newFile), 200);
    QCOMPARE(get("/me.json").json["user"]["used_size"].toInt(), 9);
}

void TestKerloLocalObjects::shareLinks()
{
    const QString email = useFreshUser();
    QVERIFY(!email.isEmpty());
    // expires_in may be any JSON value, so strings, numbers and invalid values can all be sent.
    const auto share = [this](const QJsonValue &path, const QJsonValue &expiresIn) {
        return post("/shares.json",
                    {{"share", QJsonObject{{"path", path}, {"expires_in", expiresIn}}}});
    };

    // expires_in goes out as the string "72" and comes back as the number 72.
    const Reply shared = share("/Docs/a.txt", "72");
    QCOMPARE(shared.status, 200);
    const QJsonObject link = shared.json["share"].toObject();
    const QString token = link["token"].toString();
    QVERIFY(!token.isEmpty());
    QCOMPARE(link["public_url"], link["public_uri"]);
    QVERIFY(link["public_url"].toString().startsWith(server.baseUrl().toString()));
    QVERIFY(link["public_url"].toString().contains(token));
    QCOMPARE(link["path"].toString(), QString("/Docs/a.txt"));
    QCOMPARE(link["expires_in"].toInt(), 72);
    QVERIFY(QDateTime::fromString(link["created_at"].toString(), Qt::ISODate).isValid());
    QVERIFY(link["revoked_at"].isNull());
    QCOMPARE(shared.json["object"]["label"].toString(), QString("a.txt"));

    // The link itself serves the file to anyone, under its name, and counts the visit.
    const auto visit = [this](const QString &url) {
        // No credentials are sent, so the public link must work without a session. Only the path
        // of the URL is requested, and from target.
        httplib::Client client(target->baseUrl().toString().toStdString());
        const httplib::Result result = client.Get(QUrl(url).path().toStdString());
        // Joins the body and Content-Disposition with '|' so that one comparison checks both. No
        // answer gives status 0.
        return result ? std::make_pair(result->status,
                                       QByteArray::fromStdString(result->body) + '|' +
                                           QByteArray::fromStdString(
                                               result->get_header_value("Content-Disposition")))
                      : std::make_pair(0, QByteArray());
    };
    const auto served = visit(link["public_url"].toString());
    QCOMPARE(served.first, 200);
    QCOMPARE(served.second, QByteArray("alpha|attachment; filename=\"a.txt\"; "
                                       "filename*=UTF-8''a.txt"));
    // The single link listed has counted the visit just made.
    QCOMPARE(get("/sharelinks/list").json["share_links"][0]["visit_count"].toInt(), 1);
    // An unknown token answers 404.
    QCOMPARE(visit(server.baseUrl().toString() + "/s/0123").first, 404);

    // Sharing again gives the same live link; other paths get their own.
    QCOMPARE(share("Docs/a.txt", 72).json["share"]["token"].toString(), token);
    const QString folderToken = share("/Docs", "24").json["share"]["token"].toString();
    QVERIFY(!folderToken.isEmpty() && folderToken != token);
    QCOMPARE(share("/Docs/nope.txt", "72").status, 404);
    // A non-numeric string, a negative value, a fraction and null are each refused with 400.
    for (const QJsonValue &bad :
         {QJsonValue("soon"), QJsonValue(-1), QJsonValue(1.5), QJsonValue()})
        QCOMPARE(share("/Docs/a.txt", bad).status, 400);
    // The fields must sit inside a share object.
    QCOMPARE(post("/shares.json", {{"path", "/Docs/a.txt"}}).status, 400);

    // Pages in creation order.
    const auto page = [this](const QByteArray &query) {
        const Reply reply = send("GET", "/api/v1/sharelinks/list" + query);
        QStringList tokens;
        for (const QJsonValue &entry : reply.json["share_links"].toArray())
            tokens.append(entry["token"].toString());
        // A failed page turns into its status number as a one-item list, so one comparison covers
        // both outcomes.
        return reply.status == 200 ? tokens : QStringList{QString::number(reply.status)};
    };
    QCOMPARE(page("?limit=200&offset=0"), QStringList({token, folderToken}));
    QCOMPARE(page("?limit=1&offset=1"), QStringList{folderToken});
    // An offset past the end gives an empty page, not an error.
    QCOMPARE(page("?limit=5&offset=2"), QStringList());
    QCOMPARE(page("?limit=-1&offset=0"), QStringList{"400"});
    QCOMPARE(page("?limit=1&offset=x"), QStringList{"400"});

    // Revoking keeps the link listed, with its date; a new share makes a new link.
    const Reply revoked = post("/shares/" + token.toUtf8() + "/revoke", {{"token", token}});
    QCOMPARE(revoked.status, 200);
    QVERIFY(QDateTime::fromString(revoked.json["share"]["revoked_at"].toString(), Qt::ISODate)
                .isValid());
    // Revoking again keeps the first revocation date.
    QCOMPARE(post("/shares/" + token.toUtf8() + "/revoke", {}).json["share"]["revoked_at"],
             revoked.json["share"]["revoked_at"]);
    QCOMPARE(post("/shares/0123/revoke", {}).status, 404);
    QCOMPARE(visit(link["public_url"].toString()).first, 404);
    // expires_in 0 still creates a link with a URL, but the link serves nothing.
    const QJsonObject lapsed = share("/Docs/Sub/b.txt", 0).json["share"].toObject();
    QVERIFY(!lapsed["public_url"].toString().isEmpty());
    QCOMPARE(visit(lapsed["public_url"].toString()).first, 404);
    // The revoked link is no longer live, so sharing a.txt again makes a new token.
    const QString renewed = share("/Docs/a.txt", "72").json["share"]["token"].toString();
    QVERIFY(!renewed.isEmpty() && renewed != token);
    // Revoked and lapsed links stay listed too, all four in creation order.
    QCOMPARE(page("?limit=10&offset=0"),
             QStringList({token, folderToken, lapsed["token"].toString(), renewed}));

    // Other users neither see nor revoke the links.
    session = demo;
    QVERIFY(!page("?limit=1000&offset=0").contains(folderToken));
    // Another user's token is answered as unknown, with 404.
    QCOMPARE(post("/shares/" + folderToken.toUtf8() + "/revoke", {}).status, 404);

    // E-mail: each recipient is accepted or gets an error.
    const Reply mailed =
        post("/sharelinks/email",
             {{"link", link["public_url"]},
              {"filename", "a.txt"},
              {"emails", QJsonArray{"ann@example.org", "not an address", "bob@example.org"}},
              {"message", "Look"}});
    // An invalid address is reported in errors while the request still succeeds for the valid
    // ones, which come back in recps.
    QCOMPARE(mailed.status, 200);
    QCOMPARE(mailed.json["recps"].toArray(), QJsonArray({"ann@example.org", "bob@example.org"}));
    QCOMPARE(mailed.json["filename"].toString(), QString("a.txt"));
    QCOMPARE(mailed.json["errors"].toArray().size(), 1);
    QVERIFY(mailed.json["errors"][0].toString().contains("not an address"));
    // A single string in place of an array of addresses is refused with 400.
    QCOMPARE(post("/sharelinks/email", {{"link", "x"}, {"emails", "ann@example.org"}}).status, 400);
    // A request without a link is refused with 400.
    QCOMPARE(post("/sharelinks/email", {{"emails", QJsonArray{"ann@example.org"}}}).status, 400);
}

void TestKerloLocalObjects::thumbnails()
{
    // For each image: the source size, the edge of the size name asked for, the format, and the
    // green value it was filled with.
    struct Expected
    {
        QSize size;
        int edge;
        bool png;
        int green; // tells the images apart
    };
    const QStringList sizeNames{"xs", "s", "m", "l", "xl"};
    const QList<int> edges{32, 64, 128, 512, 1024};
    QJsonObject destinations;
    QMap<QString, Expected> expected;
    // Fifty images alternating between PNG with alpha and JPEG. Widths run from 60 to 697 and
    // heights from 40 to 220; green runs from 0 to 245 in steps of 5.
    for (int i = 0; i < 50; ++i) {
        const bool png = i % 2 == 0;
        QImage image(60 + i * 13, 40 + (i % 7) * 30,
                     png ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(QColor(200, i * 5, 40, png ? 160 : 255));
        // Every tenth name, starting at i = 3, carries a non-ASCII letter, which the index header
        // must escape.
        const QString name = QStringLiteral("/Thumbs/pic %1%2.%3")
                                 .arg(i)
                                 .arg(i % 10 == 3 ? QString::fromUtf8("\xc3\xbc") : QString())
                                 .arg(png ? "png" : "jpg");
        QVERIFY(
            !server.seedFile(demoEmail, name, encodedImage(image, png ? "PNG" : "JPEG")).isEmpty());
        // Keys as the client has them: some without the leading "/", some uncleaned.
        const QString key = i % 3 == 0   ? name.mid(1)
                            : i % 3 == 1 ? name
                                         : "/Thumbs//" + name.mid(8);
        // The size names cycle through xs to xl with i, and each key asks for one of them.
        destinations.insert(key, QJsonArray{sizeNames[i % 5]});
        expected.insert(key, {image.size(), edges[i % 5], png, i * 5});
    }
    QVERIFY(!server.seedFile(demoEmail, "/Thumbs/notes.txt", "not an image").isEmpty());
    // A non-image, a folder, a missing file and a path climbing out must each get an error entry
    // instead of a slice.
    const QStringList failing{"/Thumbs/notes.txt", "/Thumbs", "/Thumbs/missing.png",
                              "/Thumbs/../pic 1.jpg"};
    for (const QString &path : failing)
        destinations.insert(path, QJsonArray{"m"});
    // Replaces the key made for i = 0, which was "Thumbs/pic 0.png", with an unknown size beside
    // the xs that expected still checks.
    destinations.insert("Thumbs/pic 0.png", QJsonArray{"huge", "xs"});

    const Reply reply = post("/thumbnail", {{"destinations", destinations}});
    QCOMPARE(reply.status, 200);
    QVERIFY(std::all_of(reply.thumbnails.begin(), reply.thumbnails.end(),
                        [](char c) { return c > 0x1f && c < 0x7f; }));
    QVERIFY(reply.thumbnails.contains("\\u00fc"));
    const QJsonObject index = QJsonDocument::fromJson(reply.thumbnails).object();
    // One index entry per requested key, spelled as it was sent.
    QCOMPARE(index.keys(), destinations.keys());

    for (const QString &path : failing) {
        QVERIFY2(index[path]["error"].isDouble(), qPrintable(path));
        QVERIFY(!index[path]["message"].toString().isEmpty());
    }
    // The unknown size fails on its own. The xs slice of the same key is checked with the others
    // below.
    QVERIFY(index["Thumbs/pic 0.png"]["huge"]["error"].isDouble());

    // The slices tile the body, and each is its own image, fitted into its edge.
    QList<std::pair<int, int>> slices;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const Expected &image = it.value();
        // edges.indexOf maps the expected edge back to the size name that was asked for.
        const QJsonObject entry = index[it.key()][sizeNames[edges.indexOf(image.edge)]].toObject();
        // The default of -1 makes a missing offset fail the checks that follow.
        const int offset = entry["offset"].toInt(-1);
        const int length = entry["length"].toInt();
        slices.append({offset, length});
        const QByteArray bytes = reply.body.mid(offset, length);
        // Each thumbnail keeps the format of its source, judged by its leading signature bytes.
        QVERIFY(bytes.startsWith(image.png ? QByteArray("\x89PNG") : QByteArray("\xff\xd8")));
        const QImage thumbnail = QImage::fromData(bytes);
        QVERIFY2(!thumbnail.isNull(), qPrintable(it.key()));
        const QSize size = image.size;
        // The longest side equals the edge, but a smaller image is not enlarged. For example, i =
        // 3 is 99x130 and asked for l (512), so it keeps 130.
        QCOMPARE(std::max(thumbnail.width(), thumbnail.height()),
                 std::min(image.edge, std::max(size.width(), size.height())));
        // The aspect ratio holds within rounding: the two cross products may differ by at most the
        // source's longest side.
        QVERIFY(std::abs(thumbnail.width() * size.height() - thumbnail.height() * size.width()) <=
                std::max(size.width(), size.height()));
        const QColor centre = thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
        // The green at the centre must be within 6 of the fill, which allows for JPEG's loss.
        QVERIFY2(std::abs(centre.green() - image.green) <= 6, qPrintable(it.key()));
    }
    // Sorted by offset, each slice must start where the one before ended, and the last must end at
    // the body's size: no gaps, overlaps or trailing bytes.
    std::sort(slices.begin(), slices.end());
    int end = 0;
    for (const auto &slice : slices) {
        QCOMPARE(slice.first, end);
        end += slice.second;
    }
    QCOMPARE(end, reply.body.size());

    // destinations must be an object, not an array.
    QCOMPARE(post("/thumbnail", {{"destinations", QJsonArray{"/Thumbs/pic 1.jpg"}}}).status, 400);
}

void TestKerloLocalObjects::persistence()
{
    // A server of its own, so the restarts and database edits below leave the shared one alone.
    KerloLocal restarted;
    QVERIFY(restarted.start());
    // target points at a local until the test ends. init resets it before the next test.
    target = &restarted;
    session = signIn(demoEmail, demoPassword);
    const QString cursor = get("/objects/delta/").json["cursor"].toString();
    QVERIFY(!restarted.seedFile(demoEmail, "/Kept/a.txt", "kept").isEmpty());
    QCOMPARE(post("/objects/copy", {{"source", "/Kept"}, {"destination", "/Copy"}}).status, 200);
    QCOMPARE(post("/objects/delete", {{"paths", QJsonArray{"/Kept/a.txt"}}}).status, 200);
    const QString link =
        post("/shares.json", {{"share", QJsonObject{{"path", "/Copy"}, {"expires_in", "72"}}}})
            .json["share"]["token"]
            .toString();
    QVERIFY(!link.isEmpty());
    const Reply list = get("/objects/list");
    const Reply copy = get("/objects/list", "/Copy");
    const Reply delta = get("/objects/delta/", cursor);
    const Reply links = send("GET", "/api/v1/sharelinks/list?limit=10&offset=0");
    const Reply check = post("/objects/metadata", {{"paths", QJsonArray{"Kept/a.txt"}}});
    // Read before the restart, then compared with the value after it.
    const qint64 used = get("/me.json").json["user"]["used_size"].toDouble();

    QVERIFY(restarted.restart());
    QVERIFY(restarted.exitedCleanly());
    QCOMPARE(get("/objects/list").json, list.json);
    QCOMPARE(get("/objects/list", "/Copy").json, copy.json);
    QCOMPARE(get("/objects/delta/", cursor).json, delta.json);
    QCOMPARE(send("GET", "/api/v1/sharelinks/list?limit=10&offset=0").json, links.json);
    QCOMPARE(post("/objects/metadata", {{"paths", QJsonArray{"Kept/a.txt"}}}).json, check.json);
    QCOMPARE(get("/me.json").json["user"]["used_size"].toDouble(), used);
    // Only the copy of "kept" remains, which is 4 bytes.
    QCOMPARE(used, qint64(4));

    // The journal goes on after a restart.
    QCOMPARE(send("POST", "/api/v1/objects/mkdir/After").status, 200);
    const QJsonArray after = get("/objects/delta/", cursor).json["updates"].toArray();
    QCOMPARE(after.size(), delta.json["updates"].toArray().size() + 1);
    QCOMPARE(after.last()["path"].toString(), QString("/After"));
    QVERIFY(restarted.restart());
    // A second restart returns the same journal, the new mkdir included.
    QCOMPARE(get("/objects/delta/", cursor).json["updates"].toArray(), after);

    // A damaged tree (a file in no folder) is an error for its user, never an empty store.
    restarted.stop();
    // Adds an object row whose parent folder does not exist.
    QVERIFY(tamper(restarted.dataPath(),
                   "INSERT INTO objects VALUES(1, '/Nowhere/x', 0, 0, '', 0, 'v', 0)"));
    QVERIFY(restarted.start());
    // Both the root and a folder that exists fail with 500, never with an empty listing.
    for (const QString &path : {QString(), QString("/Copy")}) {
        const Reply broken = get("/objects/list", path);
        QCOMPARE(broken.status, 500);
        QVERIFY(hasErrorList(broken.json, false));
    }
    QCOMPARE(get("/objects/metadata", "/Copy").status, 500);
    const Reply failedDelete = post("/objects/delete", {{"paths", QJsonArray{"/Copy"}}});
    QCOMPARE(failedDelete.status, 500);
    // A failed delete uses the three-element error entries.
    QVERIFY(hasErrorList(failedDelete.json, true));
    // Other users' stores still work: a new user lists its root with 200.
    QVERIFY(!restarted.createUser("fresh@example.org", "pw").isEmpty());
    session = signIn("fresh@example.org", "pw");
    QCOMPARE(get("/objects/list").status, 200);
    restarted.stop();
    QVERIFY(restarted.exitedCleanly());
}

void TestKerloLocalObjects::killedMidChange()
{
    KerloLocal killed;
    QVERIFY(killed.start());
    target = &killed;
    session = signIn(demoEmail, demoPassword);
    const QString cursor = get("/objects/delta/").json["cursor"].toString();
    QCOMPARE(send("POST", "/api/v1/objects/mkdir/Before").status, 200);

    // mkdir of /Killed/Deep writes two folders, two journal entries and the journal's length:
    // the process dies after the folders, between the entries, and before the commit.
    for (int statements : {2, 3, 5}) {
        // after_statements is the number of database statements after which the process dies. 2, 3
        // and 5 hit the three points named above.
        QCOMPARE(killed.control("POST", "/database/kill", {{"after_statements", statements}}), 200);
        // The process dies during the request, so no 200 comes back.
        QVERIFY(send("POST", "/api/v1/objects/mkdir/Killed/Deep").status != 200);
        QVERIFY(killed.restart());
        // After each kill and restart, neither folder exists.
        QCOMPARE(get("/objects/metadata", "/Killed").status, 404);
        const QJsonArray updates = get("/objects/delta/", cursor).json["updates"].toArray();
        // Only /Before is in the journal, with no partial entry.
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates[0]["path"].toString(), QString("/Before"));
    }

    // Unhindered, the change and both entries land together, and stay.
    QCOMPARE(send("POST", "/api/v1/objects/mkdir/Killed/Deep").status, 200);
    QVERIFY(killed.restart());
    QStringList journalled;
    for (const QJsonValue &entry : get("/objects/delta/", cursor).json["updates"].toArray())
        journalled.append(entry["path"].toString());
    QCOMPARE(journalled, QStringList({"/Before", "/Killed", "/Killed/Deep"}));
    QCOMPARE(get("/objects/metadata", "/Killed/Deep").status, 200);
    killed.stop();
}

void TestKerloLocalObjects::largeFolders()
{
    const QString cursor = get("/objects/delta/").json["cursor"].toString();
    // Posts to /objects/seed with /Large as the folder unless fields override it. Returns the
    // status and "added", or -1 when that field is missing.
    const auto seed = [this](const QJsonObject &fields) {
        QJsonObject body{{"email", demoEmail}, {"folder", "/Large"}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            body.insert(it.key(), it.value());
        QByteArray reply;
        const int status = server.control("POST", "/objects/seed", body, &reply);
        return std::make_pair(status, QJsonDocument::fromJson(reply)["added"].toInt(-1));
    };
    QCOMPARE(seed({{"count", 3000}}), std::make_pair(200, 3000));
    // Names that are taken are skipped; files are named apart from folders.
    QCOMPARE(seed({{"count", 3001}}), std::make_pair(200, 1));
    // Files get a .txt suffix, which keeps their names apart from the folders of the same number.
    QCOMPARE(seed({{"count", 2}, {"files", true}}), std::make_pair(200, 2));
    QCOMPARE(seed({{"count", -1}}).first, 400);
    // A folder below a file is refused with 412.
    QCOMPARE(seed({{"count", 1}, {"folder", "/Large/item-000001.txt/x"}}).first, 412);

    const QJsonArray listed = get("/objects/list", "/Large").json["objects"].toArray();
    // 3001 folders plus 2 files.
    QCOMPARE(listed.size(), 3003);
    // Names are padded to six digits.
    QCOMPARE(listed.first()["label"].toString(), QString("item-000001"));
    QCOMPARE(listed.first()["type"].toString(), QString("directory"));
    QCOMPARE(get("/objects/metadata", "/Large/item-000002.txt").json["object"]["hash"].toString(),
             QString("d41d8cd98f00b204e9800998ecf8427e"));
    // Journalled like any other change: the folder, then each object.
    QCOMPARE(get("/objects/delta/", cursor).json["updates"].toArray().size(), 1 + 3003);

    // Pictures sharing one content, and a large file of pattern bytes.
    QCOMPARE(seed({{"count", 2}, {"files", true}, {"content", "GIF89a"}, {"suffix", ".gif"}}),
             std::make_pair(200, 2));
    // content is accepted for files only.
    QCOMPARE(seed({{"count", 1}, {"content", "x"}}).first, 400);
    // A suffix may not contain '/'.
    QCOMPARE(seed({{"count", 1}, {"files", true}, {"suffix", "a/b"}}).first, 400);
    const QJsonObject picture =
        get("/objects/metadata", "/Large/item-000002.gif").json["object"].toObject();
    QCOMPARE(picture["size"].toInt(), 6);
    QCOMPARE(picture["hash"].toString(), md5Hex("GIF89a"));
    // The pattern i % 251 is the one the control API writes for an object given only a size, so
    // the download can be compared byte for byte.
    constexpr int patternSize = 3 * 1024 * 1024 + 7;
    QByteArray pattern(patternSize, Qt::Uninitialized);
    for (int i = 0; i < patternSize; ++i)
        pattern[i] = char(i % 251);
    QByteArray reply;
    QCOMPARE(server.control(
                 "POST", "/objects",
                 {{"email", demoEmail}, {"path", "/Large/big.bin"}, {"size", patternSize}}, &reply),
             200);
    QCOMPARE(QJsonDocument::fromJson(reply)["object"]["hash"].toString(), md5Hex(pattern));
    // Downloaded through the public object route.
    QCOMPARE(send("GET", "/api/v1/object/Large/big.bin").body, pattern);
    QCOMPARE(server.control("POST", "/objects",
                            {{"email", demoEmail}, {"path", "/Large/x"}, {"size", -1}}),
             400);

    // The same from the command line, before the server listens.
    KerloLocal seeded;
    KerloLocal::Options options;
    // --seed takes user:folder:count, and --seed-files makes the items files.
    options.extraArguments = QStringList{"--seed", demoEmail + ":/Seeded:50", "--seed-files"};
    QVERIFY(seeded.start(options));
    target = &seeded;
    session = signIn(demoEmail, demoPassword);
    const QJsonArray files = get("/objects/list", "/Seeded").json["objects"].toArray();
    QCOMPARE(files.size(), 50);
    QCOMPARE(files.last()["label"].toString(), QString("item-000050.txt"));
    seeded.stop();
    options.extraArguments = QStringList{"--seed", "nobody@example.org:/Seeded:5"};
    // An unknown user makes the start fail.
    QVERIFY(!seeded.start(options));
}

void TestKerloLocalObjects::demoTree()
{
    KerloLocal seeded;
    KerloLocal::Options options;
    options.extraArguments = QStringList{"--demo-tree", demoEmail};
    QVERIFY(seeded.start(options));
    target = &seeded;
    session = signIn(demoEmail, demoPassword);

    // Path -> content type; the image format QImageReader must find in the bytes.
    QMap<QString, std::pair<QString, QByteArray>> files{
        {"/Documents/Welcome.txt", {"text/plain", {}}},
        {"/Documents/Manual.pdf", {"application/pdf", {}}},
        {"/Photos/Sunset.jpg", {"image/jpeg", "jpeg"}},
        {"/Photos/Badge.gif", {"image/gif", "gif"}},
        {"/Photos/Chart.bmp", {"image/bmp", "bmp"}},
        {"/Photos/Trip/Beach.png", {"image/png", "png"}},
        {"/Photos/Trip/Mountains.jpg", {"image/jpeg", "jpeg"}}};
    // The WebP file is expected only when this Qt can write WebP.
    if (QImageWriter::supportedImageFormats().contains("webp"))
        files.insert("/Photos/Trip/Harbour.webp", {"image/webp", "webp"});
    const QStringList folders{"/Documents", "/Photos", "/Photos/Trip"};

    // Listings show every object with its type, and nothing else.
    QStringList listed;
    for (const QString &folder : QStringList{"/"} + folders) {
        const Reply listing = get("/objects/list", folder);
        QCOMPARE(listing.status, 200);
        for (const QJsonValue &object : listing.json["objects"].toArray()) {
            // Root entries take no folder prefix, so their paths are "/" plus the label.
            const QString path =
                (folder == "/" ? QString() : folder) + "/" + object["label"].toString();
            listed.append(path);
            const bool isFolder = folders.contains(path);
            QCOMPARE(object["type"].toString(), QString(isFolder ? "directory" : "regfile"));
            if (!isFolder)
                QCOMPARE(object["metadata"]["content_type"].toString(), files.value(path).first);
        }
    }
    QStringList expected = folders + files.keys();
    expected.sort();
    listed.sort();
    // The sorted lists must match exactly: nothing missing and nothing extra.
    QCOMPARE(listed, expected);

    // Each file downloads whole, with the hash its metadata announces, and is what its name
    // says; every image gets a thumbnail.
    QJsonObject destinations;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QJsonObject object = get("/objects/metadata", it.key()).json["object"].toObject();
        const Reply download = get("/object", it.key());
        QCOMPARE(download.status, 200);
        QCOMPARE(download.body.size(), object["size"].toInt());
        QCOMPARE(md5Hex(download.body), object["hash"].toString());
        if (it.value().second.isEmpty())
            continue;
        // The const_cast only satisfies QBuffer's constructor; the reader only reads the bytes.
        QBuffer buffer(const_cast<QByteArray *>(&download.body));
        QImageReader reader(&buffer);
        // QImageReader judges the format from the bytes, not from the name.
        QCOMPARE(reader.format(), it.value().second);
        // Each demo image has at least 800 pixels on its longest side.
        QVERIFY2(std::max(reader.size().width(), reader.size().height()) >= 800,
                 qPrintable(it.key()));
        destinations.insert(it.key(), QJsonArray{"m"});
    }
    const QByteArray pdf = get("/object", "/Documents/Manual.pdf").body;
    QVERIFY(pdf.size() > 2 * 1024 * 1024);
    QVERIFY(pdf.startsWith("%PDF-1.4\n") && pdf.endsWith("%%EOF\n"));
    // The line after "startxref" holds the byte offset of the cross-reference table. Adding 10
    // skips "startxref\n".
    const int startxref = pdf.lastIndexOf("startxref\n") + 10;
    const int table = pdf.mid(startxref, pdf.indexOf('\n', startxref) - startxref).toInt();
    // The table there must begin at object 0 and list 6 entries.
    QVERIFY(pdf.mid(table).startsWith("xref\n0 6\n"));

    const Reply thumbnails = post("/thumbnail", {{"destinations", destinations}});
    QCOMPARE(thumbnails.status, 200);
    const QJsonObject index = QJsonDocument::fromJson(thumbnails.thumbnails).object();
    QCOMPARE(index.keys(), destinations.keys());
    QSet<QRgb> centres;
    for (const QString &path : index.keys()) {
        const QJsonObject slice = index[path]["m"].toObject();
        const QImage thumbnail =
            QImage::fromData(thumbnails.body.mid(slice["offset"].toInt(), slice["length"].toInt()));
        QVERIFY2(!thumbnail.isNull(), qPrintable(path));
        // "m" fits into 128 pixels, and every demo image is larger than that.
        QCOMPARE(std::max(thumbnail.width(), thumbnail.height()), 128);
        // Sampled a third of the way down, not at the centre.
        centres.insert(thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 3));
    }
    // Allows one coincidence among the sampled pixels.
    QVERIFY2(centres.size() >= index.size() - 1, "the pictures look alike");

    // A restart with the option, and the control call on a store that holds something,
    // add nothing.
    const Reply before = get("/objects/delta/");
    const QString cursor = before.json["cursor"].toString();
    // A restart with --demo-tree on a store that already holds files adds nothing.
    QVERIFY(seeded.restart());
    QCOMPARE(get("/objects/delta/").json["cursor"].toString(), cursor);
    QCOMPARE(get("/objects/delta/", cursor).json["updates"].toArray().size(), 0);
    QByteArray reply;
    QCOMPARE(seeded.control("POST", "/objects/demo-tree", {{"email", demoEmail}}, &reply), 200);
    QCOMPARE(QJsonDocument::fromJson(reply)["added"].toInt(-1), 0);
    // An unknown user answers 404.
    QCOMPARE(seeded.control("POST", "/objects/demo-tree", {{"email", "nobody@example.org"}}), 404);

    // Through the control API for a new user: the same tree, journalled.
    QVERIFY(!seeded.createUser("fresh@example.org", "pw").isEmpty());
    session = signIn("fresh@example.org", "pw");
    const QString fresh = get("/objects/delta/").json["cursor"].toString();
    QCOMPARE(seeded.control("POST", "/objects/demo-tree", {{"email", "fresh@example.org"}}, &reply),
             200);
    const int added = QJsonDocument::fromJson(reply)["added"].toInt();
    // Three folders plus every file.
    QCOMPARE(added, folders.size() + files.size());
    QCOMPARE(get("/objects/delta/", fresh).json["updates"].toArray().size(), added);
    QCOMPARE(get("/objects/metadata", "/Photos/Trip/Beach.png").json["object"]["hash"],
             QJsonValue(md5Hex(get("/object", "/Photos/Trip/Beach.png").body)));
    seeded.stop();
    QVERIFY(seeded.exitedCleanly());

    options.extraArguments = QStringList{"--demo-tree", "nobody@example.org"};
    // An unknown user makes the start fail.
    QVERIFY(!seeded.start(options));
}

void TestKerloLocalObjects::oldDataFolder()
{
    // A data folder of the JSON files kerlo-local kept before its database.
    QTemporaryDir parent;
    const QString data = parent.filePath("data");
    // tree.json under objects/1, beside accounts.json, make up the old JSON layout.
    QVERIFY(QDir().mkpath(data + "/objects/1"));
    for (const QString &file : {QString("accounts.json"), QString("objects/1/tree.json")}) {
        QFile old(data + "/" + file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("{}");
    }

    // Two starts: the first moves the old folder aside, and the second must find the database and
    // leave it be.
    for (int start = 0; start < 2; ++start) {
        QProcess process;
        // Started directly instead of through KerloLocal, so nothing else prepares the folder.
        process.start(KerloLocal::programPath(),
                      {"--port", "0", "--data", data, "--exit-with-parent"});
        QVERIFY(process.waitForStarted());
        // The first line on standard output announces the listening address.
        QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 30000);
        const QByteArray first = process.readLine();
        QVERIFY2(first.startsWith("kerlo-local listening on http://"), first.constData());
        process.terminate();
        QVERIFY(process.waitForFinished(30000));
        // Exit code 0 needs a clean shutdown when the process is terminated.
        QCOMPARE(process.exitCode(), 0);

        // Set aside whole beside the folder, said so, and a fresh folder in its place; the
        // second start finds the database and leaves it.
        const QStringList aside =
            QDir(parent.path()).entryList({"data.json-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
        // Exactly one aside folder after either start, so the second start makes no other.
        QCOMPARE(aside.size(), 1);
        QVERIFY(QFile::exists(parent.filePath(aside.first() + "/objects/1/tree.json")));
        QVERIFY(QFile::exists(data + "/kerlo-local.db"));
        QVERIFY(!QFile::exists(data + "/accounts.json"));
        // The message on standard error appears on the first start only.
        QCOMPARE(process.readAllStandardError().contains("moved it to"), start == 0);
    }
}

QTEST_GUILESS_MAIN(TestKerloLocalObjects)
#include "tst_kerlolocalobjects.moc"
