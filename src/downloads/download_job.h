#pragma once

#include <QString>
#include <QtGlobal>

// One download of the download engine and the part of its media file that
// views read about it. The engine adds its queue, timing and error fields;
// what is here is what other code may rely on already.
namespace ombla {

// In declaration order; the wire name of each value is its own name.
enum class DownloadStatus { queued, downloading, paused, waiting, failed, completed, canceled };

// What a download keeps about its media file and title.
struct FileSnapshot
{
    qint64 mediaFileId = 0;
    qint64 titleId = 0;
    // File size in bytes; 0 until the size is learnt.
    qint64 size = 0;

    bool operator==(const FileSnapshot&) const = default;
};

struct DownloadJob
{
    FileSnapshot file;
    DownloadStatus status = DownloadStatus::queued;
    // Bytes of the file already on disk; kept in memory only.
    qint64 bytesDone = 0;
    // Bytes per second; 0 unless downloading.
    double speed = 0;

    bool operator==(const DownloadJob&) const = default;
};

} // namespace ombla
