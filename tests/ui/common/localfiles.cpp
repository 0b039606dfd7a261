/*
 * Reads and writes test files; whole contents go through TestFiles, lines are read directly.
 */
#include "localfiles.h"
#include "testfiles.h"

#include <QFile>

namespace ShellTest {

QByteArray readFile(const QString &path)
{
    return TestFiles::readFile(path);
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Blank lines, such as one after a final newline, are skipped.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool writeFile(const QString &path, const QByteArray &contents, bool executable)
{
    if (!TestFiles::writeFile(path, contents))
        return false;
    QFile file(path);
    // Only the owner gains execute; otherwise permissions stay untouched.
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace ShellTest
