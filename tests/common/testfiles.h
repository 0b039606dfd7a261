#ifndef TESTFILES_H
#define TESTFILES_H

#include <QByteArray>
#include <QString>

namespace TestFiles {

// Writes bytes to path, making the folders on the way. False when any step failed.
bool writeFile(const QString &path, const QByteArray &bytes);
// The bytes of the file at path; "<missing>" when it cannot be read, so that a failure's
// line tells a file that is not there from an empty one.
QByteArray readFile(const QString &path);

} // namespace TestFiles

#endif // TESTFILES_H
