/*
 * Lets a link test hold a coroutine at a gate until it chooses to go on, and build an API error
 * from a status, a code and a message.
 */
#pragma once

#include "api/api_exception.h"
#include "support/qt_print.h"
#include "core/json.h"

#include <QObject>

#include <ostream>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace ombla::test {

// Holds a fake call until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
public:
    bool isOpen = false;
    void open()
    {
        isOpen = true;
        Q_EMIT opened();
    }
    QCoro::Task<void> wait()
    {
        // The signal reaches only waits already under way, so an earlier opening must be noticed
        // here.
        if (isOpen)
            co_return;
        auto opening = qCoro(this, &Gate::opened);
        co_await std::move(opening);
    }
Q_SIGNALS:
    void opened();
};

inline ApiException apiError(std::optional<int> status, const char* code = "error",
                             const char* message = "")
{
    return ApiException(status, QString::fromUtf8(code), QString::fromUtf8(message));
}

} // namespace ombla::test
