/*
 * Turns one JSON fault description into a Fault, refusing with a message any value that does not
 * fit the action it names, and later tests requests against it. fromJson fills each field from its
 * key or from a default, and checks the path, the action, the count, the status, the header text
 * and which options go with each action. matches then compares a request's method, path and
 * connection against the stored fields.
 */
#include "fault.h"

// With pathPrefix, the compare over the first path.size() characters asks whether requestPath
// starts with path, so "/api" matches "/api/v1" and also "/apiary". An empty method matches every
// method, and reusedConnection only narrows the match, so a fault without it fires on fresh and
// reused connections alike.
bool Fault::matches(const std::string &requestMethod, const std::string &requestPath,
                    bool onReusedConnection) const
{
    const bool pathMatches =
        pathPrefix ? requestPath.compare(0, path.size(), path) == 0 : requestPath == path;
    return pathMatches && (method.empty() || method == requestMethod) &&
           (!reusedConnection || onReusedConnection);
}

std::optional<Fault> Fault::fromJson(const QJsonObject &json, QString *error)
{
    Fault fault;
    fault.path = json.value(QLatin1String("path")).toString().toStdString();
    if (fault.path.empty() || fault.path.front() != '/') {
        *error = QStringLiteral("\"path\" must start with \"/\"");
        return std::nullopt;
    }
    fault.pathPrefix = json.value(QLatin1String("pathPrefix")).toBool(false);
    // Uppercased so that "get" in the JSON matches a request method of GET; the request's method
    // is compared as it is given.
    fault.method = json.value(QLatin1String("method")).toString().toUpper().toStdString();
    fault.reusedConnection = json.value(QLatin1String("reusedConnection")).toBool(false);

    const QString action = json.value(QLatin1String("action")).toString();
    if (action == QLatin1String("status")) {
        fault.action = Action::Status;
    } else if (action == QLatin1String("delay")) {
        fault.action = Action::Delay;
    } else if (action == QLatin1String("hang")) {
        fault.action = Action::Hang;
    } else if (action == QLatin1String("drop")) {
        fault.action = Action::Drop;
    } else if (action == QLatin1String("drip")) {
        fault.action = Action::Drip;
    } else if (action == QLatin1String("cut")) {
        fault.action = Action::Cut;
    } else {
        *error = QStringLiteral("\"action\" must be status, delay, hang, drop, drip or cut");
        return std::nullopt;
    }

    // An absent count means one use, -1 means no limit, and every other value below 1 is refused.
    fault.count = json.value(QLatin1String("count")).toInt(1);
    if (fault.count == 0 || fault.count < -1) {
        *error = QStringLiteral("\"count\" must be positive, or -1 for ever");
        return std::nullopt;
    }

    // Defaults to 500 and must lie between 100 and 599 even for actions that never send it.
    fault.status = json.value(QLatin1String("status")).toInt(500);
    if (fault.status < 100 || fault.status > 599) {
        *error = QStringLiteral("\"status\" must be an HTTP status");
        return std::nullopt;
    }
    fault.body = json.value(QLatin1String("body")).toString().toStdString();
    // Without the key, the struct's default content type stays; CR or LF is refused because the
    // value goes into a header line.
    if (json.contains(QLatin1String("contentType")))
        fault.contentType = json.value(QLatin1String("contentType")).toString().toStdString();
    if (fault.contentType.find_first_of("\r\n") != std::string::npos) {
        *error = QStringLiteral("bad \"contentType\"");
        return std::nullopt;
    }

    const QJsonObject headers = json.value(QLatin1String("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const std::string name = it.key().toStdString();
        const std::string value = it.value().toString().toStdString();
        // Names and values go onto the wire as they are.
        if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos) {
            *error = QStringLiteral("bad header: %1").arg(it.key());
            return std::nullopt;
        }
        fault.headers.emplace_back(name, value);
    }

    fault.delayMs = json.value(QLatin1String("delayMs")).toInt(0);
    if (fault.delayMs < 0) {
        *error = QStringLiteral("\"delayMs\" must not be negative");
        return std::nullopt;
    }
    // For drip, delayMs is the pause between bytes, so it must be above zero.
    if (fault.action == Action::Drip && fault.delayMs <= 0) {
        *error = QStringLiteral("\"delayMs\" must be positive for drip");
        return std::nullopt;
    }
    fault.afterHandling = json.value(QLatin1String("afterHandling")).toBool(false);
    if (fault.afterHandling && fault.action != Action::Drop && fault.action != Action::Status) {
        *error = QStringLiteral("\"afterHandling\" goes with the drop and status actions only");
        return std::nullopt;
    }
    // A value of -1 means the option is unset; cut needs 0 or more, and any value from 0 up is
    // taken only with status or cut, so a delay with cutAfterBytes 10 is refused.
    fault.cutAfterBytes = json.value(QLatin1String("cutAfterBytes")).toInt(-1);
    if (fault.cutAfterBytes < -1 || (fault.action == Action::Cut && fault.cutAfterBytes < 0)) {
        *error = QStringLiteral("\"cutAfterBytes\" must be a count of bytes");
        return std::nullopt;
    }
    if (fault.cutAfterBytes >= 0 && fault.action != Action::Cut && fault.action != Action::Status) {
        *error = QStringLiteral("\"cutAfterBytes\" goes with the status and cut actions only");
        return std::nullopt;
    }
    return fault;
}
