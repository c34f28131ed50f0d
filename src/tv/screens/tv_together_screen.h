#pragma once

// The TV's watch-together page: the session this account is in or, with
// none, the pending invitation, as one card with the button that opens the
// lobby or joins; with neither, a hint on how to start one.

#include "api/models/together_models.h"
#include "registry/registry.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace ombla {

// One session's card: "lead" (who invited, or "Watching together"),
// "name", "people" (participants leading no couch seat), "couches" (each
// {key, label}), "here" (the watching profiles when two or more watch and
// the session has no seat; empty otherwise), the poster's "poster",
// "posterName" and "seed", "invited" and the main button's "action".
QVariantMap tvTogetherCard(const models::TogetherSession& session, bool invited,
                           const QStringList& watching);

// The card the page shows for a together state: the current session's,
// else the invitation's, else none (an empty map).
QVariantMap tvTogetherShown(const std::optional<models::TogetherSession>& session,
                            const std::optional<models::TogetherSession>& invite,
                            const QStringList& watching);

class TvTogetherState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Empty while there is neither a session nor an invitation.
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
public:
    explicit TvTogetherState(QObject* parent = nullptr);

    QVariantMap card() const { return m_card; }

    // Joins an invitation first (whatever its outcome), then opens the lobby.
    Q_INVOKABLE void open();
    Q_INVOKABLE void notNow();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void _read();
    QCoro::Task<void> _open(QString inviteId);
    QVariantMap m_card;
    std::optional<QString> m_inviteId;
    reg::Subscription m_together;
    reg::Subscription m_profiles;
};

} // namespace ombla
