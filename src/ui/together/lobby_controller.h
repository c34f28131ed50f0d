#pragma once

// What the lobby of a watch-together session knows and does: it follows
// the session, the signed-in user, the downloads, who is online and the
// feature switches, lays the seats out and words the status, and after
// every rebuild takes the lobby's own steps (streaming, the readiness
// report, the automatic download, the hand-over to the player) exactly
// once per occasion. The screen is a plain view of it.

#include "api/models/together_models.h"
#include "downloads/download_job.h"
#include "registry/registry.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

class QQuickItem;

namespace ombla {

class LobbyController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The screen: its `snackHost` shows the messages, its window tells
    // which item has the keyboard.
    Q_PROPERTY(QObject* page MEMBER m_page)
    Q_PROPERTY(QObject* router MEMBER m_router)
    Q_PROPERTY(bool fromDate MEMBER m_fromDate NOTIFY changed)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QVariant session READ sessionValue NOTIFY changed)
    Q_PROPERTY(qint64 myId READ myId NOTIFY changed)
    Q_PROPERTY(bool isParticipant READ isParticipant NOTIFY changed)
    Q_PROPERTY(bool isHost READ isHost NOTIFY changed)
    Q_PROPERTY(QVariantList seats READ seats NOTIFY changed)
    Q_PROPERTY(bool useStrip READ useStrip NOTIFY changed)
    Q_PROPERTY(bool linkActive READ linkActive NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool hasCopy READ hasCopy NOTIFY changed)
    Q_PROPERTY(bool myReady READ myReady NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariant myJob READ myJob NOTIFY changed)
    Q_PROPERTY(bool localVersion READ localVersion NOTIFY changed)
    Q_PROPERTY(QVariant titleCard READ titleCard NOTIFY changed)
    Q_PROPERTY(QString episodeLine READ episodeLine NOTIFY changed)
    Q_PROPERTY(QString episodeStill READ episodeStill NOTIFY changed)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY changed)
    Q_PROPERTY(QString themeId READ themeId NOTIFY changed)
    Q_PROPERTY(QString themeLabel READ themeLabel NOTIFY changed)
    Q_PROPERTY(QString themeAccent READ themeAccent NOTIFY changed)
    Q_PROPERTY(bool predictionsOn READ predictionsOn NOTIFY changed)
    Q_PROPERTY(bool seatsOn READ seatsOn NOTIFY changed)
    Q_PROPERTY(QString heartText READ heartText NOTIFY changed)
    Q_PROPERTY(bool navigated READ navigated NOTIFY changed)
public:
    explicit LobbyController(QObject* parent = nullptr);
    ~LobbyController() override;
    // For tests without a view.
    void setRegistry(reg::Registry* registry) { m_registry = registry; }

    // The screen is shown: follow the inputs. stop() when it closes; no
    // step runs after it.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

    Q_INVOKABLE QCoro::QmlTask toggleReady();
    Q_INVOKABLE QCoro::QmlTask download();
    Q_INVOKABLE QCoro::QmlTask leave();
    // The host's "Start now" for slow streamers; "Wait for" changes nothing.
    Q_INVOKABLE QCoro::QmlTask startNow();
    // A key press of the screen; true when the lobby took it (Escape
    // outside a text field leaves).
    Q_INVOKABLE bool keyPressed(int key);
    // Whether the item with the keyboard focus lies inside a text field.
    static bool inTextField(const QQuickItem* focused);

    // The steps after a rebuild; queued after each change, run once per
    // queue. Public for tests that step the lobby by hand.
    void afterBuild();
    bool afterBuildQueued() const { return m_afterQueued; }
    int rebuilds() const { return m_rebuilds; }

    bool hasSession() const { return m_session.has_value(); }
    QString emptyTitle() const;
    QVariant sessionValue() const;
    qint64 myId() const { return m_myId; }
    bool isParticipant() const { return m_me.has_value(); }
    bool isHost() const { return m_session && m_session->host.id == m_myId; }
    QVariantList seats() const { return m_seats; }
    bool useStrip() const { return m_seats.size() >= 3; }
    bool linkActive() const { return m_linkActive; }
    QString statusLine() const { return m_statusLine; }
    bool hasCopy() const { return m_copy.has_value(); }
    bool myReady() const { return m_me && m_me->ready; }
    bool busy() const { return m_busy; }
    QVariant myJob() const;
    bool localVersion() const { return m_copy && m_copy->file.localVersion; }
    QVariant titleCard() const;
    QString episodeLine() const;
    QString episodeStill() const;
    QString backdrop() const;
    QString themeId() const;
    QString themeLabel() const;
    QString themeAccent() const;
    bool predictionsOn() const { return m_predictions; }
    bool seatsOn() const { return m_seatsFeature; }
    QString heartText() const { return m_heart; }
    bool navigated() const { return m_navigated; }
    const std::optional<QString>& readyKey() const { return m_readyKey; }
    const std::optional<QString>& downloadKey() const { return m_downloadKey; }

    static constexpr qint64 kSnackMs = 4000;
    static const QString kReadyFailed;
    static const QString kDownloadFailed;
    static const QString kStartFailed;

Q_SIGNALS:
    void changed();

private:
    reg::Registry* registry() const;
    void _inputsChanged();
    void _rebuild();
    void _say(const QString& text);
    void _replace(const QString& location);
    static QCoro::Task<void> _toggle(QPointer<LobbyController> self, bool ready);
    static QCoro::Task<void> _download(QPointer<LobbyController> self,
                                       models::TogetherSession session);
    static QCoro::Task<void> _leave(QPointer<LobbyController> self);
    static QCoro::Task<void> _startNow(QPointer<LobbyController> self, QString sessionId);

    reg::Registry* m_registry = nullptr;
    QPointer<QObject> m_page;
    QPointer<QObject> m_router;
    bool m_fromDate = false;
    bool m_shown = false;
    std::vector<reg::Subscription> m_subs;

    // The last build.
    std::optional<models::TogetherSession> m_session;
    std::optional<QString> m_notice;
    qint64 m_myId = 0;
    std::optional<models::Participant> m_me;
    std::optional<DownloadJob> m_copy;
    std::optional<DownloadJob> m_anyJob;
    QVariantList m_seats;
    bool m_linkActive = false;
    QString m_statusLine;
    bool m_predictions = false;
    bool m_seatsFeature = false;
    QString m_heart;
    int m_rebuilds = 0;

    bool m_navigated = false;
    bool m_busy = false;
    bool m_afterQueued = false;
    std::optional<QString> m_readyKey;
    std::optional<QString> m_downloadKey;
};

} // namespace ombla
