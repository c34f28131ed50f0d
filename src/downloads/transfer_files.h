#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace ombla {

// The file steps of a transfer, behind one seam so that a test can stand in
// for the disk and cut its power between any two of them. Failures are
// std::system_error carrying the operating system's error code.
//
// What is durable follows from the order the transfer keeps: a chunk's
// bytes are synced (dataSync) before the chunk-state file that claims them
// is written, and that file is itself written to a twin, synced, and only
// then renamed over the old one.
class TransferFiles
{
public:
    using Handle = qint64;

    virtual ~TransferFiles() = default;

    // The platform's files.
    static std::shared_ptr<TransferFiles> real();

    // Makes the folders, then the file at that length (truncating any old
    // one); the bytes read as zeros until written.
    virtual void create(const QString& path, qint64 size) = 0;
    // Read-write, not truncated, unbuffered.
    virtual Handle open(const QString& path) = 0;
    virtual void writeAt(Handle handle, qint64 offset, const char* data, qint64 length) = 0;
    // Waits until the file's data written so far is on the disk. Safe to
    // call from a pool thread.
    virtual void dataSync(Handle handle) = 0;
    virtual void close(Handle handle) = 0;
    // Writes `<path>.tmp`, syncs it, renames it over the path and syncs the
    // folder: a reader sees the old bytes or the new, never neither.
    virtual void writeState(const QString& path, const QByteArray& bytes) = 0;
    // One atomic rename that replaces `to` when it exists.
    virtual void replace(const QString& from, const QString& to) = 0;
    // True when the file is gone afterwards (also when it was never there).
    virtual bool remove(const QString& path) = 0;
    // The length, or -1 when there is no such file.
    virtual qint64 sizeOf(const QString& path) = 0;
    // The whole file, or nothing when it cannot be read.
    virtual std::optional<QByteArray> read(const QString& path) = 0;
};

} // namespace ombla
