#include "servicedatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// The database lives in this file inside the data directory.
const char databaseFile[] = "kerlo-local.db";

// The tables of version 1, then what each later version adds: a file of version N is
// brought up to date by the lists after its own.
const std::vector<std::vector<const char *>> versions = {
    {
        "CREATE TABLE users(id INTEGER PRIMARY KEY, email TEXT NOT NULL,"
        " used_size INTEGER NOT NULL, record TEXT NOT NULL)",
        "CREATE TABLE devices(id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL,"
        " uuid TEXT NOT NULL, record TEXT NOT NULL)",
        "CREATE INDEX devices_by_user ON devices(user_id, uuid)",
        // rowid keeps the order of issue.
        "CREATE TABLE tokens(value TEXT NOT NULL UNIQUE, refresh INTEGER NOT NULL,"
        " user_id INTEGER NOT NULL, expires_at INTEGER NOT NULL)",
        "CREATE TABLE objects(user_id INTEGER NOT NULL, path TEXT NOT NULL,"
        " folder INTEGER NOT NULL, size INTEGER NOT NULL, hash TEXT NOT NULL,"
        " modified INTEGER NOT NULL, version_id TEXT NOT NULL, removed INTEGER NOT NULL,"
        " PRIMARY KEY(user_id, removed, path)) WITHOUT ROWID",
        "CREATE TABLE journals(user_id INTEGER PRIMARY KEY, id TEXT NOT NULL,"
        " length INTEGER NOT NULL)",
        "CREATE TABLE journal_entries(user_id INTEGER NOT NULL, position INTEGER NOT NULL,"
        " entry TEXT NOT NULL, PRIMARY KEY(user_id, position)) WITHOUT ROWID",
        "CREATE TABLE uploads(token TEXT PRIMARY KEY, record TEXT NOT NULL)",
        "CREATE TABLE user_chunks(user_id INTEGER NOT NULL, hash TEXT NOT NULL,"
        " PRIMARY KEY(user_id, hash)) WITHOUT ROWID",
        "CREATE TABLE share_links(token TEXT NOT NULL UNIQUE, record TEXT NOT NULL)",
        // The social stores: one JSON document each.
        "CREATE TABLE documents(name TEXT PRIMARY KEY, body TEXT NOT NULL)",
    },
    {
        // The chunks each user's uploaded contents were built of, kept while a file of that
        // user has the content, so that the same bytes are not asked for again.
        "CREATE TABLE file_chunks(user_id INTEGER NOT NULL, file_hash TEXT NOT NULL,"
        " chunk_hash TEXT NOT NULL, PRIMARY KEY(user_id, file_hash, chunk_hash))"
        " WITHOUT ROWID",
        "CREATE INDEX file_chunks_by_chunk ON file_chunks(chunk_hash)",
    },
};
// Equals the number of lists, 2 here. The file's user_version is set to this once it is up to
// date.
const int schemaVersion = int(versions.size());

// Qt binds a null QString as NULL; the store means "".
QVariant bindable(const QVariant &value)
{
    // Every column is NOT NULL, so binding a null QString would fail the statement.
    if (value.userType() == QMetaType::QString && value.toString().isNull())
        return QString(QLatin1String(""));
    return value;
}

void report(const QSqlError &error, const QString &sql)
{
    // The SQL is cut to its first 80 characters to keep the report to one short line.
    std::fprintf(stderr, "kerlo-local: database: %s (%s)\n", qPrintable(error.text()),
                 qPrintable(sql.left(80)));
}

} // namespace

struct ServiceDatabase::Private
{
    QString path;
    QString connectionName;
    QSqlDatabase database;
    bool isNew = false;
    std::recursive_mutex mutex;
    int depth = 0;       // nested transaction calls on the thread holding the mutex
    bool failed = false; // a statement of the open transaction failed
    int statementsInTransaction = 0;
    // killAfterStatements writes this without taking the mutex, hence the atomic.
    std::atomic<int> killAfter{0};

    bool run(QSqlQuery &query, const QString &sql)
    {
        // Only statements that succeed are counted.
        if (query.exec())
            return countStatement();
        report(query.lastError(), sql);
        failed = true;
        return false;
    }

    bool countStatement()
    {
        // This counts only inside a transaction, and a limit of 0 disables it. With a limit of 3,
        // the third successful statement of a transaction kills the process before any commit.
        // stderr is flushed first because SIGKILL cannot be caught and would discard buffered
        // reports.
        if (depth > 0 && killAfter > 0 && ++statementsInTransaction >= killAfter) {
            std::fflush(stderr);
            ::kill(::getpid(), SIGKILL);
        }
        return true;
    }
};

ServiceDatabase::ServiceDatabase(const QString &dataPath)
    : d(new Private)
{
    d->path = QDir(dataPath).filePath(QLatin1String(databaseFile));
    // A UUID in the name keeps each instance on its own Qt connection.
    d->connectionName = QStringLiteral("kerlo-local-") + QUuid::createUuid().toString();
}

ServiceDatabase::~ServiceDatabase()
{
    // Qt expects every handle to a connection to be released before removeDatabase, hence the
    // reset to an empty QSqlDatabase first.
    if (d->database.isValid()) {
        d->database.close();
        d->database = QSqlDatabase();
        QSqlDatabase::removeDatabase(d->connectionName);
    }
}

QString ServiceDatabase::fileName()
{
    return QLatin1String(databaseFile);
}

bool ServiceDatabase::isNew() const
{
    return d->isNew;
}

bool ServiceDatabase::open(QString *error)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    // This is checked before opening, because opening creates the file.
    d->isNew = !QFileInfo::exists(d->path);
    d->database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connectionName);
    d->database.setDatabaseName(d->path);
    // Busy waits only matter for a second process opening the file by mistake.
    d->database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!d->database.open()) {
        *error = QStringLiteral("cannot open %1: %2").arg(d->path, d->database.lastError().text());
        return false;
    }
    int version = -1;
    // WAL: readers never wait for the writer, and a commit is one append. NORMAL sync keeps
    // every commit across a crash of the process; only a power cut may lose the last ones.
    const bool ready = exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
                       exec(QStringLiteral("PRAGMA synchronous=NORMAL")) &&
                       exec(QStringLiteral("PRAGMA user_version"), {},
                            [&](const QSqlQuery &row) { version = row.value(0).toInt(); });
    if (!ready) {
        *error = QStringLiteral("cannot set up %1").arg(d->path);
        return false;
    }
    // The file is already up to date.
    if (version == schemaVersion)
        return true;
    // A negative version or one newer than schemaVersion is refused, and nothing is changed.
    if (version < 0 || version > schemaVersion) {
        *error = QStringLiteral("%1 has schema version %2; this kerlo-local knows %3")
                     .arg(d->path)
                     .arg(version)
                     .arg(schemaVersion);
        return false;
    }
    // An existing file still at version 0 holds no tables yet, so it counts as new too.
    d->isNew = version == 0;
    const bool created = transaction([this, version] {
        // A file at version 1 starts at index 1 and runs only the second list.
        for (size_t added = size_t(version); added < versions.size(); ++added) {
            for (const char *statement : versions[added]) {
                if (!exec(QLatin1String(statement)))
                    return false;
            }
        }
        // The version is bumped inside the same transaction, so a failed upgrade leaves both the
        // tables and the version as they were.
        return exec(QStringLiteral("PRAGMA user_version=%1").arg(schemaVersion));
    });
    if (!created)
        *error = QStringLiteral("cannot bring the tables of %1 up to date").arg(d->path);
    return created;
}

bool ServiceDatabase::transaction(const std::function<bool()> &work)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    // A nested call runs under the outer transaction. If it fails, it marks the whole transaction
    // failed, so the outer call rolls back.
    if (d->depth > 0) {
        ++d->depth;
        const bool done = work();
        --d->depth;
        if (!done)
            d->failed = true;
        return done && !d->failed;
    }
    if (!d->database.transaction()) {
        report(d->database.lastError(), QStringLiteral("BEGIN"));
        return false;
    }
    d->depth = 1;
    d->failed = false;
    d->statementsInTransaction = 0;
    // Success needs both work's own result and no failed statement, even one whose failure work
    // ignored.
    const bool done = work() && !d->failed;
    // depth is reset before the commit, so statements run from here on are no longer counted
    // toward killAfter.
    d->depth = 0;
    if (done && d->database.commit())
        return true;
    if (done)
        report(d->database.lastError(), QStringLiteral("COMMIT"));
    // A failed commit is rolled back here as well.
    d->database.rollback();
    return false;
}

bool ServiceDatabase::exec(const QString &sql, const QVariantList &values,
                           const std::function<void(const QSqlQuery &)> &rows)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    QSqlQuery query(d->database);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        report(query.lastError(), sql);
        d->failed = true;
        return false;
    }
    // Values bind positionally, in the order of the placeholders.
    for (const QVariant &value : values)
        query.addBindValue(bindable(value));
    // run has already reported the error and set the transaction's failed flag.
    if (!d->run(query, sql))
        return false;
    if (rows) {
        // rows is called once for each result row; without a callback, the rows are not read.
        while (query.next())
            rows(query);
    }
    return true;
}

bool ServiceDatabase::execMany(const QString &sql, const std::function<bool(QVariantList *)> &next)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    QSqlQuery query(d->database);
    if (!query.prepare(sql)) {
        report(query.lastError(), sql);
        d->failed = true;
        return false;
    }
    QVariantList values;
    // One prepared statement serves every value set. next fills values and returns false to stop,
    // and the first failure stops the loop.
    while (next(&values)) {
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, bindable(values.at(i)));
        if (!d->run(query, sql))
            return false;
        // values is cleared so that next starts from an empty list each time.
        values.clear();
    }
    return true;
}

void ServiceDatabase::killAfterStatements(int count)
{
    // 0 turns the kill off; the count covers each transaction separately.
    d->killAfter = count;
}
