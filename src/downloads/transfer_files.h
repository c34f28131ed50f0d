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
// is written, and that file, like the job list, is itself written to a
// twin, synced, and only then renamed over the old one (writeState).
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
    // Makes the folders, then the file with exactly these bytes; not synced.
    virtual void writeWhole(const QString& path, const QByteArray& bytes) = 0;
    // Waits until the named file's data is on the disk.
    virtual void syncFile(const QString& path) = 0;
    // One atomic rename that replaces `to` when it exists; the folder entry
    // is durable afterwards.
    virtual void replace(const QString& from, const QString& to) = 0;
    // Gives the file `from` the second name `to`, replacing what lies there
    // in one step, and keeps `from`. False (nothing changed) where the file
    // system has no links.
    virtual bool linkOver(const QString& from, const QString& to) = 0;
    // Whether both names are the one file.
    virtual bool sameFile(const QString& a, const QString& b) = 0;
    // True when the file is gone afterwards (also when it was never there).
    virtual bool remove(const QString& path) = 0;
    // The length, or -1 when there is no such file.
    virtual qint64 sizeOf(const QString& path) = 0;
    // The whole file, or nothing when it cannot be read.
    virtual std::optional<QByteArray> read(const QString& path) = 0;

    // Writes `<path>.tmp`, syncs it, renames it over the path: a reader
    // that falls back to the twin (JsonFile::readSync) sees the old bytes
    // or the new, never neither, whenever the power goes.
    void writeState(const QString& path, const QByteArray& bytes);
};

} // namespace ombla
