#pragma once

// What the page benchmarks share: a signed-in user, the time to the first
// frame that shows something, and the median of a run.

#include "account/auth_controller.h"
#include "core/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>

#include <algorithm>
#include <functional>
#include <vector>

namespace ombla::bench {

class SignedInAuth : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("tok-olive");
        s.user = models::User::fromJson(Json{{"id", 1}, {"username", "olive"}});
        return s;
    }
};

// Runs `start`, then the event loop: the milliseconds until the first frame
// drawn while `shows` holds, or -1 when none came within 20 s.
inline double msToFrameWith(QQuickWindow& window, const std::function<void()>& start,
                            const std::function<bool()>& shows)
{
    QElapsedTimer t;
    t.start();
    double at = -1;
    const auto drawn = QObject::connect(&window, &QQuickWindow::frameSwapped, [&]() {
        if (at < 0 && shows())
            at = static_cast<double>(t.nsecsElapsed()) / 1e6;
    });
    start();
    while (at < 0 && t.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(drawn);
    return at;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace ombla::bench
