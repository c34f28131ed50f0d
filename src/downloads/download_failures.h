#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <system_error>

namespace ombla {

// How one attempt of a download ended when it did not finish the file. The
// run loop tells the kinds apart by type; each carries a reason: a sentence
// for the screens, or a short code for restarts and stops.
class JobError : public std::exception
{
public:
    explicit JobError(QString reason) : m_reason(std::move(reason)), m_what(m_reason.toStdString())
    {}
    const QString& reason() const { return m_reason; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_reason;
    std::string m_what;
};

// Writing failed because the disk is full: the job pauses.
class DiskFullError final : public JobError
{
public:
    using JobError::JobError;
};

// Too little free space before the transfer (or a full disk while the
// partial file was made): the job fails.
class NoSpaceError final : public JobError
{
public:
    NoSpaceError(QString reason, qint64 neededBytes, qint64 freeBytes)
        : JobError(std::move(reason)), neededBytes(neededBytes), freeBytes(freeBytes)
    {}
    qint64 neededBytes;
    qint64 freeBytes;
};

class NotFoundError final : public JobError
{
public:
    NotFoundError() : JobError(QStringLiteral("not_found")) {}
};

class AuthError final : public JobError
{
public:
    AuthError() : JobError(QStringLiteral("unauthorized")) {}
};

// The partial file cannot be continued: it is dropped and the attempt
// starts from nothing.
class RestartError final : public JobError
{
public:
    using JobError::JobError;
};

// Passing trouble: waited out and tried again.
class TransientError final : public JobError
{
public:
    using JobError::JobError;
};

// The run was stopped, or its requests cancelled: the loop ends quietly.
class StoppedError final : public JobError
{
public:
    StoppedError() : JobError(QStringLiteral("stopped")) {}
};

// The user-facing sentences; "…" is one character.
namespace sentence {
inline const QString kCantReach =
    QStringLiteral("Can't reach the Ombla server. Waiting for connection…");
inline const QString kTimedOut =
    QStringLiteral("The connection timed out. Waiting for connection…");
inline const QString kDroppedWaiting =
    QStringLiteral("The connection dropped. Waiting for connection…");
inline const QString kNetwork = QStringLiteral("Network problem. Waiting for connection…");
inline const QString kStalled = QStringLiteral("The connection stalled. Trying again…");
inline const QString kDropped = QStringLiteral("The connection dropped. Trying again…");
inline const QString kEmptyReply = QStringLiteral("The server sent an empty reply. Trying again…");
inline const QString kTooMuch = QStringLiteral("The server sent more than expected. Trying again…");
inline const QString kUnexpected =
    QStringLiteral("The server answered in a way Ombla didn't expect. Trying again…");
inline const QString kServerProblem =
    QStringLiteral("The Ombla server had a problem. Trying again…");
inline const QString kEmptyFile =
    QStringLiteral("This file looks empty on the server. Trying again…");
inline const QString kUnfinished = QStringLiteral("The download didn't finish. Trying again…");
inline const QString kCantSave =
    QStringLiteral("Couldn't save to the download folder. Check that it's still there and Ombla "
                   "can write to it.");
inline const QString kCantFinish =
    QStringLiteral("Couldn't finish saving the file. Check the download folder.");
inline const QString kDiskFull =
    QStringLiteral("Your disk is full. Free up some space, then press Resume.");
inline const QString kGone = QStringLiteral("This file is no longer on the server.");
inline const QString kSignIn = QStringLiteral("Please sign in again to continue downloading.");
// "Not enough free space. "Title" needs 11.0 GB but only 10.5 GB is free. …"
QString notEnoughSpace(const QString& titleName, qint64 neededWithReserve, qint64 freeBytes);
} // namespace sentence

// The network sentence of any failure: the HTTP client's own failures by
// their kind, socket and protocol failures as a dropped connection.
QString friendlySentence(const std::exception_ptr& failure);

// Whether the operating system's error code means a full disk: the
// Windows codes 112 and 39, and on Linux ENOSPC and EDQUOT, without which
// a full disk would pass for a passing failure and retry for ever.
bool isDiskFullCode(int code);
// Throws a file-system failure as the run loop sees it: DiskFullError for
// a full disk, else a TransientError that the folder cannot be written.
[[noreturn]] void throwDiskError(const std::system_error& failure);

// Retry delay of an attempt (0 = after the first failure): a half of
// 1 s·2^n (at most 5 minutes) plus up to as much again, drawn from random,
// which gives values in [0, 1); an empty one uses the module's own.
std::chrono::milliseconds defaultBackoff(int attempt, std::function<double()> random = {});

} // namespace ombla
