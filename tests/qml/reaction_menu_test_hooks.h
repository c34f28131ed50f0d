#pragma once

// Test-only hooks for the reaction controls of a title page and of the
// settings: a registry of their own on the scripted together API, on a
// server that can clear and hide reactions (until the test says otherwise),
// with the summary, the clear and the hide answered as the test says.

#include "player_test_hooks.h"
#include "services/server_caps.h"
#include "services/together/reactions_service.h"
#include "unit/player/session_player_rig.h"

#include <QJsonDocument>

namespace ombla::test {

// What the server offers, as the user document lists it; the test changes
// it while the views watch.
class ReactionMenuCaps : public reg::StateHolder<QSet<QString>>
{
public:
    QSet<QString> build(reg::Ref&) override
    {
        return {QStringLiteral("reactions.clear"), QStringLiteral("reactions.hide")};
    }
    void set(QSet<QString> caps) { setState(std::move(caps)); }
};
inline const reg::StateProvider<ReactionMenuCaps> reactionMenuCaps("testReactionMenuCaps");

class ReactionMenuTestHooks : public QObject
{
    Q_OBJECT
public:
    ~ReactionMenuTestHooks() override { stop(); }

    Q_INVOKABLE void start()
    {
        stop();
        m_api = std::make_shared<SessionApi>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [] { return std::make_unique<PlayerTestAuth>(); })),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(m_api)),
            reg::overrideValue(serviceApiProvider, std::shared_ptr<OmblaApi>(m_api)),
            reg::overrideValue(liveChannelProvider, std::make_shared<LiveChannel>(noStream)),
            reg::overrideWith(serverCapsProvider,
                              std::function<QSet<QString>(reg::Ref&)>(
                                  [](reg::Ref& r) { return r.watch(reactionMenuCaps); })),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_dir.reset();
    }
    // The server's capabilities from now on, as a new user document brings
    // them; both reaction ones at start.
    Q_INVOKABLE void capabilities(const QStringList& names)
    {
        m_registry->holder(reactionMenuCaps).set(QSet<QString>(names.begin(), names.end()));
    }
    // What the server counts from now on; the next summary asks again.
    Q_INVOKABLE void counts(int mine, int others, bool othersHidden)
    {
        m_api->fallback["summary"] =
            Json{{"mine", mine}, {"others", others}, {"others_hidden", othersHidden}};
    }
    // The number the next clears delete.
    Q_INVOKABLE void clearDeletes(int deleted)
    {
        m_api->fallback["clear"] = Json{{"deleted", deleted}};
    }
    // The next call of op fails; status 0 is a server that cannot be reached.
    Q_INVOKABLE void failNext(const QString& op, int status)
    {
        m_api->queue(op.toStdString(),
                     answerFailing(ApiException(status ? std::optional<int>(status) : std::nullopt,
                                                QString(), QString())));
    }
    Q_INVOKABLE int calls(const QString& op) const { return m_api->count(op.toStdString()); }
    // The arguments of the last call of op, as JSON text.
    Q_INVOKABLE QString lastArgs(const QString& op) const
    {
        for (auto it = m_api->calls.rbegin(); it != m_api->calls.rend(); ++it)
            if (it->op == op.toStdString())
                return QString::fromStdString(it->args.dump());
        return {};
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<SessionApi> m_api;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerReactionMenuTestHooks()
{
    qmlRegisterSingletonType<ReactionMenuTestHooks>(
        "OmblaTest", 1, 0, "ReactionMenuTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ReactionMenuTestHooks; });
}

} // namespace ombla::test
