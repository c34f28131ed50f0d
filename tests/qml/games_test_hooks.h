#pragma once

// Test-only hooks for the game views: a registry of their own with a
// scripted server, the signed-in user (7) joined to session "A" with Ana (2)
// and Bob (3), the rating and predictions games on a virtual clock.

#include "services/feature_flags.h"
#include "services/together/session_games.h"
#include "state/paths_entries.h"
#include "unit/together/together_rig.h"

#include <QJSValue>
#include <QJsonDocument>
#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace ombla::test {

class GamesTestHooks : public QObject
{
    Q_OBJECT
public:
    GamesTestHooks()
    {
        QObject::connect(&m_pump, &QTimer::timeout, this, [this]() {
            if (m_rig)
                m_rig->clock->runDue();
        });
    }
    ~GamesTestHooks() override { stop(); }

    // status: the session's status ("lobby", "playing", …).
    Q_INVOKABLE void start(const QString& status = QStringLiteral("lobby"))
    {
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        m_rig = std::make_unique<TogetherRig>(std::vector<reg::Override>{
            reg::overrideValue(featureFlagsProvider, FeatureFlags{}),
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
        });
        Json session = sessionJson("A", 1, "joined", status.toUtf8().constData());
        session["participants"].push_back(participantJson(3, "joined", false, "Bob"));
        m_rig->together().applySession(sessionOf(session));
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_rig->registry.get());
        m_rig->registry->read(sessionRatingProvider);
        m_rig->registry->read(predictionsProvider);
        m_rig->clock->runDue();
        m_pump.start(5);
    }
    Q_INVOKABLE void stop()
    {
        if (!m_rig)
            return;
        m_pump.stop();
        reg::Registry::setCurrent(m_previous);
        m_rig.reset();
        m_dir.reset();
    }
    Q_INVOKABLE void advance(int ms)
    {
        if (m_rig)
            m_rig->clock->advance(ms);
    }
    Q_INVOKABLE void live(const QString& type, const QVariant& data)
    {
        m_rig->channel->events().add(LiveEvent{type, jsonOf(data)});
        m_rig->clock->runDue();
    }
    Q_INVOKABLE int count(const QString& op) const
    {
        return m_rig ? m_rig->api->count(op.toStdString()) : 0;
    }
    // The arguments of the last call of op, as JSON text.
    Q_INVOKABLE QString lastArgs(const QString& op) const
    {
        for (auto it = m_rig->api->calls.rbegin(); it != m_rig->api->calls.rend(); ++it)
            if (it->op == op.toStdString())
                return QString::fromStdString(it->args.dump());
        return {};
    }
    // The next answer of op: a body after delayMs, or (status set) a
    // failure; status 0 is a server that cannot be reached.
    Q_INVOKABLE void answer(const QString& op, const QVariant& body, int delayMs = 0)
    {
        m_rig->api->queue(op.toStdString(), TogetherAnswer{jsonOf(body), nullptr, delayMs});
    }
    Q_INVOKABLE void fail(const QString& op, int status, int delayMs = 0)
    {
        m_rig->api->queue(op.toStdString(),
                          answerFailing(ApiException(status ? std::optional<int>(status)
                                                            : std::nullopt,
                                                     QStringLiteral("x"), QStringLiteral("x")),
                                        delayMs));
    }
    Q_INVOKABLE void openRating() { m_rig->registry->holder(sessionRatingProvider).open(); }
    // A reveal as the rating state carries it, from its JSON.
    Q_INVOKABLE QVariant ratingReveal(const QVariant& data) const
    {
        return QVariant::fromValue(models::RatingReveal::fromJson(jsonOf(data)));
    }

private:
    static Json jsonOf(const QVariant& data)
    {
        const QVariant plain =
            data.canConvert<QJSValue>() ? data.value<QJSValue>().toVariant() : data;
        return Json::parse(
            QJsonDocument::fromVariant(plain).toJson(QJsonDocument::Compact).toStdString());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TogetherRig> m_rig;
    QTimer m_pump;
    reg::Registry* m_previous = nullptr;
};

inline void registerGamesTestHooks()
{
    qmlRegisterSingletonType<GamesTestHooks>(
        "OmblaTest", 1, 0, "GamesTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new GamesTestHooks; });
}

} // namespace ombla::test
