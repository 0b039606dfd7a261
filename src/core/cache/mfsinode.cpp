/*
 * Implements the index node's comparisons, its hash helpers, the matching of FileIds and the
 * node's form in the index file. Each hash is held as exactly HashSize bytes, so the writer copies
 * both raw and readNode reads back that many bytes each. The size, time, flags and both FileIds
 * follow through QDataStream. readNode takes the file's version and reads only the fields that
 * version wrote; fields it did not write keep whatever the node held.
 */
#include "mfsinode.h"

#include <QDataStream>

bool MFSINode::hasStagingHash() const
{
    return !isNullHash(stagingHash);
}

bool MFSINode::operator==(const MFSINode &other) const
{
    return indexedHash == other.indexedHash && stagingHash == other.stagingHash &&
           size == other.size && mtime == other.mtime && flags == other.flags &&
           file == other.file && refused == other.refused;
}

QByteArray MFSINode::hashFromHex(const QString &hex)
{
    // Short or long hex is made exactly 16 bytes: "abcd" decodes to 2 bytes and gets 14 zero bytes
    // appended, while 40 hex digits are cut to their first 16 bytes.
    QByteArray hash = QByteArray::fromHex(hex.toLatin1()).left(HashSize);
    hash.append(QByteArray(HashSize - hash.size(), '\0'));
    return hash;
}

bool MFSINode::isNullHash(const QByteArray &hash)
{
    // An empty array counts as null, like any all-zero one.
    for (const char byte : hash) {
        if (byte)
            return false;
    }
    return true;
}

bool MFSINode::FileId::isSameFile(const FileId &other) const
{
    // A zero birth time or type on either side is unknown and does not count against a match:
    // birth 0 against 5 agrees, but 5 against 6 does not.
    const auto agree = [](auto mine, auto theirs) {
        return !mine || !theirs || mine == theirs;
    };
    // A zero inode never matches, not even another zero inode.
    return inode && inode == other.inode && agree(birth, other.birth) && agree(type, other.type);
}

QDataStream &operator<<(QDataStream &stream, const MFSINode &node)
{
    // No length prefix is written, so each hash must already be HashSize bytes.
    stream.writeRawData(node.indexedHash.constData(), MFSINode::HashSize);
    stream.writeRawData(node.stagingHash.constData(), MFSINode::HashSize);
    stream << node.size << node.mtime << node.flags;
    // The copy's file comes before the refused one, the order readNode reads them in.
    for (const MFSINode::FileId &file : {node.file, node.refused})
        stream << file.inode << file.birth << file.type;
    return stream;
}

QDataStream &readNode(QDataStream &stream, MFSINode &node, qint16 version)
{
    node.indexedHash.resize(MFSINode::HashSize);
    node.stagingHash.resize(MFSINode::HashSize);
    // A short read marks the stream failed for the caller's status check and leaves every later
    // field untouched.
    if (stream.readRawData(node.indexedHash.data(), MFSINode::HashSize) != MFSINode::HashSize ||
        stream.readRawData(node.stagingHash.data(), MFSINode::HashSize) != MFSINode::HashSize) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return stream;
    }
    stream >> node.size >> node.mtime >> node.flags;
    for (MFSINode::FileId *file : {&node.file, &node.refused}) {
        if (version >= 3) {
            stream >> file->inode >> file->birth >> file->type;
        } else if (version == 2) {
            // Its device number may not be the one the disk has now.
            quint64 device = 0;
            // The device number is read only to skip it; birth and type keep their previous
            // values.
            stream >> device >> file->inode;
        }
    }
    return stream;
}
