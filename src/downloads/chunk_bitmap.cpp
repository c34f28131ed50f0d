/*
 * Keeps one bit per chunk plus a running count of the set ones, from which a download derives its
 * progress and the text it saves to resume, all bit changes going through set() so that the two
 * agree.
 */
#include "downloads/chunk_bitmap.h"

#include <algorithm>

namespace ombla {

qint64 ChunkBitmap::chunkCountOf(qint64 size, qint64 chunkSize)
{
    if (size <= 0 || chunkSize <= 0)
        return 0;
    // Rounds up: 10 bytes in chunks of 4 give 13 / 4 = 3.
    return (size + chunkSize - 1) / chunkSize;
}

// bits is sized from count, so count must stay declared before it.
ChunkBitmap::ChunkBitmap(qint64 s, qint64 c)
    : size(s), chunkSize(c), count(chunkCountOf(s, c)), bits(int((count + 7) / 8), '\0')
{}

qint64 ChunkBitmap::chunkLength(qint64 i) const
{
    return std::min((i + 1) * chunkSize - 1, size - 1) - i * chunkSize + 1;
}

bool ChunkBitmap::isDone(qint64 i) const
{
    if (i < 0 || i >= count)
        return false;
    return (quint8(bits[int(i / 8)]) >> (i % 8)) & 1;
}

void ChunkBitmap::set(qint64 i)
{
    // A repeated chunk must not raise doneCount, which complete() and doneBytes() rely on.
    if (i < 0 || i >= count || isDone(i))
        return;
    bits[int(i / 8)] = char(quint8(bits[int(i / 8)]) | (1u << (i % 8)));
    ++doneCount;
}

qint64 ChunkBitmap::doneBytes() const
{
    if (count == 0)
        return 0;
    // Counts full chunks, then takes off what a short last one lacks: 3 * 4 - (4 - 2) = 10.
    qint64 bytes = doneCount * chunkSize;
    if (isDone(count - 1))
        bytes -= chunkSize - chunkLength(count - 1);
    return bytes;
}

qint64 ChunkBitmap::contiguousBytes() const
{
    qint64 k = 0;
    while (k < count && isDone(k))
        ++k;
    return k == 0 ? 0 : std::min(k * chunkSize, size);
}

QString ChunkBitmap::encode() const
{
    return QString::fromLatin1(bits.toBase64());
}

ChunkBitmap ChunkBitmap::decode(qint64 size, qint64 chunkSize, const QString& text)
{
    ChunkBitmap out(size, chunkSize);
    const QByteArray raw = QByteArray::fromBase64(text.toLatin1());
    // Text that is too short leaves the remaining chunks to be fetched again.
    const qint64 limit = std::min<qint64>(out.count, qint64(raw.size()) * 8);
    for (qint64 i = 0; i < limit; ++i) {
        if ((quint8(raw[int(i / 8)]) >> (i % 8)) & 1)
            out.set(i);
    }
    return out;
}

} // namespace ombla
