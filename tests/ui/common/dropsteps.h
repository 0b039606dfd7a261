#ifndef DROPSTEPS_H
#define DROPSTEPS_H

#include <QPoint>
#include <QStringList>

class QMimeData;
class QWidget;

// Drops as the desktop delivers them, for suites that drop files on the program's widgets.
namespace ShellTest {

// The files as a file manager offers them: a list of file URLs.
QMimeData *localFileUrls(const QStringList &paths);

// Enters, moves over and drops data (taken over) on target at at, offering a copy or a move;
// whether the drop was taken.
bool dropAt(QWidget *target, const QPoint &at, QMimeData *data);

} // namespace ShellTest

#endif // DROPSTEPS_H
