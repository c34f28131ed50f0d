/*
 * Turns caught failures into sentences for the user or typed job errors, and works out the wait
 * before a retry.
 */
#include "downloads/download_failures.h"

#include "api/http_client.h"
#include "core/format.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace ombla {

namespace sentence {

QString notEnoughSpace(const QString& titleName, qint64 neededWithReserve, qint64 freeBytes)
{
    return QStringLiteral("Not enough free space. \"") + titleName + QStringLiteral("\" needs ") +
           formatBytes(double(neededWithReserve)) + QStringLiteral(" but only ") +
           formatBytes(double(freeBytes)) +
           QStringLiteral(" is free. Free up some space, then press Retry.");
}

} // namespace sentence

QString friendlySentence(const std::exception_ptr& failure)
{
    // Rethrowing recovers the type held in the pointer. A null pointer throws nothing and, like
    // any failure that is not an HttpError, ends at the general network sentence.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const http::HttpError& e) {
        switch (e.kind()) {
        case http::FailureKind::ConnectionTimeout:
        case http::FailureKind::ConnectionError:
            return sentence::kCantReach;
        case http::FailureKind::SendTimeout:
        case http::FailureKind::ReceiveTimeout:
            return sentence::kTimedOut;
        default:
            // Our client keeps no socket cause apart from its kind.
            return sentence::kNetwork;
        }
    } catch (...) {
    }
    return sentence::kNetwork;
}

bool isDiskFullCode(int code)
{
#ifdef Q_OS_WIN
    return code == 112 || code == 39;
#else
    return code == ENOSPC || code == EDQUOT;
#endif
}

void throwDiskError(const std::system_error& failure)
{
    if (isDiskFullCode(failure.code().value()))
        throw DiskFullError(sentence::kDiskFull);
    throw TransientError(sentence::kCantSave);
}

std::chrono::milliseconds defaultBackoff(int attempt, std::function<double()> random)
{
    // The clamp keeps the shift in range; the cap already rules from attempt 9, where 512,000 ms
    // becomes 300,000.
    const int n = std::clamp(attempt, 0, 12);
    const qint64 base = std::min<qint64>(1000LL << n, 300'000);
    const qint64 half = base / 2;
    double r = random ? random() : QRandomGenerator::global()->generateDouble();
    // Keeps r below 1 even if the caller's source strays, so the extra stays within half. Attempt
    // 0 with r = 0.5: base 1000, half 500, extra floor(0.5 × 501) = 250, a wait of 750 ms.
    r = std::clamp(r, 0.0, std::nextafter(1.0, 0.0));
    // Whole milliseconds from 0 to half, both ends included.
    const qint64 extra = std::min<qint64>(qint64(std::floor(r * double(half + 1))), half);
    return std::chrono::milliseconds(half + extra);
}

} // namespace ombla
