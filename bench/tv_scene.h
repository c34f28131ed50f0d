#pragma once

// What the TV view benchmarks share: a registry in which TV mode is on for
// the whole run (so TV mode's root starts its inputs) and the app's folders
// lie in a scratch folder, an engine prepared as the app's, an active
// window of the TV canvas, and a look-up of items by name.

#include "app/qml_setup.h"
#include "registry/registry.h"
#include "state/paths_entries.h"
#include "tv/tv_mode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace ombla::bench {

// TV mode on for the whole run, so the root's pipeline is started.
class TvOn : public TvModeController
{
public:
    TvModeState build(reg::Ref&) override { return {.active = true}; }
};

// The first item of that name in the visual tree, depth first.
inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The registry (with the benchmark's own overrides besides), the engine
// and the shown, active window of 1920 by 1080, for as long as it lives.
struct TvScene
{
    explicit TvScene(std::vector<reg::Override> more = {})
        : registry(withTvOn(dir, std::move(more)))
    {
        reg::Registry::setCurrent(&registry);
        prepareQmlEngine(engine);
        window.resize(1920, 1080);
        window.show();
        window.requestActivate();
        // Keys go to the focused card only in the active window.
        QElapsedTimer waited;
        waited.start();
        while (!window.isActive() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ~TvScene() { reg::Registry::setCurrent(nullptr); }
    TvScene(const TvScene&) = delete;
    TvScene& operator=(const TvScene&) = delete;

    QTemporaryDir dir;
    reg::Registry registry;
    QQmlEngine engine;
    QQuickWindow window;

private:
    static std::vector<reg::Override> withTvOn(const QTemporaryDir& dir,
                                               std::vector<reg::Override> more)
    {
        std::vector<reg::Override> all{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideWith(tvModeProvider, std::function<std::unique_ptr<TvModeController>()>(
                                                  [] { return std::make_unique<TvOn>(); })),
        };
        for (reg::Override& o : more)
            all.push_back(std::move(o));
        return all;
    }
};

} // namespace ombla::bench
