#pragma once

// The companion page's watch-together panel: the session chat (history,
// then live "chat" events, each message once), the standard pack's sounds,
// reactions, and one status line for the last action's outcome.

#include "api/models/chat_models.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "core/broadcast.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

namespace companionTogether {
inline constexpr int kShownMessages = 30;
inline constexpr int kShownSounds = 12;
// The eight reactions, in their order.
QStringList reactions();
// Appends a message unless one with its id is held; whether it was added.
bool addOnce(QList<models::ChatMessage>& messages, const models::ChatMessage& message);
// The last 30, oldest first, as [{id, label, avatar, text}].
QVariantList shownMessages(const QList<models::ChatMessage>& messages, qint64 me);
} // namespace companionTogether

class CompanionTogether : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString sessionId MEMBER m_sessionId NOTIFY inputsChanged)
    Q_PROPERTY(qint64 mediaFileId MEMBER m_mediaFileId NOTIFY inputsChanged)
    Q_PROPERTY(qint64 titleId MEMBER m_titleId NOTIFY inputsChanged)
    // Where the device is now, for the reactions' position.
    Q_PROPERTY(double position MEMBER m_position NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
    // [{id, name, icon}] of the standard sound pack, at most 12.
    Q_PROPERTY(QVariantList sounds READ sounds NOTIFY soundsChanged)
    Q_PROPERTY(QStringList reactions READ reactions CONSTANT)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(int heldCount READ heldCount NOTIFY messagesChanged)
public:
    explicit CompanionTogether(QObject* parent = nullptr);
    ~CompanionTogether() override;

    QVariantList messages() const;
    QVariantList sounds() const;
    QStringList reactions() const { return companionTogether::reactions(); }
    QString status() const { return m_status; }
    int heldCount() const { return int(m_messages.size()); }

    // The typed line, trimmed; nothing for an empty one.
    Q_INVOKABLE void chat(const QString& text);
    Q_INVOKABLE void sound(const QString& itemId, const QString& name);
    Q_INVOKABLE void react(const QString& emoji);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void messagesChanged();
    void soundsChanged();
    void statusChanged();

private:
    void onEvent(const LiveEvent& event);
    void _setStatus(const QString& status);
    QCoro::Task<void> _load();
    QCoro::Task<void> _chat(QString text);
    // Runs a call and says how it went on the status line.
    template <typename T>
    QCoro::Task<void> _say(std::shared_ptr<OmblaApi> api, QCoro::Task<T> call, QString done,
                           QString failed);

    reg::Registry* m_registry = nullptr;
    QString m_sessionId;
    qint64 m_mediaFileId = 0;
    qint64 m_titleId = 0;
    double m_position = 0;
    std::optional<qint64> m_episodeId;
    QList<models::ChatMessage> m_messages;
    QString m_status;
    Broadcast<LiveEvent>::Subscription m_live;
    reg::Subscription m_packsWatch;
    AliveToken m_alive;
};

} // namespace ombla
