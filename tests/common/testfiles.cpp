/*
 * Writes and reads whole files for tests, making any missing folders before writing.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestFiles {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Stops at the first step that fails, so nothing is opened once the folders cannot be made; a
    // partial write also returns false.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace TestFiles
