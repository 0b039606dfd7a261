#ifndef MEDITORFILES_H
#define MEDITORFILES_H

#include <QString>

// Whether a file of that name (no folder) is one an editor makes beside the file it edits:
// a backup ("notes.txt~"), a swap or lock file (".notes.txt.swp", ".#notes.txt",
// ".~lock.notes.txt#"), an auto-save ("#notes.txt#") or a probe of the folder ("4913"). They
// are the editor's, not the user's, and are never uploaded as new files.
bool mIsEditorFile(const QString &name);

#endif // MEDITORFILES_H
