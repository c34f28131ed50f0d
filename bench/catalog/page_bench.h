#pragma once

// What the page benchmarks share: a signed-in user, the time to the first
// frame that shows something, and the median of a run.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "app/qml_setup.h"
#include "core/json.h"
#include "downloads/download_engine.h"
#include "event_loop.h"
#include "registry/registry.h"
#include "state/paths_entries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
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

// What every page benchmark's registry starts from: a scratch support
// folder, an API client on `base`, no download engine, a signed-in user.
inline std::vector<reg::Override> pageOverrides(const QString& dir, std::function<QString()> base,
                                                std::optional<QString> token)
{
    auto client = createServerClient(
        QStringLiteral("1.4.0; linux"), std::move(base), [token]() { return token; },
        QStringLiteral("Ombla/1.4.0 (linux)"));
    return {reg::overrideValue(appPathsProvider, AppPaths(dir)),
            reg::overrideValue(apiProvider,
                               std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(client))),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [] { return std::make_unique<SignedInAuth>(); }))};
}

// A page from QML text, shown in a 1440 x 900 window.
inline std::unique_ptr<QObject> showPage(QQmlEngine& engine, QQuickWindow& window, const char* qml,
                                         const char* name)
{
    prepareQmlEngine(engine);
    window.resize(1440, 900);
    window.show();
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/") + QString::fromLatin1(name)));
    std::unique_ptr<QObject> page(component.create());
    auto* item = qobject_cast<QQuickItem*>(page.get());
    if (!item)
        throw std::runtime_error(component.errorString().toStdString());
    item->setParentItem(window.contentItem());
    return page;
}

// A page in a window of its own, over a registry of its own made from the
// overrides for a scratch support folder.
struct PageScene
{
    PageScene(const std::function<std::vector<reg::Override>(const QString& dir)>& overrides,
              const char* qml, const char* name)
        : registry(overrides(dir.path()))
    {
        reg::Registry::setCurrent(&registry);
        page = showPage(engine, window, qml, name);
        item = qobject_cast<QQuickItem*>(page.get());
    }
    ~PageScene()
    {
        page.reset();
        reg::Registry::setCurrent(nullptr);
    }

    QTemporaryDir dir;
    reg::Registry registry;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> page;
    QQuickItem* item = nullptr;
};

// Runs `start`, then the event loop: the milliseconds until the first frame
// drawn while `shows` holds, or -1 when none came within 20 s.
//
// With the threaded render loop (a window on a display) frames are swapped
// on the render thread, where the page's items may not be read. `shows` is
// asked on the event loop after each frame's animations, while that frame's
// items are about to be synchronised; the render thread only notes which
// frame it synchronised and stamps the swap of the first one at or after
// the frame in which `shows` held. With the basic loop all of it runs on
// the event loop, in the same order.
inline double msToFrameWith(QQuickWindow& window, const std::function<void()>& start,
                            const std::function<bool()>& shows)
{
    // Shared with the handlers: one may still run on the render thread
    // when the wait is over.
    struct Marks
    {
        QElapsedTimer t;
        std::atomic<qint64> at{-1};
        std::atomic<int> guiFrame{0};
        std::atomic<int> shownFrame{-1};
        std::atomic<int> syncedFrame{-1};
    };
    const auto m = std::make_shared<Marks>();
    m->t.start();
    const auto animated = QObject::connect(
        &window, &QQuickWindow::afterAnimating, &window,
        [m, &shows]() {
            const int frame = m->guiFrame.fetch_add(1) + 1;
            if (m->shownFrame.load() < 0 && shows())
                m->shownFrame.store(frame);
        },
        Qt::DirectConnection);
    // The event loop waits while a frame synchronises, so the count read
    // here is the one of the frame being synchronised.
    const auto synced = QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window,
        [m]() { m->syncedFrame.store(m->guiFrame.load()); }, Qt::DirectConnection);
    const auto drawn = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [m]() {
            const int shown = m->shownFrame.load();
            if (m->at.load() < 0 && shown >= 0 && m->syncedFrame.load() >= shown)
                m->at.store(m->t.nsecsElapsed());
        },
        Qt::DirectConnection);
    start();
    while (m->at.load() < 0 && m->t.elapsed() < 20'000)
        ombla::bench::waitForEvents(5);
    QObject::disconnect(animated);
    QObject::disconnect(synced);
    QObject::disconnect(drawn);
    const qint64 ns = m->at.load();
    return ns < 0 ? -1 : static_cast<double>(ns) / 1e6;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace ombla::bench
