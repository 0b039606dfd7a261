#ifndef MFSINODE_H
#define MFSINODE_H

#include <QByteArray>
#include <QtGlobal>

class QDataStream;

// One file of the local cache's index. A node never set is all zero.
struct MFSINode
{
    enum Flag : qint8 {
        Consolidated = 0x1, // the local copy matches the service
        Expired = 0x2       // the service holds newer content
    };

    static constexpr int HashSize = 16;

    // A file on this machine: its inode, birth time and type. The inode alone is not the file:
    // the file system gives a freed one to the next file made, which the birth time tells
    // apart. The device number is not part of it either: it is handed out at each mount, and a
    // disk attached again, an encrypted home or a network share comes back under another.
    // All zero when not known.
    struct FileId
    {
        quint64 inode = 0;
        // Nanoseconds since the epoch; 0 where the file system keeps none.
        qint64 birth = 0;
        // The file type bits of st_mode (S_IFMT), shifted down; 0 when not known.
        quint8 type = 0;

        bool isNull() const { return !inode; }
        // Whether both name one file: the same inode, with the same birth time and type where
        // both are known. An index of an earlier version knew neither.
        bool isSameFile(const FileId &other) const;
        bool operator==(const FileId &other) const
        {
            return inode == other.inode && birth == other.birth && type == other.type;
        }
        bool operator!=(const FileId &other) const { return !(*this == other); }
    };

    // MD5 of the content the service holds, 16 raw bytes.
    QByteArray indexedHash = QByteArray(HashSize, '\0');
    // MD5 of a local edit not yet uploaded; all zero when there is none.
    QByteArray stagingHash = QByteArray(HashSize, '\0');
    qint64 size = 0;
    // Milliseconds since the epoch, recorded when the entry was indexed.
    qint64 mtime = 0;
    qint8 flags = 0;
    // The file the local copy is: the one the cache wrote, or first saw in an index of an
    // earlier version, which did not record it. Null when not known yet.
    FileId file;
    // Another file found in the copy's place and refused: its bytes are never taken for an
    // edit, and the refusal is said once.
    FileId refused;

    bool isConsolidated() const { return flags & Consolidated; }
    bool isExpired() const { return flags & Expired; }
    bool hasStagingHash() const;
    bool operator==(const MFSINode &other) const;
    bool operator!=(const MFSINode &other) const { return !(*this == other); }

    // The hex text of a hash decoded into exactly 16 bytes, missing ones zero.
    static QByteArray hashFromHex(const QString &hex);
    static bool isNullHash(const QByteArray &hash);
};

// The index file's form of a node: both hashes raw, without length prefixes, then (from
// version 2 of the file on) the copy's file and the refused one.
QDataStream &operator<<(QDataStream &stream, const MFSINode &node);
// A node as the version of the index file wrote it: version 1 without the files, version 2
// with their devices and inodes only.
QDataStream &readNode(QDataStream &stream, MFSINode &node, qint16 version);

#endif // MFSINODE_H
