/*
 * Records each incoming HTTP request as an Entry in a mutex-guarded deque so tests can read them
 * back as JSON. record copies the request's parts outside the lock, then numbers and appends the
 * entry and calls dropOldest to enforce the bounds on entry count and body bytes. answered later
 * fills in the status by number. Numbers come from a counter that clear does not reset, so
 * lastNumber stays comparable across clears and drops.
 */
#include "requestlog.h"

#include <QJsonObject>
#include <QString>

namespace {

// Both several times what any test reads back, a fraction of what a soak sends. Each entry
// takes about 2 KiB with its headers: a day's use would otherwise hold gigabytes.
constexpr size_t maximumEntries = 2048;
// A 16 MiB bound on all kept bodies together, not on each one.
constexpr qint64 maximumBodyBytes = 16 * 1024 * 1024;

// The HTTP layer files the peer's and its own address among the request headers.
bool isConnectionInfo(const std::string &name)
{
    // Connection addresses are left out of the logged headers.
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

} // namespace

quint64 RequestLog::record(const httplib::Request &request)
{
    Entry entry;
    entry.method = QByteArray::fromStdString(request.method);
    entry.path = QByteArray::fromStdString(request.path);
    // The query is whatever follows the first '?' of the target, so "/a?x=1" gives "x=1". With no
    // '?', the query stays empty.
    const std::string::size_type question = request.target.find('?');
    if (question != std::string::npos)
        entry.query = QByteArray::fromStdString(request.target.substr(question + 1));
    for (const auto &header : request.headers) {
        // Names are lower-cased so tests can look them up regardless of the case the client sent.
        if (!isConnectionInfo(header.first))
            entry.headers.emplace_back(QByteArray::fromStdString(header.first).toLower(),
                                       QByteArray::fromStdString(header.second));
    }
    entry.body = QByteArray::fromStdString(request.body);

    // All copying is done before this point, so the lock covers only the shared state.
    std::lock_guard<std::mutex> lock(mutex);
    // The returned number is read under the same lock, so it is this entry's own number.
    entry.number = ++recorded;
    keptBodyBytes += entry.body.size();
    entries.push_back(std::move(entry));
    dropOldest();
    return recorded;
}

void RequestLog::dropOldest()
{
    // Each entry popped from the front shifts every index down by one, so the body cursor moves
    // with it.
    for (; entries.size() > maximumEntries; entries.pop_front()) {
        keptBodyBytes -= entries.front().body.size();
        if (oldestKeptBody > 0)
            --oldestKeptBody;
    }
    // The + 1 spares the newest entry: a single 20 MiB body is still kept whole.
    for (; keptBodyBytes > maximumBodyBytes && oldestKeptBody + 1 < entries.size();
         ++oldestKeptBody) {
        Entry &entry = entries[oldestKeptBody];
        // Entries without a body free nothing, but the cursor still moves past them.
        if (entry.body.isEmpty())
            continue;
        keptBodyBytes -= entry.body.size();
        entry.body = QByteArray();
        entry.bodyDropped = true;
    }
}

void RequestLog::answered(quint64 number, int status)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Recent entries are answered first; a cleared log no longer has it.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // The search runs from the newest entry, which is where a just-answered request usually
        // sits.
        if (it->number == number) {
            it->status = status;
            return;
        }
    }
}

QJsonArray RequestLog::toJson(const QByteArray &path) const
{
    std::lock_guard<std::mutex> lock(mutex);
    QJsonArray result;
    for (const Entry &entry : entries) {
        // The path is matched exactly; the query plays no part.
        if (!path.isEmpty() && entry.path != path)
            continue;
        QJsonObject headers;
        for (const auto &header : entry.headers) {
            const QString name = QString::fromLatin1(header.first);
            const QString value = QString::fromUtf8(header.second);
            // A repeated header reads as one list, as HTTP allows.
            if (headers.contains(name))
                headers.insert(name, headers.value(name).toString() + QLatin1String(", ") + value);
            else
                headers.insert(name, value);
        }
        // JSON numbers are doubles, which hold the counter exactly up to 2^53.
        result.append(QJsonObject{
            {QStringLiteral("number"), double(entry.number)},
            {QStringLiteral("method"), QString::fromLatin1(entry.method)},
            {QStringLiteral("path"), QString::fromUtf8(entry.path)},
            {QStringLiteral("query"), QString::fromUtf8(entry.query)},
            {QStringLiteral("headers"), headers},
            {QStringLiteral("body"), QString::fromUtf8(entry.body)},
            {QStringLiteral("bodyBase64"), QString::fromLatin1(entry.body.toBase64())},
            {QStringLiteral("bodyDropped"), entry.bodyDropped},
            {QStringLiteral("status"), entry.status},
        });
    }
    return result;
}

quint64 RequestLog::lastNumber() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
    keptBodyBytes = 0;
    // The counter behind recorded is left alone, so numbers keep rising after a clear.
    oldestKeptBody = 0;
}
