#ifndef MOSESSIONFOLDER_P_H
#define MOSESSIONFOLDER_P_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// This run's own folder for files when the data folder cannot be used: private (mkdtemp makes
// it 0700) under the temporary folder, locked while the run lives (a lock the system lets go
// of when the process ends, however it ends) and removed when the run ends, unless it holds
// edits of opened files the service may not have: an edit is never deleted unasked.
// A run that ends without its quit (the display went) leaves it behind, as does one that ends
// with such edits: removeLeftovers() takes such folders away at the next start, keeping their
// edits.
class MOSessionFolder
{
public:
    MOSessionFolder();
    ~MOSessionFolder();
    MOSessionFolder(const MOSessionFolder &) = delete;
    MOSessionFolder &operator=(const MOSessionFolder &) = delete;

    // Empty when it could not be made.
    QString path() const;

    // Removes the session folders of ended runs: folders named as ours, the user's own (not
    // links), whose lock no running program holds. A folder without a lock is being made.
    // Their edits the service may not have are first moved into a new folder named for the
    // time, under the first folder of keepIn where one can be made; a folder whose edits
    // could not all be moved stays. Returns what the user must be told of those edits, a
    // sentence for each folder that held some.
    static QStringList removeLeftovers(const QStringList &keepIn);

private:
    QTemporaryDir m_folder;
    int m_lock = -1;
};

#endif // MOSESSIONFOLDER_P_H
