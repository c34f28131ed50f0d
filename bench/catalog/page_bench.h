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
