#ifndef MODATAFOLDER_P_H
#define MODATAFOLDER_P_H

#include <QString>

// The user's data folder made private (mode 0700, with every missing folder above it) and
// writable; when that cannot be done, why, and what the user can do about it: each cause has
// its own remedy, since taking ownership mends neither a read-only mount nor an immutable
// folder, nor a file where the folder should be.
class MODataFolder
{
public:
    enum Cause {
        Usable,
        ReadOnlyMount,   // the folder, or where it would be made, is on a read-only mount
        Immutable,       // the folder, or the one it would be made in, is marked immutable
        FileInPlace,     // a file stands where the folder or one above it should be
        OtherOwner,      // another user owns the folder or the one it would be made in
        HomeNotWritable, // the home folder (or one above it) cannot be written
        NotWritable,     // the user's own folder without write permission
        Unknown,
    };

    static MODataFolder make(const QString &path);
    // A folder that cannot even be named, for the reason given.
    static MODataFolder unusable(const QString &failure);

    Cause cause() const { return m_cause; }
    // What failed, for the log: "cannot restrict /x: Read-only file system".
    QString failure() const { return m_failure; }
    // The sentence for the user: what happened to the folder at path (empty when unnamed),
    // what the program keeps and does not, and the cause's remedy.
    QString explanation(const QString &path) const;

private:
    QString reason() const;
    QString remedy() const;
    // Sets the cause of errno err met on folder, the one being restricted or made in.
    void diagnose(int err, const QString &folder);

    Cause m_cause = Usable;
    QString m_culprit;
    QString m_failure;
};

#endif // MODATAFOLDER_P_H
