#ifndef MOSESSIONFOLDER_P_H
#define MOSESSIONFOLDER_P_H

#include <QString>
#include <QTemporaryDir>

// This run's own folder for files when the data folder cannot be used: private (mkdtemp makes
// it 0700) under the temporary folder, locked while the run lives (a lock the system lets go
// of when the process ends, however it ends) and removed when the run ends.
// A run that ends without its quit (the display went) leaves it behind: removeLeftovers()
// takes such folders away at the next start.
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
    // Returns how many were removed.
    static int removeLeftovers();

private:
    QTemporaryDir m_folder;
    int m_lock = -1;
};

#endif // MOSESSIONFOLDER_P_H
