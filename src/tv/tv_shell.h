#pragma once

// The root of TV mode around the whole app (its canvas, its input sources
// and services, the idle rule), the frame of the TV pages with its bar,
// what Back does in TV mode without a player and the power menu of a
// television that starts in TV mode.

#include "core/broadcast.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "tv/profile_files.h"
#include "tv/tv_input.h"
#include "tv/tv_input_pad.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <limits>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QKeyEvent;

namespace ombla {

class GamepadMapper;
class MediaKeys;
class TvCec;
class TvCouch;
class TvInvitesController;
class TvKeyReader;
class TvRemote;

// A dialog or a page over the routes goes back first; then by path: "/tv"
// to the home page when signed in, "/tv/home" asks to leave TV mode (not in
// a run started as a TV), any other page to the home page (or "/tv" when
// signed out).
QCoro::Task<void> tvBack(reg::Registry* registry);

// Only in a run started as a TV: the power actions this device offers and
// "Exit to desktop", which asks the primary profile's PIN when it has one.
QCoro::Task<void> showTvPowerMenu(reg::Registry* registry);

// The profile's PIN pad, titled "<name>'s PIN", with its wrong-PIN wait;
// true at once for a profile without a PIN, false when the pad was closed.
QCoro::Task<bool> passPin(reg::Registry* registry, TvProfile profile);

// "Ann", "Ann and Ben", "Ann, Ben and Cy"; fewer than two names are joined
// as they are.
QString tvWatchingNames(const QStringList& names);

// The four sections of the TV bar: label, route, view key, and whether the
// item is current for the path (its route begins it).
struct TvNavItem
{
    QString label;
    QString route;
    QString key;
    bool current = false;
    bool operator==(const TvNavItem&) const = default;
};
QList<TvNavItem> tvNavItems(const QString& path);
// "1 invite", "2 invites".
QString tvInviteLabel(int count);

// The TV canvas: every child is laid out on a logical screen of W / s by
// H / s and drawn scaled by s from the top-left corner, clipped, where s
// keeps the width at 1920 unless that leaves less than 972 of height, then
// the height at 1080. Unscaled, the children fill the canvas as it is.
class TvCanvas : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool scaled READ scaled WRITE setScaled NOTIFY scaledChanged)
    Q_PROPERTY(qreal factor READ factor NOTIFY laidOut)
    Q_PROPERTY(QSizeF logicalSize READ logicalSize NOTIFY laidOut)
public:
    explicit TvCanvas(QQuickItem* parent = nullptr);

    static qreal scaleFor(qreal width, qreal height);

    bool scaled() const { return m_scaled; }
    void setScaled(bool on);
    qreal factor() const { return m_factor; }
    QSizeF logicalSize() const { return m_logical; }

Q_SIGNALS:
    void scaledChanged();
    void laidOut();

protected:
    void geometryChange(const QRectF& next, const QRectF& previous) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void _layout();
    bool m_scaled = false;
    qreal m_factor = 1;
    QSizeF m_logical;
};

// The TV root's state and its focus node: while TV mode runs it starts
// the input sources and the TV services in their order, turns every key,
// button and command into one TV action, watches for a long idle time and
// types the television remote's digits; in and out of TV mode it passes
// media keys to an open player. It lies around the whole app; keys that no
// control took reach it, and it watches every key of the window first.
class TvRootState : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    static constexpr qint64 kIdleCheckMs = 60'000;
    static constexpr qint64 kIdleAfterMs = 30 * 60'000;
    static constexpr qint64 kNowPlayingMs = 2000;
    // Media keys and HDMI-CEC buttons this soon after a keyboard key are
    // the same press arriving twice.
    static constexpr qint64 kKeyEchoMs = 300;

    explicit TvRootState(QQuickItem* parent = nullptr);
    ~TvRootState() override;

    bool active() const { return m_active; }
    bool started() const { return m_started; }

    // The digit of the television's remote: appended to the focused field,
    // else pressed and released on the focused control.
    Q_INVOKABLE void cecDigit(int digit);

    void componentComplete() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void activeChanged();
    void startedChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void _action(TvAction action);
    void _poke();
    void _powerMenu();
    bool _onKey(QKeyEvent* event);
    bool _onAnyKey(QKeyEvent* event);
    void _onMediaKey(TvAction action);
    void _onCecAction(TvAction action);
    void _onCecDigit(int digit);
    bool _typing() const;
    void _sendKey(QKeyEvent* event);
    void _start();
    void _stop(bool disposing = false);
    void _startCec();
    void _syncMediaKeys(bool disposing = false);
    void _sendNowPlaying();
    void _checkIdle();
    void _follow(bool active);
    bool _echo() const;
    TvKeyReader& _keys();
    std::shared_ptr<TvPlayerBridge> _bridge() const;

    reg::Registry* m_registry = nullptr;
    QPointer<QQuickWindow> m_window;
    std::optional<Broadcast<PadInput>::Subscription> m_pads;
    std::optional<Broadcast<TvAction>::Subscription> m_mediaKeyActions;
    std::unique_ptr<GamepadMapper> m_mapper;
    std::unique_ptr<TvKeyReader> m_keyReader;
    Timer m_idle;
    Timer m_nowPlaying;
    qint64 m_lastActivity = 0;
    qint64 m_lastKey = std::numeric_limits<qint64>::min() / 2;
    bool m_started = false;
    bool m_active = false;
    std::shared_ptr<TvRemote> m_remote;
    std::shared_ptr<TvCouch> m_couch;
    QPointer<TvInvitesController> m_invites;
    std::shared_ptr<MediaKeys> m_mediaKeys;
    std::shared_ptr<TvCec> m_cec;
    reg::Subscription m_mode;
    reg::Subscription m_player;
    reg::Subscription m_prefs;
    Timer m_follow;
    // Auto-repeat releases of keys whose repeat the reader used.
    QSet<qint64> m_repeating;
};

// The TV frame's facts for its view: the section items for the path,
// "Watching as ..." with two or more watchers, the invitation bell's count
// and label, and the signed-in user for the profile button.
class TvShellState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(QString watching READ watching NOTIFY changed)
    Q_PROPERTY(int invites READ invites NOTIFY changed)
    Q_PROPERTY(QString inviteLabel READ inviteLabel NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userAvatar READ userAvatar NOTIFY changed)
public:
    explicit TvShellState(QObject* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    QVariantList items() const;
    QString watching() const { return m_watching; }
    int invites() const { return m_invites; }
    QString inviteLabel() const { return tvInviteLabel(m_invites); }
    QString userName() const { return m_userName; }
    QString userAvatar() const { return m_userAvatar; }

    // Selecting a section or the profile button.
    Q_INVOKABLE void go(const QString& route);
    // The bell: the tray of the other profiles' invitations.
    Q_INVOKABLE void openInvites();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void _read();
    QString m_path;
    QString m_watching;
    int m_invites = 0;
    QString m_userName;
    QString m_userAvatar;
    reg::Subscription m_auth;
    reg::Subscription m_profiles;
    reg::Subscription m_entries;
};

} // namespace ombla
