#pragma once

// Test-only hooks for the session views over the video: the records the
// player hands them (votes, requests, breaks, episodes, people, couches),
// built from JSON the way the live channel delivers them, and a toast
// controller of the test's own.

#include "api/models/circle_models.h"
#include "api/models/title_models.h"
#include "api/models/together_models.h"
#include "services/together/session_toasts.h"

#include <QDir>
#include <QJsonDocument>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace ombla::test {

class SessionViewHooks : public QObject
{
    Q_OBJECT
public:
    static Json jsonOf(const QVariant& v)
    {
        return Json::parse(QJsonDocument::fromVariant(v).toJson().toStdString());
    }
    Q_INVOKABLE QVariant vote(const QVariantMap& data) const
    {
        return QVariant::fromValue(models::ControlVote::fromJson(jsonOf(data)));
    }
    Q_INVOKABLE QVariant request(const QVariantMap& data) const
    {
        return QVariant::fromValue(models::SessionRequest::fromJson(jsonOf(data)));
    }
    Q_INVOKABLE QVariant intermission(const QVariantMap& data) const
    {
        const auto i = models::Intermission::fromJson(jsonOf(data));
        return i ? QVariant::fromValue(*i) : QVariant();
    }
    Q_INVOKABLE QVariant episode(const QVariantMap& data) const
    {
        return QVariant::fromValue(models::EpisodeLite::fromJson(jsonOf(data)));
    }
    Q_INVOKABLE QVariant user(const QVariantMap& data) const
    {
        return QVariant::fromValue(models::UserRef::fromJson(jsonOf(data)));
    }
    Q_INVOKABLE QVariant couch(const QVariantMap& data) const
    {
        return QVariant::fromValue(models::CouchSeat::fromJson(jsonOf(data)));
    }
    // A controller the test owns; it goes with the engine.
    Q_INVOKABLE QObject* toasts() { return new TogetherToastController(this); }
};

// Registers the hooks as the singleton `SessionViewHooks` of `import OmblaTest`.
inline void registerSessionViewHooks()
{
    qmlRegisterSingletonType<SessionViewHooks>(
        "OmblaTest", 1, 0, "SessionViewHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new SessionViewHooks; });
}

} // namespace ombla::test

namespace ombla::test {

// Where the review pictures go: OMBLA_SHOTS_DIR, else the temporary folder.
class ShotHooks : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QString dir() const
    {
        const QString d = qEnvironmentVariable("OMBLA_SHOTS_DIR");
        return d.isEmpty() ? QDir::tempPath() : d;
    }
};

inline void registerShotHooks()
{
    qmlRegisterSingletonType<ShotHooks>("OmblaTest", 1, 0, "ShotHooks",
                                        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ShotHooks; });
}

} // namespace ombla::test
