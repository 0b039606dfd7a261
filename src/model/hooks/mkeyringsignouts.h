#ifndef MKEYRINGSIGNOUTS_H
#define MKEYRINGSIGNOUTS_H

#include <QByteArray>
#include <QtGlobal>

// The sign-outs the keyring has not carried out yet, kept outside it in config.db. Each kept
// sign-in has a generation, larger than any before it; a sign-out marks every generation up to
// the last handed out as signed out of, so that an item the keyring could not remove (locked,
// its question cancelled, gone) is never used again and is removed once the keyring can do it.
// An owner is an application's service and root. Safe from any thread.
namespace MKeyringSignOuts {

// The generation of a sign-in about to be kept.
qint64 nextGeneration(const QByteArray &owner);
// Records a sign-out of everything kept so far; returns its mark.
qint64 signOut(const QByteArray &owner);
// The mark of the sign-out not carried out yet: items of this generation or older are signed
// out of. 0 when there is none.
qint64 mark(const QByteArray &owner);
// The keyring holds nothing at or below mark any more: the sign-out is carried out, unless a
// later one was recorded meanwhile.
void carriedOut(const QByteArray &owner, qint64 mark);

} // namespace MKeyringSignOuts

#endif // MKEYRINGSIGNOUTS_H
