#include "mkeyringsignouts.h"

#include "mconfigdatabase.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <mutex>

namespace {

// Reads and writes of the marks, one at a time.
std::mutex marksMutex;
// Without config.db (a store made before the core, in tests) the marks last as long as the
// process.
QHash<QString, qint64> unkept;

QString key(const QByteArray &owner, const char *name)
{
    return QStringLiteral("keyring/%1/%2").arg(QString::fromUtf8(owner), QLatin1String(name));
}

bool configOpen()
{
    return QSqlDatabase::contains(MConfigConnectionName);
}

qint64 readValue(const QString &name)
{
    return configOpen() ? MReadValueFromDB<qint64>(name) : unkept.value(name);
}

void writeValue(const QString &name, qint64 value)
{
    if (configOpen())
        MWriteValueToDB(name, value);
    else
        unkept.insert(name, value);
}

} // namespace

namespace MKeyringSignOuts {

qint64 nextGeneration(const QByteArray &owner)
{
    std::lock_guard<std::mutex> lock(marksMutex);
    // Also after the clock: a config.db that was lost starts again above what was kept.
    const qint64 generation =
        std::max(readValue(key(owner, "generation")) + 1, QDateTime::currentMSecsSinceEpoch());
    writeValue(key(owner, "generation"), generation);
    return generation;
}

qint64 signOut(const QByteArray &owner)
{
    std::lock_guard<std::mutex> lock(marksMutex);
    const qint64 mark =
        std::max(readValue(key(owner, "generation")), QDateTime::currentMSecsSinceEpoch());
    writeValue(key(owner, "generation"), mark);
    writeValue(key(owner, "signedOut"), mark);
    return mark;
}

qint64 mark(const QByteArray &owner)
{
    std::lock_guard<std::mutex> lock(marksMutex);
    return readValue(key(owner, "signedOut"));
}

void carriedOut(const QByteArray &owner, qint64 mark)
{
    std::lock_guard<std::mutex> lock(marksMutex);
    if (mark != 0 && readValue(key(owner, "signedOut")) == mark)
        writeValue(key(owner, "signedOut"), 0);
}

} // namespace MKeyringSignOuts
