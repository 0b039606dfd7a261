/*
 * Serves the test and benchmark control routes that change a user's files as a device other than
 * the user's would. Each handler reads a JSON object body, or the query and raw body for the
 * content upload, and checks its fields. Only then does it look up the user by "email" and call
 * one ObjectStore method. The reply carries either the store's status and message or a 200 object
 * under one key. Helpers in the anonymous namespace send the 400 or 404 reply themselves and
 * return nullopt, so a handler only has to return when they fail.
 */
#include "objectcontrol.h"

#include "accountstore.h"
#include "demotree.h"
#include "jsonbody.h"
#include "jsonreply.h"
#include "objectpath.h"
#include "objectstore.h"
#include "requestvalues.h"
#include "router.h"

namespace {

// No device of the user made the change.
constexpr qint64 otherDevice = 0;
// Upper bound of "count" on the seed route: 0 to 1000000 items are accepted.
constexpr int maxSeedCount = 1000000;
// 64 << 30 bytes, the 64 GiB cap on a "size" pattern file; kept as a double because the JSON
// number is compared as a double.
constexpr double maxPatternSize = double(qint64(64) << 30);

// The file content of a seed call: "content" as UTF-8 text or "contentBase64".
std::optional<QByteArray> content(const QJsonObject &json)
{
    // Both keys are read up front so that giving both can be refused: a body with "content" and
    // "contentBase64" yields nullopt.
    const QJsonValue text = json.value(QLatin1String("content"));
    const QJsonValue base64 = json.value(QLatin1String("contentBase64"));
    if (!text.isUndefined() && !base64.isUndefined())
        return std::nullopt;
    // "contentBase64" must be a string of valid Base64. A non-string gives toString() an empty
    // text, so the isString() test is what refuses it. An abort on a bad character makes the
    // decode result false.
    if (!base64.isUndefined()) {
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            base64.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!base64.isString() || !decoded)
            return std::nullopt;
        return *decoded;
    }
    // With neither key present, text is undefined and toString() is empty, so the result is an
    // empty QByteArray, not nullopt; callers use that empty content for folders and sized files.
    if (!text.isUndefined() && !text.isString())
        return std::nullopt;
    return text.toString().toUtf8();
}

// The user named by "email"; otherwise the reply says why and nullopt comes back.
std::optional<UserAccount> userOf(const AccountStore &accounts, const QJsonObject &json,
                                  httplib::Response &response)
{
    // A missing or non-string "email" leaves user empty, so every failure here gets the same 404
    // reply.
    const QJsonValue email = json.value(QLatin1String("email"));
    std::optional<UserAccount> user;
    if (email.isString())
        user = accounts.user(email.toString());
    if (!user)
        JsonReply::sendErrors(response, 404, {QStringLiteral("no such user")});
    return user;
}

// The canonical path in member key; otherwise the reply says why and nullopt comes back.
std::optional<QString> pathOf(const QJsonObject &json, const char *key, httplib::Response &response)
{
    // key is also used in the error text, so {"to": 5} on the move route replies 'a valid "to" is
    // required'.
    const QJsonValue value = json.value(QLatin1String(key));
    std::optional<QString> path;
    if (value.isString())
        path = ObjectPath::normalized(value.toString());
    if (!path)
        JsonReply::sendErrors(response, 400,
                              {QStringLiteral("a valid \"%1\" is required").arg(key)});
    return path;
}

// Shared tail of the handlers: a set StoreError sends its own status and message, otherwise a 200
// object {key: value}. value is built even when the error is sent and then ignored.
void sendResult(httplib::Response &response, const StoreError &error, const QString &key,
                const QJsonValue &value)
{
    if (error)
        JsonReply::sendErrors(response, error.status, {error.message});
    else
        JsonReply::send(response, 200, {{key, value}});
}

} // namespace

// Holds references only; both stores must outlive this object and the routes it registers.
ObjectControl::ObjectControl(AccountStore &accounts, ObjectStore &objects)
    : accounts(accounts)
    , objects(objects)
{}

// Registers every route under prefix. Each lambda captures this, so the router must not run them
// after the ObjectControl is gone.
void ObjectControl::addRoutes(Router &router, const std::string &prefix)
{
    router.add(
        "POST", prefix + "/objects",
        [this](const httplib::Request &request, httplib::Response &response,
               const RouteCaptures &) {
            // JsonBody::object replies on its own when the body is not a JSON object, so the
            // handler just returns.
            const std::optional<QJsonObject> json = JsonBody::object(request, response);
            if (!json)
                return;
            const QJsonValue email = json->value(QLatin1String("email"));
            const QJsonValue path = json->value(QLatin1String("path"));
            const QJsonValue folder = json->value(QLatin1String("folder"));
            // "size": that many pattern bytes instead of a content, for large files.
            const QJsonValue size = json->value(QLatin1String("size"));
            // path.toString() of a non-string is empty. The separate isString() test below keeps
            // that from being judged on the empty path's normalization alone.
            const std::optional<QString> canonical = ObjectPath::normalized(path.toString());
            const std::optional<QByteArray> bytes = content(*json);
            // toBool() of an absent "folder" is false, so a missing key means a file; a non-bool
            // "folder" is refused below.
            const bool isFolder = folder.toBool();
            const bool sized = !size.isUndefined();
            // All shape rules in one test, each giving the same 400. A folder takes no content. A
            // sized file takes no folder flag and no content, and its size is a number from 0 to
            // 64 GiB. For example {"email":"u","path":"/a","size":5,"content":"x"} fails because
            // the content bytes are not empty.
            if (!email.isString() || !path.isString() || !canonical || !bytes ||
                !(folder.isUndefined() || folder.isBool()) || (isFolder && !bytes->isEmpty()) ||
                (sized && (isFolder || !bytes->isEmpty() || !size.isDouble() ||
                           size.toDouble() < 0 || size.toDouble() > maxPatternSize))) {
                JsonReply::sendErrors(
                    response, 400,
                    {QStringLiteral("\"email\" and a valid \"path\" are required; a file takes "
                                    "\"content\", \"contentBase64\" or a \"size\" up to 64 GiB, "
                                    "a folder (\"folder\": true) none of them")});
                return;
            }
            // The user is looked up only after the body passed, so a bad body answers 400 even for
            // an unknown email.
            const std::optional<UserAccount> user = accounts.user(email.toString());
            if (!user) {
                JsonReply::sendErrors(response, 404, {QStringLiteral("no such user")});
                return;
            }
            QJsonObject object;
            // Folder first, then sized, then plain content. A fractional size is truncated by the
            // qint64 cast, so 10.7 stores 10 pattern bytes. putPatternFile takes no device and
            // uses device 0, the same as otherDevice.
            const StoreError error =
                isFolder ? objects.makeFolder(user->id, otherDevice, *canonical, &object)
                : sized
                    ? objects.putPatternFile(user->id, *canonical, qint64(size.toDouble()), &object)
                    : objects.putFile(user->id, otherDevice, *canonical, *bytes, &object);
            if (error) {
                JsonReply::sendErrors(response, error.status, {error.message});
                return;
            }
            JsonReply::send(response, 200, {{QStringLiteral("object"), object}});
        });

    // A file whose bytes are the body as it stands, "email" and "path" in the query: a large
    // file costs no JSON text (of its Base64) on either side.
    router.add("PUT", prefix + "/objects/content",
               [this](const httplib::Request &request, httplib::Response &response,
                      const RouteCaptures &) {
                   // queryText of an absent parameter is passed straight to normalize; when
                   // normalization gives nullopt the reply is 400 before the email is even looked
                   // at.
                   const std::optional<QString> canonical =
                       ObjectPath::normalized(RequestValues::queryText(request, "path"));
                   if (!canonical) {
                       JsonReply::sendErrors(response, 400,
                                             {QStringLiteral("a valid \"path\" is required")});
                       return;
                   }
                   const std::optional<UserAccount> user =
                       accounts.user(RequestValues::queryText(request, "email"));
                   if (!user) {
                       JsonReply::sendErrors(response, 404, {QStringLiteral("no such user")});
                       return;
                   }
                   QJsonObject object;
                   // The body bytes go to putFile unchanged, so any binary content works without
                   // Base64; the stored size is the body's byte count.
                   const StoreError error =
                       objects.putFile(user->id, otherDevice, *canonical,
                                       QByteArray::fromStdString(request.body), &object);
                   sendResult(response, error, QStringLiteral("object"), object);
               });

    // Removes a file or folder, as another device would.
    router.add("POST", prefix + "/objects/delete",
               [this](const httplib::Request &request, httplib::Response &response,
                      const RouteCaptures &) {
                   const std::optional<QJsonObject> json = JsonBody::object(request, response);
                   if (!json)
                       return;
                   // The path is checked before the user, so a bad path answers 400 even when the
                   // email is unknown.
                   const std::optional<QString> path = pathOf(*json, "path", response);
                   if (!path)
                       return;
                   const std::optional<UserAccount> user = userOf(accounts, *json, response);
                   if (!user)
                       return;
                   QJsonArray removed;
                   QStringList missing;
                   // With a single path, remove reports an absent path only through missing and
                   // returns no error, because nothing was journalled. That case is turned into
                   // the 404 here.
                   StoreError error =
                       objects.remove(user->id, otherDevice, {*path}, &removed, &missing);
                   if (!error && !missing.isEmpty())
                       error = {404, QStringLiteral("No file or folder at %1").arg(*path)};
                   sendResult(response, error, QStringLiteral("objects"), removed);
               });

    // Moves or renames a file or folder, as another device would: {"email", "from", "to"}, or
    // {"email", "moves": [{"from", "to"}, ...]} for many made as one change (one delta reply).
    router.add(
        "POST", prefix + "/objects/move",
        [this](const httplib::Request &request, httplib::Response &response,
               const RouteCaptures &) {
            const std::optional<QJsonObject> json = JsonBody::object(request, response);
            if (!json)
                return;
            // "moves" decides the reply shape: absent means one move read from the top-level
            // "from" and "to", answered under "object"; a list means a batch answered under
            // "objects".
            const QJsonValue many = json->value(QLatin1String("moves"));
            std::vector<std::pair<QString, QString>> moves;
            // False once the reply says what is wrong with the move.
            const auto addMove = [&](const QJsonObject &move) {
                const std::optional<QString> from = pathOf(move, "from", response);
                const std::optional<QString> to =
                    from ? pathOf(move, "to", response) : std::nullopt;
                if (to)
                    moves.emplace_back(*from, *to);
                return to.has_value();
            };
            if (many.isUndefined()) {
                if (!addMove(*json))
                    return;
            } else if (!many.isArray()) {
                JsonReply::sendErrors(response, 400, {QStringLiteral("\"moves\" must be a list")});
                return;
            }
            // For the single form many is undefined, and toArray() of a non-array is empty, so
            // this loop adds nothing. A list entry that is not an object becomes an empty object
            // and fails on "from".
            for (const QJsonValue &move : many.toArray()) {
                if (!addMove(move.toObject()))
                    return;
            }
            // All paths are parsed before the user lookup, so any bad path answers 400 before an
            // unknown email could answer 404.
            const std::optional<UserAccount> user = userOf(accounts, *json, response);
            if (!user)
                return;
            QJsonArray moved;
            // The whole list goes to the store as one change, so the first refused move refuses
            // them all.
            const StoreError error = objects.move(user->id, otherDevice, moves, &moved);
            const bool one = many.isUndefined();
            // On success the single form's moved array holds exactly one object, which is why
            // at(0) is sent bare.
            sendResult(response, error, one ? QStringLiteral("object") : QStringLiteral("objects"),
                       one ? moved.at(0) : QJsonValue(moved));
        });

    // {"email", "folder", "count", "files"}: count empty folders (or files) in folder, in one
    // transaction; for benchmarks that need large folders. Files may share a "content" (or
    // "contentBase64") and take a "suffix" other than ".txt".
    router.add(
        "POST", prefix + "/objects/seed",
        [this](const httplib::Request &request, httplib::Response &response,
               const RouteCaptures &) {
            const std::optional<QJsonObject> json = JsonBody::object(request, response);
            if (!json)
                return;
            // The folder is normalized like any path. The store makes it and any missing folders
            // above it before adding the items.
            const std::optional<QString> folder = pathOf(*json, "folder", response);
            if (!folder)
                return;
            // toInt(-1) turns a missing, non-integer or fractional "count" into -1, so it fails
            // the range test the same way a negative number does.
            const int count = json->value(QLatin1String("count")).toInt(-1);
            if (count < 0 || count > maxSeedCount) {
                JsonReply::sendErrors(
                    response, 400, {QStringLiteral("\"count\" must be 0 to %1").arg(maxSeedCount)});
                return;
            }
            // Without "files": true the items are empty folders, and a non-empty content is
            // refused below since a folder holds none.
            const bool files = json->value(QLatin1String("files")).toBool();
            const std::optional<QByteArray> bytes = content(*json);
            const QJsonValue suffix = json->value(QLatin1String("suffix"));
            // A non-string suffix also gives ".txt" here, so the isUndefined/isString test below
            // is what refuses it. A "/" is refused so each item stays a direct child of folder.
            const QString suffixText = suffix.toString(QStringLiteral(".txt"));
            if (!bytes || (!files && !bytes->isEmpty()) ||
                !(suffix.isUndefined() || suffix.isString()) ||
                suffixText.contains(QLatin1Char('/'))) {
                JsonReply::sendErrors(
                    response, 400,
                    {QStringLiteral("a \"content\" is for files; a \"suffix\" holds no \"/\"")});
                return;
            }
            const std::optional<UserAccount> user = userOf(accounts, *json, response);
            if (!user)
                return;
            int added = 0;
            // The store names items item-000001 upward and skips names already present, so added
            // can be lower than count.
            const StoreError error =
                objects.seed(user->id, *folder, count, files, &added, *bytes, suffixText);
            sendResult(response, error, QStringLiteral("added"), added);
        });

    // {"email"}: the demo tree, as --demo-tree plants it; "added" is 0 when the user's root
    // held something already.
    router.add("POST", prefix + "/objects/demo-tree",
               [this](const httplib::Request &request, httplib::Response &response,
                      const RouteCaptures &) {
                   const std::optional<QJsonObject> json = JsonBody::object(request, response);
                   if (!json)
                       return;
                   // Only the user is needed; the store work and the count in "added" come from
                   // DemoTree::seed.
                   const std::optional<UserAccount> user = userOf(accounts, *json, response);
                   if (!user)
                       return;
                   int added = 0;
                   const StoreError error = DemoTree::seed(objects, user->id, &added);
                   sendResult(response, error, QStringLiteral("added"), added);
               });

    // {"after_statements": N}: the next change that writes N statements ends the process
    // before its transaction commits, as a SIGKILL would. Tests restart the service after.
    router.add("POST", prefix + "/database/kill",
               [this](const httplib::Request &request, httplib::Response &response,
                      const RouteCaptures &) {
                   const std::optional<QJsonObject> json = JsonBody::object(request, response);
                   if (!json)
                       return;
                   // toInt(0) turns a missing or non-integer value into 0, which the positivity
                   // test refuses.
                   const int statements = json->value(QLatin1String("after_statements")).toInt(0);
                   if (statements <= 0) {
                       JsonReply::sendErrors(
                           response, 400,
                           {QStringLiteral("\"after_statements\" must be positive")});
                       return;
                   }
                   // Only arms the database's statement counter; nothing is written now and the
                   // reply is an empty 200 object.
                   objects.killDuringChange(statements);
                   JsonReply::send(response, 200, {});
               });

    // Journals "entry" verbatim, without touching the tree, so that tests can send what no
    // real change would: paths that leave the store, fields of the wrong type.
    router.add("POST", prefix + "/objects/entry",
               [this](const httplib::Request &request, httplib::Response &response,
                      const RouteCaptures &) {
                   const std::optional<QJsonObject> json = JsonBody::object(request, response);
                   if (!json)
                       return;
                   // Only the entry's type is checked; its fields are journalled as sent.
                   const QJsonValue entry = json->value(QLatin1String("entry"));
                   if (!entry.isObject()) {
                       JsonReply::sendErrors(response, 400,
                                             {QStringLiteral("\"entry\" must be an object")});
                       return;
                   }
                   const std::optional<UserAccount> user = userOf(accounts, *json, response);
                   if (!user)
                       return;
                   QString token;
                   // The reply's "token" is the journal head after the append, the cursor that now
                   // points past this entry.
                   const StoreError error =
                       objects.journalEntry(user->id, entry.toObject(), &token);
                   sendResult(response, error, QStringLiteral("token"), token);
               });
}
