#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace ombla {

// Which chunks of a partial file are on disk. Chunk i covers the bytes
// i·chunkSize up to the next chunk or the end; only the last may be shorter.
struct ChunkBitmap
{
    qint64 size = 0;
    qint64 chunkSize = 0;
    qint64 count = 0;
    // Bit i (byte i / 8, least significant bit first) is chunk i.
    QByteArray bits;
    qint64 doneCount = 0;

    // An empty bitmap of that geometry.
    ChunkBitmap(qint64 size, qint64 chunkSize);
    ChunkBitmap() = default;

    static qint64 chunkCountOf(qint64 size, qint64 chunkSize);
    qint64 chunkStart(qint64 i) const { return i * chunkSize; }
    qint64 chunkLength(qint64 i) const;
    bool isDone(qint64 i) const;
    // Counts it once, however often it is set.
    void set(qint64 i);
    bool complete() const { return doneCount >= count; }
    qint64 doneBytes() const;
    // Bytes from the start without a gap.
    qint64 contiguousBytes() const;

    // Standard base64 with its trailing "=".
    QString encode() const;
    // Bits beyond the count are ignored, missing bytes are not done.
    static ChunkBitmap decode(qint64 size, qint64 chunkSize, const QString& text);
};

} // namespace ombla
