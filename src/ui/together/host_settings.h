#pragma once

// The host settings dialog's state: the session's settings as the server
// last sent them, the themes to pick from, and the text of the last failed
// save. A change is sent at once; the controls follow only the answer.

#include "api/models/circle_models.h"
#include "registry/registry.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class HostSettingsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // While false (the dialog is closed) a finished save shows nothing.
    Q_PROPERTY(bool shown MEMBER m_shown NOTIFY changed)
    Q_PROPERTY(bool isHost READ isHost NOTIFY changed)
    Q_PROPERTY(QString control READ control NOTIFY changed)
    Q_PROPERTY(QString controlText READ controlText NOTIFY changed)
    Q_PROPERTY(bool reactionsMuted READ reactionsMuted NOTIFY changed)
    Q_PROPERTY(bool soundboardOn READ soundboardOn NOTIFY changed)
    Q_PROPERTY(QString themeId READ themeId NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(QVariantList controls READ controls CONSTANT)
public:
    explicit HostSettingsState(QObject* parent = nullptr);
    // For tests without a view.
    void setRegistry(reg::Registry* registry);

    bool isHost() const { return m_isHost; }
    QString control() const { return models::wireName(m_settings.control); }
    QString controlText() const;
    bool reactionsMuted() const { return m_settings.reactionsMuted; }
    bool soundboardOn() const { return m_settings.soundboardOn; }
    QString themeId() const { return m_themeId; }
    QString failure() const { return m_failure; }
    QVariantList controls() const;

    // One change: any of "control", "reactionsMuted", "soundboardOn",
    // "theme" (an id; empty or null for none).
    Q_INVOKABLE void save(const QVariantMap& change);

Q_SIGNALS:
    void changed();

private:
    reg::Registry* registry() const;
    void follow();
    // Reads the session again; the getters only give what it kept, so a
    // view's binding never reads the registry (which may notify it back).
    void refresh();
    static QCoro::Task<void> run(QPointer<HostSettingsState> self, reg::Registry* registry,
                                 QVariantMap change);

    reg::Registry* m_registry = nullptr;
    std::vector<reg::Subscription> m_subs;
    bool m_shown = true;
    bool m_refreshing = false;
    bool m_isHost = false;
    models::SessionSettings m_settings;
    QString m_themeId;
    QString m_failure;
};

} // namespace ombla
