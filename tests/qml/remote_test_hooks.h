#pragma once

// Test-only hooks for the remote screen and the title page's TV button: the
// remote cases' kit (a scripted TV API, a live channel the case feeds,
// Olive signed in) as the views' registry. Its timers run on a virtual
// clock that advance() steps; due work is pumped every few ms.

#include "core/json.h"
#include "kit_session.h"
#include "unit/tv/remote_fakes.h"

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace ombla::test {

class RemoteTestHooks : public QObject
{
    Q_OBJECT
public:
    ~RemoteTestHooks() override { stop(); }

    // Paired TVs as [{pairingId, deviceId, name, online}].
    Q_INVOKABLE void start(const QVariantList& tvs)
    {
        m_kit.start();
        setTvs(tvs);
    }
    // The pairings fetched again with these TVs.
    Q_INVOKABLE void setTvs(const QVariantList& tvs)
    {
        RemotePairings pairings;
        pairings.tvs = tvsOf(tvs);
        m_kit->setPairings(pairings);
    }
    Q_INVOKABLE void stop() { m_kit.stop(); }
    Q_INVOKABLE void advance(int ms) { m_kit->clock->advance(ms); }
    Q_INVOKABLE void live(const QString& type, const QVariant& data)
    {
        m_kit->live(type.toLatin1().constData(), json::fromVariant(plain(data)));
    }
    // Pairing answers after `delayMs` with this TV, or fails when tv is empty.
    Q_INVOKABLE void answerPairing(const QVariantMap& tv, int delayMs)
    {
        m_kit->api->pairDelayMs = delayMs;
        if (tv.isEmpty())
            m_kit->api->paired.reset();
        else
            m_kit->api->paired = tvsOf({tv}).first();
    }
    Q_INVOKABLE void setDelivered(bool delivered) { m_kit->api->delivered = delivered; }
    // The commands sent so far as [{tv, command}].
    Q_INVOKABLE QVariantList commands() const
    {
        QVariantList out;
        for (const auto& [tv, command] : m_kit->api->commands)
            out << QVariantMap{{QStringLiteral("tv"), tv},
                               {QStringLiteral("command"), json::toVariant(command)}};
        return out;
    }
    Q_INVOKABLE QStringList pairCodes() const
    {
        QStringList out;
        for (const QString& c : m_kit->api->pairCodes)
            out << c;
        return out;
    }

private:
    static QVariant plain(const QVariant& v)
    {
        return v.canConvert<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
    }
    static QList<RemotePairing> tvsOf(const QVariantList& tvs)
    {
        QList<RemotePairing> out;
        for (const QVariant& v : tvs) {
            const QVariantMap tv = plain(v).toMap();
            out << pairingOf(tv.value(QStringLiteral("pairingId")).toLongLong(),
                             tv.value(QStringLiteral("deviceId")).toLongLong(),
                             tv.value(QStringLiteral("name")).toString().toUtf8().constData(),
                             tv.value(QStringLiteral("online")).toBool());
        }
        return out;
    }

    KitSession<RemoteKit> m_kit;
};

inline void registerRemoteTestHooks()
{
    qmlRegisterSingletonType<RemoteTestHooks>(
        "OmblaTest", 1, 0, "RemoteTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new RemoteTestHooks; });
}

} // namespace ombla::test
