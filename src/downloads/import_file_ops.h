#pragma once

#include <QString>
#include <QtGlobal>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace ombla {

// A file-system failure of an import step: a sentence, the path it is
// about, and the operating system's error code (0 when it has none).
class FileOpError : public std::runtime_error
{
public:
    FileOpError(const QString& message, const QString& path, int code = 0);
    QString message() const { return QString::fromUtf8(what()); }
    const QString& path() const { return m_path; }
    int code() const { return m_code; }

private:
    QString m_path;
    int m_code;
};

// Every path an import step touches passes through this: on Windows the
// long-path form (see native::windowsLongPath) once the path is 240 units
// or longer; other platforms have no such limit and keep the path.
QString longPath(const QString& path);

// The file steps by which an import puts a video at its place, behind one
// seam so that a test can stand in for the disk.
class ImportFileOps
{
public:
    // Called on the event loop with the bytes done and the total.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    virtual ~ImportFileOps() = default;

    // Moves the file without copying. True when it now lies at `to`; false
    // when the caller has to copy instead (another volume, or a failure
    // that left the source where it was and nothing at the target). Never
    // replaces a file at `to`: that fails with FileOpError.
    virtual QCoro::Task<bool> tryRename(QString from, QString to) = 0;
    // Copies `from` to `to` through tempFor(to), resuming a copy that an
    // earlier call left there when it is of the same source. `to` appears
    // only by the final rename, which replaces what lay there. Fails with
    // FileOpError ("Copy ended early" with the path `from` when the source
    // was shorter than its length said); the temporary file then stays.
    virtual QCoro::Task<void> copy(QString from, QString to, Progress onProgress) = 0;
    // Deletes the file when it exists.
    virtual QCoro::Task<void> deleteFile(QString path) = 0;
};

class RealImportFileOps final : public ImportFileOps
{
public:
    static constexpr qint64 kChunkBytes = 4194304;

    explicit RealImportFileOps(qint64 chunkBytes = kChunkBytes) : m_chunkBytes(chunkBytes) {}

    // The copy's temporary file beside its destination.
    static QString tempFor(const QString& path);

    qint64 chunkBytes() const { return m_chunkBytes; }

    // Runs on the copy's thread after each piece is written, for a test
    // that changes the source in the middle of a copy.
    using PieceHook = std::function<void(qint64 done)>;
    void setPieceHook(PieceHook hook) { m_pieceHook = std::move(hook); }

    QCoro::Task<bool> tryRename(QString from, QString to) override;
    QCoro::Task<void> copy(QString from, QString to, Progress onProgress) override;
    QCoro::Task<void> deleteFile(QString path) override;

private:
    qint64 m_chunkBytes;
    PieceHook m_pieceHook;
};

// A rename that never replaces what lies at `to`, also when it appears
// between a check and the call. Throws FileOpError with the system's code;
// native::isOtherVolume tells a rename that needs a copy.
void renameWithoutReplacing(const QString& from, const QString& to);

// A path in the form the standard library's file calls take, and back.
std::filesystem::path fsPathOf(const QString& path);
QString qPathOf(const std::filesystem::path& path);

// Whether anything (a file, a folder, a link even when it dangles) lies at
// the path.
bool entryExists(const QString& path);

} // namespace ombla
