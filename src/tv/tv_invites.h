#pragma once

// The invitations of every couch profile on this TV: the other profiles'
// are polled with their own tokens while TV mode's inputs run (and only
// while the server offers them); the active profile's come from its own
// watch-together and movie-date state. Accepting one of another profile
// asks that profile's PIN and switches to it first.

#include "api/models/date_models.h"
#include "api/models/together_models.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "tv/profile_files.h"
#include "tv/tv_api.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

inline const QString kTvInvitesCap = QStringLiteral("tv_invites.v1");

// One invitation as the TV shows it: exactly one of session and date.
struct TvInviteEntry
{
    TvProfile profile;
    // The active profile's own.
    bool mine = false;
    std::optional<models::TogetherSession> session;
    std::optional<models::MovieDate> date;

    // "<profile>:tg:<session>" or "<profile>:date:<date>".
    QString key() const;
    // "Ann invited you to watch Dune" or "Ann: Dune, Today 8:30 PM".
    QString detail() const;
    bool operator==(const TvInviteEntry&) const = default;
};

// Profile key to its non-empty invitations; never the active profile's.
using TvInvitesMap = QMap<QString, TvInvites>;

class TvInvitesController : public reg::StateHolder<TvInvitesMap>
{
    Q_OBJECT
public:
    static constexpr qint64 kPollMs = 60'000;

    TvInvitesMap build(reg::Ref& ref) override;

    // Polls now and every minute; never two timers.
    void start();
    void stop();
    bool running() const { return m_poll.isActive(); }
    // One poll; a poll asked for while one runs returns at once.
    QCoro::Task<void> refresh();
    // Takes an accepted invitation out of its profile's value.
    void drop(const TvInviteEntry& entry);

private:
    Timer m_poll;
    bool m_busy = false;
    bool m_capable = false;
    AliveToken m_life;
};
extern const reg::StateProvider<TvInvitesController> tvInvitesProvider;

// The active profile's session invitation and pending dates, then every
// other profile's sessions and dates, in the order of the profiles list.
QList<TvInviteEntry> buildTvInviteEntries(reg::Ref& ref);
extern const reg::ValueProvider<QList<TvInviteEntry>> tvInviteEntriesProvider;

// For another profile: its PIN, the switch (or the "needs to sign in again"
// notice) and the drop; then the join and the lobby over the TV home, or
// yes to the date and the TV home.
QCoro::Task<void> acceptTvInvite(reg::Registry* registry, TvInviteEntry entry);

// The tray behind the bell and the who's-watching page's invite buttons:
// the entries as plain maps for the views, and what selecting one does.
class TvInvitesView : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(bool trayOpen READ trayOpen NOTIFY trayChanged)
public:
    explicit TvInvitesView(QObject* parent = nullptr);

    QVariantList entries() const;
    bool trayOpen() const;

    Q_INVOKABLE void refresh();
    // Closes the tray first, then accepts, without waiting.
    Q_INVOKABLE void accept(const QString& key);
    Q_INVOKABLE void closeTray();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void trayChanged();

private:
    QList<TvInviteEntry> m_entries;
    reg::Subscription m_watch;
    reg::Subscription m_tray;
};

// Whether the invite tray is open; the bell opens it.
class TvInviteTray : public reg::StateHolder<bool>
{
    Q_OBJECT
public:
    bool build(reg::Ref&) override { return false; }
    void open();
    void close()
    {
        if (state())
            setState(false);
    }
};
extern const reg::StateProvider<TvInviteTray> tvInviteTrayProvider;

} // namespace ombla
